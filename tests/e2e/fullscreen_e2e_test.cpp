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

// The window system takes the focus from the old window at a mode change, which the library takes
// for the release of every key: a faith-healing chain held through F11 and back must not break.
TEST(FullscreenE2E, AChainHeldThroughFullscreenAndBackIsOneChain) {
    Game::Start big = bigScreen();
    Game g({}, big);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");

    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(holdChain(g)) << "the chain clock never moved";
    g.key("F11");
    ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, faithHealing); }))
        << "faith healing at 4x";
    g.keyDown("F11"); // let go in the window, once it has the focus, as above
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    g.keyUp("F11");
    ASSERT_TRUE(g.waitFor(faithHealing)) << "faith healing back in the window";
    std::this_thread::sleep_until(t0 + std::chrono::seconds(6)); // the hold itself
    // One chain of the whole hold; a chain broken at a switch would leave at most 4 seconds.
    Bytes rec = endChain(g);
    ASSERT_EQ(rec.size(), 7u) << "no record saved";
    EXPECT_TRUE(rec[0] == 5 || rec[0] == 6) << (int)rec[0] << " seconds";
}

} // namespace
