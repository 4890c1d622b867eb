// The real game among a desktop's other programs, under a real window manager on the test
// display: the focus leaving and coming back, F11 tapped again and again, the close button during
// a chain, two copies in one folder, the window destroyed under the game, what the window tells
// the desktop, and the window manager's own fullscreen.
#include "screens.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool viewable(Display *d, Window w, int *width = NULL, int *height = NULL) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return false;
    if (width) *width = a.width;
    if (height) *height = a.height;
    return a.map_state == IsViewable;
}

// Lets go of a key however the test ends, while the display still runs.
struct Released {
    Game &g;
    const char *key;
    ~Released() { g.keyUp(key); }
};

// A game on the title menu, under the window manager on a 1280x1024 display.
class OnTheMenuE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(wm.running());
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        ASSERT_TRUE(skipToMenu(g));
    }
    WindowManager wm{BIG_W, BIG_H};
    Game g{{}, bigScreen()};
    Connection c;
};

// Down held on the menu, the focus taken by another window, Down let go there, the focus given
// back: the next press of Down moves the cursor.
TEST(DesktopE2E, AKeyLetGoInAnotherWindowActsOnItsNextPress) {
    WindowManager wm;
    ASSERT_TRUE(wm.running());
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    Connection c;
    Window other = XCreateSimpleWindow(c.d, DefaultRootWindow(c.d), 0, 0, 200, 200, 0, 0, 0);
    XStoreName(c.d, other, "another program");
    XSelectInput(c.d, other, KeyPressMask | KeyReleaseMask);
    XMapWindow(c.d, other);
    XFlush(c.d);
    ASSERT_TRUE(within(5, [&] { return viewable(c.d, other); }));
    g.activate(); // the window manager gave the new window the focus
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "the game's focus";

    g.keyDown("Down");
    Released down{g, "Down"};
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return cursorOnRow(s, 1); }, 5));
    activateWindow(other);
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, other); })) << "the other window's focus";
    g.keyUp("Down");
    g.activate();
    ASSERT_TRUE(within(5, [&] { return focusedIn(c.d, g.windowId()); })) << "the focus back";
    PRESS(
        g, "Down", [](const Shot &s) { return cursorOnRow(s, 2); }, "cursor on EXIT");
}

// F11 tapped quickly, 40 times in a row, each tap as soon as the last switch shows, beside a busy
// neighbour on every core: every one switches. Its release mostly comes while the switch is
// under way, when no window of the game's has the keyboard, and on a busy machine the window
// system's word of the focus the switch took comes late.
TEST_F(OnTheMenuE2E, FortyQuickF11TapsEachSwitch) {
    BusyNeighbours busy;
    bool full = false;
    int misses = 0;
    std::string missed;
    for (int i = 1; i <= 40; i++) {
        g.key("F11");
        bool acted =
            !full ? g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }, 5)
                  : within(5, [&] {
                        return viewable(c.d, g.windowId()) && focusedIn(c.d, g.windowId()) &&
                               g.shot().px.size() && mainPage(g.shot());
                    });
        if (acted) {
            full = !full;
        } else {
            misses++;
            missed += " " + std::to_string(i);
        }
    }
    EXPECT_EQ(misses, 0) << "taps that did nothing, of 40:" << missed;
}

// The window manager's close button while space is held: the chain is saved before the end.
TEST(DesktopE2E, TheCloseButtonMidChainSavesTheChain) {
    WindowManager wm;
    ASSERT_TRUE(wm.running());
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    Released space{g, "space"};
    Clock::time_point t0;
    ASSERT_TRUE(startChain(g, &t0));
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(2600));
    g.closeByWindowManager();
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    Bytes rec = g.file("max.dat");
    ASSERT_EQ(rec.size(), 7u) << "the chain was not saved";
    EXPECT_GE(rec[0], 2) << (int)rec[0] << " seconds";
    EXPECT_EQ(Bytes(rec.begin() + 1, rec.end()), Bytes(6, 0));
}

// Two copies started from one folder: A sits through the title sequence, B skips it and quits,
// then A is closed. The folder keeps what both earned.
TEST(DesktopE2E, TwoCopiesInOneFolderKeepWhatEachEarned) {
    WindowManager wm;
    ASSERT_TRUE(wm.running());
    char tmpl[] = "/tmp/panacella-shared-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string folder = tmpl;
    struct Removed {
        std::string f;
        ~Removed() { runWithDisplay({"rm", "-rf", f}); }
    } removed{folder};
    Game::Start here;
    here.folder = folder;
    Game a({}, here);
    ASSERT_TRUE(a.waitForWindow()) << a.output();
    Game b({}, here);
    ASSERT_TRUE(b.waitForWindow()) << b.output();
    ASSERT_NE(a.windowId(), b.windowId());
    ASSERT_TRUE(skipToMenu(b));
    PRESS(
        b, "Escape", [](const Shot &s) { return !mainPageOnNewGame(s); }, "B quitting");
    ASSERT_EQ(b.waitExit(15), 0) << b.output();
    // A earns DID NOT INTERRUPT THE TITLE SEQUENCE when its menu shows, and saves it.
    ASSERT_TRUE(a.waitForFile("ache.dat", [](const Bytes &f) { return f.size() == 30 && f[4]; }))
        << "A's sequence never ended";
    a.close();
    ASSERT_EQ(a.waitExit(15), 0) << a.output();
    // Launched (both), quit (both), a button pressed (B), the sequence sat through (A).
    EXPECT_EQ(a.file("ache.dat"), acheWith({0, 1, 2, 4}));
    EXPECT_EQ(a.temporaries(), std::vector<std::string>());
}

// Another program destroys the game's window, in the window and in fullscreen, or has the X
// server cut the game off (as xkill does): the game ends on its own within seconds, status 0, its
// saves whole and what it earned saved.
TEST(DesktopE2E, AWindowDestroyedUnderTheGameEndsItWithItsSaves) {
    WindowManager wm(BIG_W, BIG_H);
    ASSERT_TRUE(wm.running());
    struct Case {
        const char *what;
        bool fullscreen, killClient;
    };
    for (const Case &k : {Case{"destroyed in the window", false, false},
                          Case{"destroyed in fullscreen", true, false},
                          Case{"its client killed, in fullscreen", true, true}}) {
        SCOPED_TRACE(k.what);
        Game g({}, bigScreen());
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        ASSERT_TRUE(skipToMenu(g));
        if (k.fullscreen) {
            g.key("F11");
            ASSERT_TRUE(g.waitForScreen([](const Shot &s) {
                return fullscreenPicture(s, mainPage);
            })) << "fullscreen; windows shown: "
                << g.shownWindows();
        }
        Connection c;
        if (k.killClient)
            XKillClient(c.d, g.windowId());
        else
            XDestroyWindow(c.d, g.windowId());
        XFlush(c.d);
        auto t0 = Clock::now();
        ASSERT_EQ(g.waitExit(15), 0) << g.output();
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 6);
        // Launched, and the quit the lost window asked for (ESC in the fade-in presses no
        // button), in a whole file.
        Bytes ache = g.file("ache.dat");
        ASSERT_EQ(ache.size(), 30u);
        EXPECT_EQ(ache[0], 255);
        EXPECT_EQ(ache[1], 255);
        for (unsigned char b : ache) EXPECT_TRUE(b == 0 || b == 255);
        EXPECT_EQ(g.temporaries(), std::vector<std::string>());
    }
}

// A 32-bit property of w as longs, as Xlib hands them.
std::vector<long> longs(Display *d, Window w, const char *name, Atom type) {
    Atom got;
    int format;
    unsigned long n = 0, after;
    unsigned char *v = NULL;
    std::vector<long> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, type, &got,
                           &format, &n, &after, &v) == Success &&
        v && format == 32)
        out.assign((const long *)v, (const long *)v + n);
    if (v) XFree(v);
    return out;
}

// The window names the game, its process and its icon: the sizes the desktop's theme has, each
// drawn in the game's four shades on a see-through ground.
TEST(DesktopE2E, TheWindowCarriesTheGamesClassProcessAndIcon) {
    WindowManager wm;
    ASSERT_TRUE(wm.running());
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    Connection c;
    std::string name, cls;
    ASSERT_TRUE(windowClass(c.d, g.windowId(), &name, &cls));
    EXPECT_EQ(name, "panacella");
    EXPECT_EQ(cls, "Panacella");
    EXPECT_EQ(longs(c.d, g.windowId(), "_NET_WM_PID", XA_CARDINAL),
              std::vector<long>{(long)g.processId()});

    std::vector<long> icon = longs(c.d, g.windowId(), "_NET_WM_ICON", XA_CARDINAL);
    std::vector<int> sizes;
    const std::set<unsigned long> shades = {0x383828, 0x867559, 0xb6a66d, 0xebdb9e};
    for (size_t at = 0; at + 2 <= icon.size();) {
        long w = icon[at], h = icon[at + 1];
        ASSERT_EQ(w, h);
        ASSERT_LE(at + 2 + (size_t)(w * h), icon.size());
        int opaque = 0;
        for (long i = 0; i < w * h; i++) {
            unsigned long p = (unsigned long)icon[at + 2 + i] & 0xffffffffu;
            unsigned long alpha = p >> 24;
            ASSERT_TRUE(alpha == 0 || alpha == 255) << w << "x" << w << " pixel " << i;
            if (alpha == 255) {
                opaque++;
                EXPECT_EQ(shades.count(p & 0xffffff), 1u) << w << "x" << w << " pixel " << i;
            }
        }
        EXPECT_GT(opaque, w * h / 3) << w << "x" << w;
        sizes.push_back((int)w);
        at += 2 + (size_t)(w * h);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

// The window manager's own fullscreen shows the picture as F11 does, and F11 then gives back the
// 640x480 window. Its maximise is refused: the window's size hints fix it at 640x480, and openbox
// does not maximise a window it cannot resize, so the game has nothing to follow.
TEST_F(OnTheMenuE2E, TheWindowManagersFullscreenShowsThePictureAsF11Does) {
    requestWindowState(g.windowId(), true, "_NET_WM_STATE_FULLSCREEN");
    EXPECT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }, 10))
        << "the picture at 4x, centred, in its border";
    g.key("F11");
    int w = 0, h = 0;
    EXPECT_TRUE(within(5, [&] {
        return viewable(c.d, g.windowId(), &w, &h) && focusedIn(c.d, g.windowId());
    })) << "the window back";
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(g.waitFor(mainPageOnNewGame, 5)) << "the picture whole in the window";

    // The window manager takes requests in the order sent: once it has put the window above the
    // others, which it always grants, it has dealt with the maximise sent before. A maximised
    // window would take the size given, no longer 640x480.
    requestWindowState(g.windowId(), true, "_NET_WM_STATE_MAXIMIZED_VERT",
                       "_NET_WM_STATE_MAXIMIZED_HORZ");
    requestWindowState(g.windowId(), true, "_NET_WM_STATE_ABOVE");
    auto has = [this](const std::vector<long> &states, const char *state) {
        return std::count(states.begin(), states.end(), (long)XInternAtom(c.d, state, False)) > 0;
    };
    std::vector<long> states;
    ASSERT_TRUE(within(5, [&] {
        states = longs(c.d, g.windowId(), "_NET_WM_STATE", XA_ATOM);
        return has(states, "_NET_WM_STATE_ABOVE") || !viewable(c.d, g.windowId());
    })) << "the window manager never acted";
    EXPECT_FALSE(has(states, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_FALSE(has(states, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_TRUE(viewable(c.d, g.windowId(), &w, &h)) << "the window went from view";
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(g.waitFor(mainPageOnNewGame, 5)) << "the picture whole in the window";
}

} // namespace
