// Fullscreen and the window: where the picture stands on a screen of any size, F11 on a stand-in
// screen, a switch that changes nothing else, and the ways a switch can be refused.
#include "harness.h"

#include <allegro/internal/aintern.h> // _key[] and _handle_key_release: the driver's side

#include <algorithm>
#include <random>
#include <sstream>

#include "audio/sounds.h"
#include "screens/fth.h"
#include "screens/modes.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/display.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/thegame.h"
#include "shell/tickclock.h"

namespace {

TEST(Placement, TheLargestWholeScaleThatFitsCentred) {
    struct Case {
        int w, h, scale, x, y;
    };
    const Case cases[] = {
        {640, 480, 2, 0, 0},      // the window
        {800, 600, 2, 80, 60},    //
        {1280, 1024, 4, 0, 32},   // the end-to-end test's screen
        {1920, 1080, 4, 320, 60}, // height decides
        {2560, 1440, 6, 320, 0},  //
        {3840, 2160, 9, 480, 0},  //
        {1280, 480, 2, 320, 0},   // wide and low: height decides
        {639, 479, 1, 159, 119},  // just short of 2x
        {320, 240, 1, 0, 0},      // exactly the picture
        {300, 200, 1, -10, -20},  // smaller still: 1x, clipped evenly on both sides
    };
    for (const Case &c : cases) {
        placePicture(c.w, c.h);
        EXPECT_EQ(picscale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(picx, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(picy, c.y) << c.w << "x" << c.h;
    }
}

// Only the rows that changed are sent; at every scale the screen must show what sending the whole
// picture would show. Pictures of random rows, changed in random bands, one row, or not at all.
class SendTest : public GameTest {
  protected:
    void TearDown() override {
        screen = NULL;
        uninitDisplay();
        GameTest::TearDown();
    }
};

TEST_F(SendTest, TheRowsSentShowWhatTheWholePictureWould) {
    std::mt19937 rng(7);
    auto scribble = [&rng](int y1, int y2) {
        for (int y = y1; y <= y2; y++)
            for (int x = 0; x < 320; x++) buffa->line[y][x] = (unsigned char)(rng() % 5);
    };
    const int sizes[][2] = {{320, 240}, {640, 480}, {1024, 768}, {1280, 960}, {1600, 1200}};
    for (const auto &size : sizes) {
        BITMAP *s = create_bitmap_ex(8, size[0], size[1]);
        screen = s;
        scribble(0, 239);
        present();
        for (int n = 0; n < 20; n++) {
            int a = (int)(rng() % 240), b = n % 4 == 0 ? a : (int)(rng() % 240);
            if (n % 5 != 4) scribble(std::min(a, b), std::max(a, b));
            present();
            for (int y = 0; y < s->h; y++)
                for (int x = 0; x < s->w; x++) {
                    bool in = x >= picx && x < picx + 320 * picscale && y >= picy &&
                              y < picy + 240 * picscale;
                    int want = in ? buffa->line[(y - picy) / picscale][(x - picx) / picscale] : 4;
                    ASSERT_EQ(s->line[y][x], want) << size[0] << "x" << size[1] << " at scale "
                                                   << picscale << ", pixel " << x << "," << y;
                }
        }
        screen = NULL;
        destroy_bitmap(s);
        uninitDisplay(); // as a mode change does: the next screen may come at the same address
    }
}

// A stand-in for the library's mode changes. Each one drops the old screen and, as the library
// was seen to do under X, puts the default palette on and lets the driver release every key it
// holds down (the focus leaves the old window); it takes long
// enough for a tick to arrive meanwhile. A granted mode gets a memory bitmap of the size asked
// for, a refused one leaves no screen at all.
struct FakeDisplay {
    int desktopW = 1920, desktopH = 1080;
    bool desktopKnown = true;
    int windowW = 640, windowH = 480; // the size the window manager gave the window
    bool refuseFullscreen = false;
    int windowRefusals = 0; // windowed modes refused before one is granted
    std::string calls;      // "F1920x1080 W640x480 ..." in order
};
FakeDisplay fake;

int fakeSetMode(int card, int w, int h) {
    if (screen) destroy_bitmap(screen);
    screen = NULL;
    set_palette(default_palette);
    for (int k = 0; k < KEY_MAX; k++)
        if (_key[k]) _handle_key_release(k);
    timan60++;
    bool full = card == GFX_AUTODETECT_FULLSCREEN;
    fake.calls += (fake.calls.empty() ? "" : " ") + std::string(full ? "F" : "W") +
                  std::to_string(w) + "x" + std::to_string(h);
    if (full ? fake.refuseFullscreen : fake.windowRefusals-- > 0) return -1;
    screen = create_bitmap_ex(8, w, h);
    clear_to_color(screen, 0);
    return 0;
}

int fakeDesktopSize(int *w, int *h) {
    *w = fake.desktopW;
    *h = fake.desktopH;
    return fake.desktopKnown ? 0 : -1;
}

int fakeWindowSize(int *w, int *h) {
    *w = fake.windowW;
    *h = fake.windowH;
    return 0;
}

class DisplayTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        saved = displayCalls;
        displayCalls = {fakeSetMode, fakeDesktopSize, fakeWindowSize};
        fake = FakeDisplay();
        savedScreen = screen;
        screen = create_bitmap_ex(8, 640, 480);
        fullscreen = 0;
        uninitDisplay(); // forget what an earlier test sent
        startGame();
    }
    void TearDown() override {
        if (screen) destroy_bitmap(screen);
        screen = savedScreen;
        displayCalls = saved;
        fullscreen = 0;
        uninitDisplay();
        GameTest::TearDown();
    }
    // F11 pressed for one tick, as a player taps it.
    void f11() { tap(KEY_F11); }
    std::string fthRun(const std::vector<int> &f11At);
    // The screen shows buffa at scale s with its corner at (x0, y0), the rest entry 4.
    ::testing::AssertionResult screenShows(int s, int x0, int y0) {
        if (!screen) return ::testing::AssertionFailure() << "no screen";
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x < screen->w; x++) {
                bool in = x >= x0 && x < x0 + 320 * s && y >= y0 && y < y0 + 240 * s;
                int want = in ? getpixel(buffa, (x - x0) / s, (y - y0) / s) : 4;
                if (getpixel(screen, x, y) != want)
                    return ::testing::AssertionFailure()
                           << "screen pixel " << x << "," << y << " is " << getpixel(screen, x, y)
                           << ", not " << want;
            }
        return ::testing::AssertionSuccess();
    }
    DisplayCalls saved;
    BITMAP *savedScreen = NULL;
};

TEST_F(DisplayTest, F11GoesFullscreenAtTheDesktopsSizeAndBack) {
    ASSERT_GE(untilInputAccepted(), 0);
    ticks(1);
    ASSERT_TRUE(screenShows(2, 0, 0));
    f11();
    EXPECT_EQ(fake.calls, "F1920x1080");
    EXPECT_EQ(fullscreen, 1);
    EXPECT_EQ(key[KEY_F11], 0);
    EXPECT_EQ(timan60, 1) << "the tick that came during the change waits for the next pass";
    ASSERT_EQ(screen->w, 1920);
    EXPECT_TRUE(screenShows(4, 320, 60));
    pass(); // unchanged: nothing is sent, the screen still shows it
    EXPECT_TRUE(screenShows(4, 320, 60));

    f11();
    EXPECT_EQ(fake.calls, "F1920x1080 W640x480");
    EXPECT_EQ(fullscreen, 0);
    // The same picture on a new window of the old size: sent at once all the same.
    EXPECT_TRUE(screenShows(2, 0, 0));
}

// A size the screen or the window comes to: where the game was (fullscreen or not), the size, the
// screen modes asked for then, and where the picture stands after.
struct SizeCase {
    const char *what;
    bool full;
    int w, h;
    const char *calls;
    int scale, x0, y0;
};

// The screen changes its size (a display's mode changed) while the game shows fullscreen: the
// picture moves to a screen of the new size; in the window, or at the same size, nothing changes.
TEST_F(DisplayTest, FullscreenFollowsTheScreensSize) {
    const SizeCase cases[] = {
        {"smaller", true, 1024, 768, "F1920x1080 F1024x768", 3, 32, 24},
        {"larger", true, 2560, 1440, "F1920x1080 F2560x1440", 6, 320, 0},
        {"the same", true, 1920, 1080, "F1920x1080", 4, 320, 60},
        {"in the window", false, 1024, 768, "F1920x1080 W640x480", 2, 0, 0},
    };
    ASSERT_GE(untilInputAccepted(), 0);
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        fake.calls.clear();
        fake.desktopW = 1920;
        fake.desktopH = 1080;
        f11();
        if (!c.full) f11();
        fake.desktopW = c.w;
        fake.desktopH = c.h;
        followScreenSize();
        pass();
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fullscreen, c.full ? 1 : 0);
        EXPECT_TRUE(screenShows(c.scale, c.x0, c.y0));
        if (fullscreen) f11();
    }
}

TEST_F(DisplayTest, EveryStepOfAFadeInShowsCentredInItsBorder) {
    fake.desktopW = 800;
    fake.desktopH = 600;
    f11(); // during the first fade-in
    ASSERT_EQ(fullscreen, 1);
    for (int t = 0; t < 80; t++) {
        ticks(1);
        ASSERT_TRUE(screenShows(2, 80, 60)) << "tick " << t;
    }
}

// One run of FAITH HEALING: the fade-in, the instructions, a chain held across the switches, the
// frame counter. Each tick's state and palette go into the trace.
std::string DisplayTest::fthRun(const std::vector<int> &f11At) {
    std::ostringstream trace;
    goToFaithHealing();
    for (int t = 0; t < 400; t++) {
        // Each key down for one tick, space held from 100 to 330.
        for (int k : {KEY_ENTER, KEY_TAB, KEY_F11}) keyUp(k);
        if (t == 75) keyDown(KEY_ENTER); // past the instructions
        if (t == 100) keyDown(KEY_SPACE);
        if (t == 330) keyUp(KEY_SPACE);
        if (t == 340) keyDown(KEY_TAB);
        for (int at : f11At)
            if (t == at) keyDown(KEY_F11);
        timan60 = 1;
        gamePass();
        PALETTE pal;
        get_palette(pal);
        trace << t << ": pal " << palstate << " snd " << sndstate << " transi " << transi
              << " input " << acceptinput << " held " << (key[KEY_SPACE] != 0) << " chain "
              << started << " " << seccn << " " << curSeconds << " record " << maxSeconds
              << " notice " << achecounter << " fps " << dispfps << " colours";
        for (int e = 0; e <= 4; e++) trace << " " << (int)pal[e].r << "," << (int)pal[e].g;
        trace << "\n";
    }
    return trace.str();
}

TEST_F(DisplayTest, ASwitchChangesNothingElseAndLosesNoTick) {
    std::string plain = fthRun({});
    std::vector<unsigned char> record = readFile("max.dat");
    ASSERT_NE(plain.find("record 3"), std::string::npos) << "the run holds a 3-second chain";

    // Again from the start, switching mid-fade, during the notice of the first held tick, twice
    // while the chain is held, and with the frame counter on.
    std::remove("max.dat");
    std::remove("ache.dat");
    achecounter = 0;
    dispfps = 0;
    startGame();
    std::string switched = fthRun({30, 105, 200, 260, 350});
    EXPECT_EQ(fake.calls, "F1920x1080 W640x480 F1920x1080 W640x480 F1920x1080");
    EXPECT_EQ(switched, plain);
    EXPECT_EQ(readFile("max.dat"), record);
    EXPECT_TRUE(screenShows(4, 320, 60));
}

// What a refused or failed switch leaves behind, and whether the game then ends.
TEST_F(DisplayTest, ARefusedSwitchStaysWindowedOrEndsTheGameThroughItsFadeOut) {
    struct Case {
        const char *what;
        bool fromFullscreen, desktopKnown, refuseFullscreen;
        int windowRefusals;
        const char *calls; // mode changes asked for by the F11 under test
        bool ends;
    };
    const Case cases[] = {
        {"no desktop size: no change at all", false, false, false, 0, "", false},
        {"fullscreen refused, window back", false, true, true, 0, "F1920x1080 W640x480", false},
        {"fullscreen refused, window on the second ask", false, true, true, 1,
         "F1920x1080 W640x480 W640x480", false},
        {"fullscreen refused, no window", false, true, true, 2, "F1920x1080 W640x480 W640x480",
         true},
        {"back: window on the second ask", true, true, false, 1, "W640x480 W640x480", false},
        {"back: no window", true, true, false, 2, "W640x480 W640x480", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_GE(untilInputAccepted(), 0);
        ASSERT_GE(ticksUntil([] { return achecounter == 0 && fileExists("ache.dat"); }), 0);
        if (c.fromFullscreen) f11();
        fake.calls.clear();
        fake.desktopKnown = c.desktopKnown;
        fake.refuseFullscreen = c.refuseFullscreen;
        fake.windowRefusals = c.windowRefusals;
        int shades[5];
        for (int e = 0; e < 5; e++) shades[e] = paletteEntry(e).r;
        keyDown(KEY_B); // held through it; the game has no use for it
        f11();
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fullscreen, 0);
        if (c.ends) {
            EXPECT_EQ(screen, nullptr);
            EXPECT_EQ(nextProcGame, nullptr);
            // The fade-out runs unseen, the quit is earned and saved as after the close button.
            EXPECT_GE(ticksUntil([this] { return ended; }, 1000), 0);
            EXPECT_EQ(readFile("ache.dat")[1], 255) << "QUIT THE GAME saved";
        } else {
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->w, 640);
            EXPECT_EQ(nextProcGame, procGame) << "the game goes on";
            EXPECT_NE(key[KEY_B], 0);
            for (int e = 0; e < 5; e++) EXPECT_EQ(paletteEntry(e).r, shades[e]) << e;
            EXPECT_TRUE(screenShows(2, 0, 0));
        }
        keyUp(KEY_B);
    }
}

} // namespace

namespace {

// A window manager that gives the window a size of its own (a tiling one, its tile): the window
// takes that size and the picture stands centred at the largest whole scale that fits, as in
// fullscreen; a window left at its size, or one in fullscreen, changes nothing.
TEST_F(DisplayTest, TheWindowTakesTheSizeItsWindowManagerGaveIt) {
    const SizeCase cases[] = {
        {"a larger tile", false, 1024, 768, "W1024x768", 3, 32, 24},
        {"a smaller tile", false, 600, 400, "W600x400", 1, 140, 80},
        {"its own size", false, 640, 480, "", 2, 0, 0},
        {"in fullscreen", true, 1024, 768, "F1920x1080", 4, 320, 60},
    };
    ASSERT_GE(untilInputAccepted(), 0);
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        fake.calls.clear();
        if (c.full) f11();
        fake.windowW = c.w;
        fake.windowH = c.h;
        followWindowSize();
        pass();
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fullscreen, c.full ? 1 : 0);
        EXPECT_TRUE(screenShows(c.scale, c.x0, c.y0));
        // Back to the plain window for the next case.
        if (c.full) f11();
        fake.windowW = 640;
        fake.windowH = 480;
        followWindowSize();
        pass();
    }
}

} // namespace
