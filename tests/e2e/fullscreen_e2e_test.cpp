// Fullscreen on a 1280x1024 display: F11 on the title menu, the picture at 4x in its border, F11
// back to the window, and the close button in fullscreen.
#include "screens.h"

namespace {

constexpr int SCREEN_W = 1280, SCREEN_H = 1024;
constexpr int SCALE = 4, TOP = (SCREEN_H - 240 * SCALE) / 2; // 1280x960, 32 rows above and below

// The whole screen: the picture at 4x between two bands of the background shade, every 4x4 block
// one of the four shades.
bool fullscreenPicture(const Shot &s, const ShotPred &picture) {
    if (s.width != SCREEN_W || s.height != SCREEN_H) return false;
    if (s.count(4, 0, 0, SCREEN_W - 1, TOP - 1) != SCREEN_W * TOP) return false;
    if (s.count(4, 0, SCREEN_H - TOP, SCREEN_W - 1, SCREEN_H - 1) != SCREEN_W * TOP) return false;
    Shot p = s.reduced(0, TOP, SCALE);
    return p.onlyShades() && picture(p);
}

TEST(FullscreenE2E, F11OnTheTitleMenuFillsTheScreenAt4xAndGivesTheWindowBack) {
    Bytes record = {5, 1, 0, 0, 0, 0, 0}; // a record the run must leave alone
    Game::Start big;
    big.screenWidth = SCREEN_W;
    big.screenHeight = SCREEN_H;
    Game g({{"max.dat", record}}, big);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));

    g.key("F11");
    EXPECT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }))
        << "the main page at 4x, centred in the background shade";
    EXPECT_EQ(g.shownWindows(), "untitled 1280x1024+0+0");

    g.key("F11");
    // The window comes back where it was; the pointer, which fullscreen put in the middle of
    // the screen, goes back over it, as a window manager's focus would follow.
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    EXPECT_TRUE(g.waitFor(mainPageOnNewGame)) << "the main page in the window";
    EXPECT_EQ(g.shownWindows(), "Panacella 640x480+0+0");

    g.key("F11");
    ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }));
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
    EXPECT_EQ(g.file("max.dat"), record);
    // Launched, a button pressed, and the quit the close button asked for: all saved.
    EXPECT_EQ(g.file("ache.dat"), acheWith({0, 1, 2}));
}

} // namespace
