// Title screen in the real binary: the first save, the title music, the pulse on the logo's rule,
// the menu after the sequence, and escape ending the game.
#include "screens.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The main page as the sequence leaves it, with the credit line along the bottom.
bool menuShown(const Shot &s) {
    return mainPage(s) && s.count(1, 0, 226, 319, 230) > 40;
}

TEST(TitleE2E, AFirstRunSavesLaunchedTheGameOnceFadedIn) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !s.uniform(); }));
    EXPECT_TRUE(g.waitForFile(
        "ache.dat", [](const Bytes &b) { return b == acheWith({0}); }, 10));
}

TEST(TitleE2E, TheTitleMusicIsHeard) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // The music starts with the pass that raises "LAUNCHED THE GAME"; the save follows a tick
    // later.
    ASSERT_TRUE(g.waitForFile(
        "ache.dat", [](const Bytes &b) { return b == acheWith({0}); }, 20));
    auto t0 = Clock::now();
    while (g.soundPeak() < 1000 && secondsSince(t0) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(g.soundPeak(), 1000) << g.soundBytes() << " bytes captured";
}

TEST(TitleE2E, ThePulseCrossesTheLogosRule) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // The rule whole between beats, then broken by a beat's pulse.
    EXPECT_TRUE(g.waitFor(
        [](const Shot &s) {
            int r = ruleRow(s);
            return r >= 0 && !ruleInterrupted(s, r);
        },
        20));
    bool crossed = g.waitFor(
        [](const Shot &s) {
            int r = ruleRow(s);
            return r >= 0 && ruleInterrupted(s, r);
        },
        20);
    if (!crossed) g.last.savePng("/tmp/panacella-pulse-failure.png");
    EXPECT_TRUE(crossed);
}

TEST(TitleE2E, TheMenuFollowsTheSequence) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !s.uniform(); }));
    auto t0 = Clock::now();
    bool shown = g.waitFor(menuShown, 20);
    if (!shown) g.last.savePng("/tmp/panacella-menu-failure.png");
    ASSERT_TRUE(shown);
    // 350 ticks from the title's first frame, of which the first few were still blank.
    EXPECT_GT(secondsSince(t0), 4.5);
}

TEST(TitleE2E, EscapeOnTheMenuEndsTheGameAfterTheQuitNotice) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(g.waitFor(menuShown, 20));
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !noticeAtRest(s); }, 10));
    g.key("Escape");
    ASSERT_TRUE(g.waitForFile(
        "ache.dat", [](const Bytes &b) { return b.size() == 30 && b[1]; }, 5));
    auto saved = Clock::now();
    EXPECT_TRUE(g.waitFor(noticeAtRest, 3)); // "QUIT THE GAME" is announced
    EXPECT_EQ(g.waitExit(20), 0) << g.output();
    // The notice runs its 2 seconds before the 1.3-second fade-out may begin.
    EXPECT_GT(secondsSince(saved), 2.5);
    Bytes b = g.file("ache.dat");
    ASSERT_EQ(b.size(), 30u);
    EXPECT_EQ(b[1], 255);
}

} // namespace
