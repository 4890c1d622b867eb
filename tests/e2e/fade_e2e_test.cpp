// The window and the passes that skip re-sending an unchanged picture: a fade, which changes only
// the palette, still reaches the window step by step.
#include "e2e.h"

#include <chrono>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

// The darkest shade on the picture, 5 for none. Palette entry 1 is the darkest role at every fade
// step, and the title's logo has entry-1 pixels, so this is the colour entry 1 shows.
int darkest(const Shot &s) {
    for (int shade = 1; shade <= 4; shade++)
        if (s.count(shade) > 0) return shade;
    return 5;
}

TEST(FadeE2E, EveryStepOfTheTitlesFadeInReachesTheWindow) {
    // Ten earned achievements raise an eleventh on the first tick, and its notice holds the first
    // fade-in for two seconds: time enough to be watching the window when the fade begins.
    std::vector<unsigned char> ache(30, 0);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) ache[i] = 255; // 7 is the one raised
    Game g({{"ache.dat", ache}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // Shots as fast as they come until entry 1 shows its step-0 shade.
    std::vector<int> entryOne;          // the shade entry 1 showed, each change once, in order
    std::set<std::vector<int>> between; // distinct pictures that were neither blank nor final
    bool blankSeen = false;
    auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(20) && g.running()) {
        Shot s = g.shot();
        if (!s.onlyShades()) continue; // not yet painted
        if (s.uniform()) {
            blankSeen = true;
            ASSERT_EQ(s.at(0, 0), 4) << "a blank window shows the background shade";
        } else if (darkest(s) > 1) {
            between.insert(s.px);
        }
        if (entryOne.empty() || entryOne.back() != darkest(s)) entryOne.push_back(darkest(s));
        if (darkest(s) == 1) break;
    }
    EXPECT_TRUE(blankSeen) << "the window was watched from before the fade";
    // p4, p3, p2, p1: each shade of entry 1 on its way in was shown, none skipped or repeated.
    EXPECT_EQ(entryOne, (std::vector<int>{4, 3, 2, 1}));
    // Steps 5 to 1 are five different pictures; allow a busy machine to miss a step's 11 ticks.
    EXPECT_GE(between.size(), 3u);
}

} // namespace
