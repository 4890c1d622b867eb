// Fullscreen on a 1280x1024 display: F11 on the title menu, the picture at 4x in its border, F11
// back to the window, the close button in fullscreen, and a chain held across both switches.
#include "screens.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

TEST(FullscreenE2E, F11OnTheTitleMenuFillsTheScreenAt4xAndGivesTheWindowBack) {
    Bytes record = {5, 1, 0, 0, 0, 0, 0}; // a record the run must leave alone
    Game::Start big = bigScreen();
    Game g({{"max.dat", record}}, big);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));

    g.key("F11");
    EXPECT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }))
        << "the main page at 4x, centred in the background shade";
    EXPECT_EQ(g.shownWindows(), "Panacella 1280x1024+0+0"); // named, as the window is

    // The window comes back where it was; the pointer, which fullscreen put in the middle of
    // the screen, goes back over it, as a window manager's focus would follow, and the key is let
    // go there. (Let go before, with no window manager, its release would reach no window, and
    // the game would take the next F11 for the same key still held.)
    g.keyDown("F11");
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    g.keyUp("F11");
    EXPECT_TRUE(g.waitFor(mainPageOnNewGame)) << "the main page in the window";
    EXPECT_EQ(g.shownWindows(), "Panacella 640x480+0+0");

    g.key("F11");
    ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }));
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
    EXPECT_EQ(g.file("max.dat"), record);
    // Launched and the quit the close button asked for, all saved; F11 is the display's key, no
    // button of the game's.
    EXPECT_EQ(g.file("ache.dat"), acheWith({0, 1}));
}

// F11 held on a busy machine past the start of its auto-repeat, through the switch and after it:
// one switch. The focus the switch takes from the old window must not let the key go, or its
// repeats would count as new presses and switch straight back.
TEST(FullscreenE2E, F11HeldThroughTheSwitchOnABusyMachineSwitchesOnce) {
    BusyNeighbours busy;
    Game g({}, bigScreen());
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("switch " + std::to_string(i + 1));
        g.keyDown("F11");
        bool full = g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); });
        // Held on for some 20 repeats (200 ms, then 40 a second), then let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        g.keyUp("F11");
        ASSERT_TRUE(full) << "never fullscreen; windows shown: " << g.shownWindows();
        EXPECT_EQ(g.shownWindows(), "Panacella 1280x1024+0+0"); // named, as the window is
        // Back to the window for the next round, let go there as the other tests do.
        g.keyDown("F11");
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        g.keyUp("F11");
        ASSERT_TRUE(g.waitFor(mainPageOnNewGame)) << "the main page in the window";
    }
}

// The picture of a fullscreen w x h screen: the 320x240 picture at the largest whole scale that
// fits, centred, the border around it in the background shade.
bool fullscreenAt(const Shot &s, int w, int h, const ShotPred &picture) {
    if (s.width != w || s.height != h) return false;
    int scale = std::min(w / 320, h / 240), x0 = (w - 320 * scale) / 2, y0 = (h - 240 * scale) / 2;
    if (s.count(4, 0, 0, w - 1, y0 - 1) != w * y0) return false;
    if (s.count(4, 0, 0, x0 - 1, h - 1) != x0 * h) return false;
    return picture(s.reduced(x0, y0, scale));
}

// The screen made smaller after start-up, then F11: the picture fills the screen as it is now,
// not as it was at start-up; the screen made larger again during fullscreen: the picture follows.
TEST(FullscreenE2E, FullscreenFollowsTheScreenSizeAsItIsNow) {
    std::string why = xorgUnavailable(BIG_W, BIG_H);
    if (!why.empty()) GTEST_SKIP() << why;
    Game::Start big = bigScreen();
    big.xorg = true;
    Game g({}, big);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_EQ(runWithDisplay({"xrandr", "-s", "1024x768"}), 0);
    g.key("F11");
    EXPECT_TRUE(
        g.waitForScreen([](const Shot &s) { return fullscreenAt(s, 1024, 768, mainPage); }, 10))
        << "the main page at 3x on 1024x768; windows shown: " << g.shownWindows();
    ASSERT_EQ(runWithDisplay({"xrandr", "-s", "1280x1024"}), 0);
    EXPECT_TRUE(
        g.waitForScreen([](const Shot &s) { return fullscreenAt(s, BIG_W, BIG_H, mainPage); }, 10))
        << "the main page at 4x on 1280x1024; windows shown: " << g.shownWindows();
}

// A tiling window manager fits the window to its tile, here the whole screen: the picture stands
// centred in it at the largest whole scale, as in fullscreen, not in a corner of a black tile.
TEST(FullscreenE2E, ATiledWindowShowsThePictureCentredAtTheLargestScale) {
    WindowManager wm(1024, 768, true);
    ASSERT_TRUE(wm.running());
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // Escape skips the title sequence, held until the menu shows (the skip uses its release).
    g.keyDown("Escape");
    EXPECT_TRUE(g.waitForScreen(
        [](const Shot &s) { return fullscreenAt(s, 1024, 768, mainPageOnNewGame); }, 20))
        << "the main page at 3x in a 1024x768 tile; windows shown: " << g.shownWindows();
    g.keyUp("Escape");
}

// The seconds of a record "max.dat" holds (these tests' chains last under a minute); -1 for none.
int recordSeconds(const Bytes &rec) {
    return rec.size() == 7 ? rec[0] + 60 * rec[1] : -1;
}

// Holds the chain on for d more, then lets it go. The record saved then, in seconds (-1 for none
// within 10 s), and in wall the whole seconds since the chain began at t0, rounded up.
int holdOnAndLetGo(Game &g, std::chrono::steady_clock::duration d,
                   std::chrono::steady_clock::time_point t0, long *wall) {
    std::this_thread::sleep_for(d);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    *wall = (ms.count() + 999) / 1000;
    return recordSeconds(endChain(g));
}

// A faith-healing chain held for `before`, then F11: faith healing at 4x. t0 is when the chain
// began.
void chainIntoFullscreen(Game &g, std::chrono::steady_clock::duration before,
                         std::chrono::steady_clock::time_point *t0) {
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(startChain(g, t0));
    std::this_thread::sleep_until(*t0 + before);
    g.key("F11");
    ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, faithHealing); }))
        << "faith healing at 4x";
}

// The window system takes the focus from the old window at a mode change, which the library takes
// for the release of every key: a faith-healing chain held through F11 and back must not break,
// and its release must be seen. Every second the game showed the chain counts: 2 in the window, 1
// in fullscreen, 2 back in the window. (A switch itself may take seconds under Wine, which the
// chain clock, counting the game's ticks, does not count.) A chain broken at a switch would leave
// about 2, a release lost no record at all.
TEST(FullscreenE2E, AChainHeldThroughFullscreenAndBackIsOneChain) {
    using std::chrono::seconds;
    Game g({}, bigScreen());
    std::chrono::steady_clock::time_point t0;
    ASSERT_NO_FATAL_FAILURE(chainIntoFullscreen(g, seconds(2), &t0));
    std::this_thread::sleep_for(seconds(1));
    g.keyDown("F11"); // let go in the window, once it has the focus, as above
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    g.keyUp("F11");
    ASSERT_TRUE(g.waitFor(faithHealing)) << "faith healing back in the window";
    // The focus on the window that came back, as a window manager gives it (with none, nothing
    // does under Wine).
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    long wall = 0;
    int held = holdOnAndLetGo(g, seconds(2), t0, &wall);
    ASSERT_NE(held, -1) << "no record saved: the release was never seen";
    EXPECT_GE(held, 5) << "the chain broke at a switch";
    EXPECT_LE(held, wall) << "longer than the hold";
}

// The other way: a chain held through F11 and let go in fullscreen ends there, its record the
// time it was held (1 second in the window, 2 in fullscreen), not running on by itself.
TEST(FullscreenE2E, AChainHeldIntoFullscreenAndLetGoThereIsTheTimeHeld) {
    using std::chrono::seconds;
    Game g({}, bigScreen());
    std::chrono::steady_clock::time_point t0;
    ASSERT_NO_FATAL_FAILURE(chainIntoFullscreen(g, seconds(1), &t0));
    long wall = 0;
    int held = holdOnAndLetGo(g, seconds(2), t0, &wall);
    ASSERT_NE(held, -1) << "no record saved: the release was never seen";
    EXPECT_GE(held, 3) << "the chain broke at the switch";
    EXPECT_LE(held, wall) << "longer than the hold";
}

} // namespace
