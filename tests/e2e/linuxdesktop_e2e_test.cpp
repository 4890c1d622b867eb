// The Linux desktop as players have it: a screen scaled to 150% and more, two monitors side by
// side, the window managers' own keys over the game in its window and in fullscreen, and the
// keyboard as it is (a key held while the focus goes and comes back, the number pad's arrows,
// a Cyrillic layout).
#include "screens.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Another program's window on the test display, for as long as this lives.
struct AnotherProgram {
    Connection &c;
    Window w;
    explicit AnotherProgram(Connection &conn)
        : c(conn), w(XCreateSimpleWindow(c.d, DefaultRootWindow(c.d), 0, 0, 200, 200, 0, 0, 0)) {
        XStoreName(c.d, w, "another program");
        XMapWindow(c.d, w);
        XFlush(c.d);
    }
    ~AnotherProgram() {
        XDestroyWindow(c.d, w);
        XFlush(c.d);
    }
};

// Where window w stands on the root window, and its size.
struct Place {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Place &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream &operator<<(std::ostream &os, const Place &p) {
    return os << p.w << "x" << p.h << "+" << p.x << "+" << p.y;
}
Place placeOf(Display *d, Window w) {
    Place p;
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(d, w, &a)) return p;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &p.x, &p.y, &child);
    p.w = a.width;
    p.h = a.height;
    return p;
}

// The picture at the largest whole scale that fits a w x h window or monitor, centred, the border
// around it in the background shade; picture holds of it.
bool centredPicture(const Shot &s, int w, int h, const ShotPred &picture) {
    if (s.width != w || s.height != h) return false;
    int scale = std::min(w / 320, h / 240), x0 = (w - 320 * scale) / 2, y0 = (h - 240 * scale) / 2;
    if (s.count(4, 0, 0, w - 1, y0 - 1) != w * y0) return false;
    if (s.count(4, 0, 0, x0 - 1, h - 1) != x0 * h) return false;
    Shot p = s.reduced(x0, y0, scale);
    return p.onlyShades() && picture(p);
}

// The X resources of the test display, as a desktop's settings write them, for as long as this
// lives.
struct Resources {
    explicit Resources(const std::string &text) {
        Atom rm = XInternAtom(c.d, "RESOURCE_MANAGER", False);
        if (text.empty())
            XDeleteProperty(c.d, DefaultRootWindow(c.d), rm);
        else
            XChangeProperty(c.d, DefaultRootWindow(c.d), rm, XA_STRING, 8, PropModeReplace,
                            (const unsigned char *)text.data(), (int)text.size());
        XSync(c.d, False);
    }
    ~Resources() {
        XDeleteProperty(c.d, DefaultRootWindow(c.d), XInternAtom(c.d, "RESOURCE_MANAGER", False));
        XSync(c.d, False);
    }
    Connection c;
};

// A desktop at 200% (and others): the window is the whole multiple of 640x480 the setting asks
// for, as large as the screen holds, and the picture in it is whole blocks of the four shades.
TEST(LinuxDesktopE2E, AScaledDesktopGetsTheWindowAtAWholeMultiple) {
    struct Case {
        const char *what;
        int screenW, screenH;
        const char *resources;
        std::vector<std::string> env;
        int scale;
    };
    const Case cases[] = {
        {"Xft.dpi 192 on a 4K screen", 3840, 2160, "Xft.dpi:\t192\n", {}, 2},
        {"GDK_SCALE=2", 3840, 2160, "", {"GDK_SCALE=2"}, 2},
        {"QT_SCALE_FACTOR=1.5", 3840, 2160, "", {"QT_SCALE_FACTOR=1.5"}, 2},
        {"Xft.dpi 288 (300%)", 3840, 2160, "Xft.dpi:\t288\n", {}, 3},
        {"Xft.dpi 120 (125%)", 3840, 2160, "Xft.dpi:\t120\n", {}, 1},
        {"Xft.dpi 288 on a screen that holds only twice", 1920, 1080, "Xft.dpi:\t288\n", {}, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Game::Start start;
        start.screenWidth = k.screenW;
        start.screenHeight = k.screenH;
        start.env = k.env;
        useDisplay(k.screenW, k.screenH);
        Resources res(k.resources);
        Game g({}, start);
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        int w = 640 * k.scale, h = 480 * k.scale;
        g.keyDown("Escape"); // held until the menu shows: the skip uses its release
        bool shown = g.waitForWindowShot(
            [w, h](const Shot &s) { return centredPicture(s, w, h, mainPageOnNewGame); }, 20);
        g.keyUp("Escape");
        Connection c;
        EXPECT_TRUE(shown) << "the main page at " << 2 * k.scale << "x in a " << w << "x" << h
                           << " window; the window is " << placeOf(c.d, g.windowId());
    }
}

// Two monitors side by side, 1920x1080 and 1280x1024 (RandR monitors of one screen): F11, and the
// window manager's own fullscreen, cover the monitor the window stands on, the picture centred
// there at the largest whole scale, not both monitors with the picture across their seam.
TEST(LinuxDesktopE2E, FullscreenCoversTheMonitorTheWindowIsOn) {
    const int W = 3200, H = 1080;
    struct Monitor {
        const char *name;
        Place area;
    };
    const Monitor left = {"left", {0, 0, 1920, 1080}}, right = {"right", {1920, 0, 1280, 1024}};
    struct Case {
        const char *what;
        bool wm;
        WindowManager::Kind kind;
        bool wmFullscreen; // the window manager's fullscreen instead of F11
        Monitor on;
    };
    const Case cases[] = {
        {"no window manager, F11, right", false, WindowManager::OPENBOX, false, right},
        {"no window manager, F11, left", false, WindowManager::OPENBOX, false, left},
        {"openbox, F11, right", true, WindowManager::OPENBOX, false, right},
        {"openbox, its own fullscreen, right", true, WindowManager::OPENBOX, true, right},
        // Not icewm: it does not follow the monitors `xrandr --setmonitor` makes, which are all a
        // test display can have (Debian 13's covers the whole screen, Debian 12's now and then
        // does not go fullscreen at all).
    };
    Game::Start start;
    start.screenWidth = W;
    start.screenHeight = H;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<WindowManager> wm;
        useDisplay(W, H);
        // Xvfb's one output becomes the left monitor; the right one is part of the screen only.
        ASSERT_EQ(
            runWithDisplay({"xrandr", "--setmonitor", "L", "1920/508x1080/286+0+0", "screen"}), 0);
        ASSERT_EQ(
            runWithDisplay({"xrandr", "--setmonitor", "R", "1280/338x1024/270+1920+0", "none"}), 0);
        struct Removed {
            ~Removed() {
                runWithDisplay({"xrandr", "--delmonitor", "L"});
                runWithDisplay({"xrandr", "--delmonitor", "R"});
            }
        } removed;
        // Started after the monitors are made, as on a desktop: some read them once.
        if (k.wm) wm.reset(new WindowManager(k.kind, W, H));
        Game g({}, start);
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        Connection c;
        // Onto the monitor, as a player drags it there.
        XMoveWindow(c.d, g.windowId(), k.on.area.x + 200, k.on.area.y + 100);
        XFlush(c.d);
        ASSERT_TRUE(within(5,
                           [&] {
                               Place p = placeOf(c.d, g.windowId());
                               return p.x >= k.on.area.x && p.x < k.on.area.x + k.on.area.w;
                           }))
            << "the window is at " << placeOf(c.d, g.windowId());
        g.activate();
        ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "its focus";
        ASSERT_TRUE(skipToMenu(g));
        if (k.wmFullscreen)
            requestWindowState(g.windowId(), true, "_NET_WM_STATE_FULLSCREEN");
        else
            g.key("F11");
        EXPECT_TRUE(within(10, [&] { return placeOf(c.d, g.windowId()) == k.on.area; }))
            << "the window is " << placeOf(c.d, g.windowId()) << ", not the " << k.on.name
            << " monitor's " << k.on.area;
        EXPECT_TRUE(g.waitForWindowShot(
            [&k](const Shot &s) { return centredPicture(s, k.on.area.w, k.on.area.h, mainPage); },
            10))
            << "the main page at 4x, centred on the monitor";
    }
}

// The window manager's keys over the game, in its window or in fullscreen: Alt+Tab goes to
// another window, and Alt+F4 ends the game as its close button does, saving what it earned.
// Fullscreen, the window still carries the game's name and class.
void keysOverTheGame(WindowManager::Kind kind, bool full) {
    WindowManager wm(kind, BIG_W, BIG_H);
    ASSERT_TRUE(wm.running());
    Connection c;
    AnotherProgram another(c);
    Window other = another.w;
    Game g({}, bigScreen());
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // Once launched (the fade-in over), so that the quit is the one thing left to save.
    ASSERT_TRUE(g.waitForFile("ache.dat", [](const Bytes &b) { return b == acheWith({0}); }));
    g.activate();
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); }));
    if (full) {
        g.key("F11");
        EXPECT_TRUE(within(10,
                           [&] {
                               return placeOf(c.d, g.windowId()) == Place{0, 0, BIG_W, BIG_H};
                           }))
            << "fullscreen; the window is " << placeOf(c.d, g.windowId());
        char *name = NULL;
        ASSERT_TRUE(XFetchName(c.d, g.windowId(), &name) && name);
        EXPECT_STREQ(name, "Panacella");
        XFree(name);
        std::string res, cls;
        ASSERT_TRUE(windowClass(c.d, g.windowId(), &res, &cls));
        EXPECT_EQ(res, "panacella");
        EXPECT_EQ(cls, "Panacella");
        EXPECT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "its focus";
    }
    runWithDisplay({"xdotool", "key", "alt+Tab"});
    EXPECT_TRUE(within(5, [&] { return focusedIn(c.d, other); }))
        << "Alt+Tab left the focus with the game";
    g.activate();
    EXPECT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "the focus back";
    runWithDisplay({"xdotool", "key", "alt+F4"});
    EXPECT_EQ(g.waitExit(15), 0) << "Alt+F4 did not end the game";
    Bytes ache = g.file("ache.dat");
    EXPECT_TRUE(ache.size() == 30 && ache[0] == 255 && ache[1] == 255)
        << "launched, and quit, saved";
}

TEST(LinuxDesktopE2E, TheWindowManagersKeysWorkOverTheGame) {
    struct Case {
        const char *what;
        WindowManager::Kind kind;
    };
    for (const Case &k : {Case{"openbox", WindowManager::OPENBOX}, Case{"i3", WindowManager::I3},
                          Case{"icewm", WindowManager::ICEWM}, Case{"xfwm4", WindowManager::XFWM4}})
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (full ? ", fullscreen" : ", in the window"));
            keysOverTheGame(k.kind, full);
        }
}

// The window manager ends the fullscreen it shows by itself (its own key for it, a pager): the
// game goes back to its 640x480 window, as after a second F11, and F11 then shows fullscreen again.
TEST(LinuxDesktopE2E, TheWindowManagersWayOutOfFullscreenGivesTheWindowBack) {
    WindowManager wm(BIG_W, BIG_H);
    ASSERT_TRUE(wm.running());
    Game g({}, bigScreen());
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    Connection c;
    g.key("F11");
    ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }, 10))
        << "fullscreen; the window is " << placeOf(c.d, g.windowId());
    requestWindowState(g.windowId(), false, "_NET_WM_STATE_FULLSCREEN");
    EXPECT_TRUE(within(10,
                       [&] {
                           Place p = placeOf(c.d, g.windowId());
                           return p.w == 640 && p.h == 480;
                       }))
        << "the window is " << placeOf(c.d, g.windowId());
    EXPECT_TRUE(g.waitFor(mainPageOnNewGame, 5)) << "the picture whole in the window";
    g.activate();
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); }));
    g.key("F11");
    EXPECT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }, 10))
        << "fullscreen again; the window is " << placeOf(c.d, g.windowId());
}

// Down held on the menu while another window takes the focus and gives it back: the display's
// repeats that come with the focus back are no new press, and the cursor stays on its row.
TEST(LinuxDesktopE2E, AKeyHeldAcrossAFocusChangeDoesNotActAgain) {
    WindowManager wm;
    ASSERT_TRUE(wm.running());
    Connection c;
    AnotherProgram another(c);
    Window other = another.w;
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    g.activate();
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "the game's focus";

    g.keyDown("Down");
    struct Released {
        Game &g;
        ~Released() { g.keyUp("Down"); }
    } released{g};
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return cursorOnRow(s, 1); }, 5));
    activateWindow(other);
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, other); })) << "the other window's focus";
    g.activate();
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "the focus back";
    // Held on for a second more: some 40 repeats.
    auto t0 = Clock::now();
    bool stayed = true;
    while (stayed && std::chrono::duration<double>(Clock::now() - t0).count() < 1.0) {
        g.last = g.shot();
        stayed = g.last.px.empty() || !mainPage(g.last) || cursorOnRow(g.last, 1);
    }
    EXPECT_TRUE(stayed) << "the cursor moved on when the focus came back";
}

// The number pad with Num Lock off (as a display starts): its arrows move the cursor, and its
// Enter chooses.
TEST(LinuxDesktopE2E, TheKeypadsArrowsAndEnterWorkTheMenu) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    PRESS(
        g, "KP_Down", [](const Shot &s) { return cursorOnRow(s, 1); }, "the cursor on row 1");
    PRESS(
        g, "KP_Up", [](const Shot &s) { return cursorOnRow(s, 0); }, "the cursor on row 0");
    PRESS(g, "KP_Enter", modePage, "the mode page");
}

// The energy at f (cycles a sample) in samples, against their whole energy: near 1 for a pure
// tone of f, near 0 for what has little of it (Goertzel's filter).
double toneShare(const std::vector<double> &x, double f) {
    double coeff = 2 * std::cos(2 * M_PI * f), s1 = 0, s2 = 0, total = 0;
    for (double v : x) {
        double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += v * v;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return total > 0 ? 2 * power / (total * x.size()) : 0;
}

// The largest share of the A key's tone (a sine of period 10 pi samples at 44100 a second) in
// any stretch of 1024 frames of the sound, both channels summed, from byte offset from on.
double plinkShare(const Game &g, size_t from, size_t to) {
    std::vector<int16_t> s = g.sound(from);
    double best = 0;
    const size_t FRAMES = 1024;
    for (size_t at = 0; at + 2 * FRAMES <= s.size() && from + 2 * at < to; at += FRAMES) {
        std::vector<double> mono;
        for (size_t i = 0; i < FRAMES; i++) mono.push_back(s[at + 2 * i] + s[at + 2 * i + 1]);
        best = std::max(best, toneShare(mono, 1 / (10 * M_PI)));
    }
    return best;
}

// Under a Cyrillic layout (and one with the Latin letters second), the A key where it stands on
// the keyboard plays its sound on the menu, as under a Latin one.
TEST(LinuxDesktopE2E, TheAKeyIsThePhysicalAKeyUnderACyrillicLayout) {
    int aKey = 0;
    {
        Connection c;
        aKey = XKeysymToKeycode(c.d, XK_a); // the place of A, under the display's own layout
    }
    ASSERT_NE(aKey, 0);
    for (const char *layout : {"ru", "ru,us"}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(runWithDisplay({"setxkbmap", "-layout", layout}), 0);
        struct Restored {
            ~Restored() { runWithDisplay({"setxkbmap", "-layout", "us"}); }
        } restored;
        Game g;
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        ASSERT_TRUE(skipToMenu(g));
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the music alone for a while
        size_t before = g.soundBytes();
        double music = plinkShare(g, 0, before);
        keycodeEvent(aKey, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        keycodeEvent(aKey, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        double after = plinkShare(g, before, SIZE_MAX);
        EXPECT_GT(after, std::max(0.05, 5 * music))
            << "the A key's tone: " << after << " of the sound after it, " << music << " before";
    }
}

} // namespace
