// Title screen in the real binary: the first save, the title music, the pulse on the logo's rule,
// the menu after the sequence, and escape ending the game.
#include "e2e.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Whether a shot holds the whole 320x240 picture: a window just mapped can still be smaller, and
// the predicates below read fixed places.
bool whole(const Shot &s) {
    return s.width == 320 && s.height == 240;
}

std::vector<unsigned char> launchedOnly() {
    std::vector<unsigned char> b(30, 0);
    b[0] = 255;
    return b;
}

// The logo's rule: two rows mostly of shade 2 across the middle of the screen, with the empty
// row 55 of the logo above and nothing of the logo below. -1 if no such pair of rows shows.
int ruleRow(const Shot &s) {
    if (!whole(s)) return -1;
    for (int r = 1; r + 2 < s.height; r++) {
        if (s.count(2, 40, r, 280, r) < 190 || s.count(2, 40, r + 1, 280, r + 1) < 190) continue;
        if (241 - s.count(4, 40, r - 1, 280, r - 1) > 12) continue;
        if (241 - s.count(4, 40, r + 2, 280, r + 2) > 12) continue;
        return r;
    }
    return -1;
}

// Where the pulse lies on the rule, its shade-4 baseline replaces the rule: a stretch of
// background on both rows.
bool ruleInterrupted(const Shot &s, int r) {
    int run = 0;
    for (int x = 40; x <= 280; x++) {
        run = s.at(x, r) == 4 && s.at(x, r + 1) == 4 ? run + 1 : 0;
        if (run >= 6) return true;
    }
    return false;
}

// The menu's lines around the middle and the credit line at the bottom, both in shade 1.
bool menuShown(const Shot &s) {
    return whole(s) && s.count(1, 100, 114, 220, 156) > 40 && s.count(1, 0, 226, 319, 230) > 40;
}

// The achievement notice's outline at the left and right ends of its window.
bool noticeShown(const Shot &s) {
    return whole(s) && s.at(1, 208) == 3 && s.at(318, 208) == 3;
}

TEST(TitleE2E, AFirstRunSavesLaunchedTheGameOnceFadedIn) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !s.uniform(); }));
    EXPECT_TRUE(g.waitForFile(
        "ache.dat", [](const std::vector<unsigned char> &b) { return b == launchedOnly(); }, 10));
}

TEST(TitleE2E, TheTitleMusicIsHeard) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // The music starts with the pass that raises "LAUNCHED THE GAME"; the save follows a tick
    // later.
    ASSERT_TRUE(g.waitForFile(
        "ache.dat", [](const std::vector<unsigned char> &b) { return b == launchedOnly(); }, 20));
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
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return whole(s) && !noticeShown(s); }, 10));
    g.key("Escape");
    ASSERT_TRUE(g.waitForFile(
        "ache.dat", [](const std::vector<unsigned char> &b) { return b.size() == 30 && b[1]; }, 5));
    auto saved = Clock::now();
    EXPECT_TRUE(g.waitFor(noticeShown, 3)); // "QUIT THE GAME" is announced
    EXPECT_EQ(g.waitExit(20), 0) << g.output();
    // The notice runs its 2 seconds before the 1.3-second fade-out may begin.
    EXPECT_GT(secondsSince(saved), 2.5);
    std::vector<unsigned char> b = g.file("ache.dat");
    ASSERT_EQ(b.size(), 30u);
    EXPECT_EQ(b[1], 255);
}

} // namespace
