// End-to-end harness: the real game binary under its own Xvfb server, driven with xdotool,
// watched through screenshots, its files and the sound it plays (captured by ALSA to a file).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A screenshot, mostly of the game window reduced to the game's own 320x240 picture: each value is
// the shade 1..4 it shows (the inverted palette reuses the same four colours), 0 for a colour that
// is none of them, -1 where a block of the window that stands for one pixel is not one colour.
struct Shot {
    int width = 0, height = 0;
    std::vector<int> px;
    int at(int x, int y) const { return px[(size_t)y * width + x]; }
    int count(int shade, int x1 = 0, int y1 = 0, int x2 = 319, int y2 = 239) const;
    bool onlyShades() const; // every pixel is one of the four shades, in whole blocks
    bool uniform() const;    // a single shade everywhere
    // The 320x240 picture drawn at scale with its corner at (x0, y0) in this shot: each value
    // the shade of a whole scale x scale block, -1 where the block is not one colour.
    Shot reduced(int x0, int y0, int scale) const;
    // Writes the picture as a compressed PNG, each pixel scale x scale; 2 gives the window as the
    // player sees it. Values that are no shade show red. False if the file can't be written.
    bool savePng(const std::string &path, int scale = 1) const;
};

// The 320x240 picture in a 640x480 window's pixels (see Game::pixels), as Game::shot gives it.
Shot pictureOf(const std::vector<uint32_t> &pixels);

class Game {
  public:
    using Files = std::vector<std::pair<std::string, std::vector<unsigned char>>>;
    // How to start it when not as the binary under test, e.g. through its installed launcher.
    struct Start {
        std::vector<std::string> command;           // empty: the binary under test
        std::vector<std::string> env;               // "NAME=VALUE" sets, a bare "NAME" unsets
        int screenWidth = 1024, screenHeight = 768; // the test display's size
        std::string folder = {}; // the working folder, kept afterwards; empty: a fresh one
        bool xorg = false;       // on Xorg's dummy driver, whose screen size RandR can change
    };
    // Starts the game in a fresh working folder (with optional files put there first) and its
    // own HOME, whose ALSA configuration writes everything played to sound.raw.
    explicit Game(const Files &files = {});
    Game(const Files &files, const Start &start);
    ~Game(); // kills the game (its whole process group) if it still runs, removes its folders

    // 0 seconds: as long as the game under test may take to start (see startDeadline).
    bool waitForWindow(double seconds = 0);
    // Polls a screenshot until pred holds; false at the deadline. The last shot stays in last.
    bool waitFor(const std::function<bool(const Shot &)> &pred, double seconds = 20);
    Shot shot();
    Shot last;
    // The window's own pixels, each 0xRRGGBB, rows top first; empty unless it is 640x480.
    std::vector<uint32_t> pixels();
    // The whole screen, one value a screen pixel (0 for a colour that is no shade), whatever
    // window shows it; and polling it like waitFor.
    Shot screenShot();
    // The game's own window as it is, at whatever size, one value a window pixel as screenShot.
    Shot windowShot();
    bool waitForWindowShot(const std::function<bool(const Shot &)> &pred, double seconds = 20);
    // The captured sound from byte offset from on, as 16-bit samples, both channels in turn.
    std::vector<int16_t> sound(size_t from = 0) const;
    bool waitForScreen(const std::function<bool(const Shot &)> &pred, double seconds = 20);
    // The top-level windows that show, each "NAME WxH+X+Y" ("untitled" for one without a
    // name), joined by ", ". Only the game makes windows on the test display.
    std::string shownWindows();

    void key(const std::string &name);     // press and release, e.g. "space", "Escape", "Return"
    void keyDown(const std::string &name); // hold
    void keyUp(const std::string &name);
    void close(); // the window's close button (WM_DELETE_WINDOW)
    // Under a window manager: gives the game's window the focus as a click on it would, and asks
    // the window manager to close it as its close button does.
    void activate();
    void closeByWindowManager();
    unsigned long windowId() const { return window; } // the game's own top-level window

    // Waits for the game to exit; -1 if it had to be killed at the deadline.
    int waitExit(double seconds = 30);
    bool running();

    std::vector<unsigned char> file(const std::string &name) const; // empty if missing
    bool hasFile(const std::string &name) const;
    // Files in the working folder whose names end in ".tmp": a save's temporaries left behind.
    std::vector<std::string> temporaries() const;
    // Peak absolute 16-bit sample value in the captured sound from byte offset from up to to.
    int soundPeak(size_t from = 0, size_t to = SIZE_MAX) const;
    size_t soundBytes() const;
    std::string output() const; // what the game printed on stdout and stderr
    bool waitForFile(const std::string &name,
                     const std::function<bool(const std::vector<unsigned char> &)> &pred,
                     double seconds = 20);

    std::string dir;  // working folder
    std::string home; // its HOME
    pid_t processId() const { return pid; }

  private:
    bool ownFolder = true;
    bool poll(const std::function<Shot()> &take, const std::function<bool(const Shot &)> &pred,
              double seconds);
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
    unsigned long window = 0;
};

// A light window manager (openbox) on the test display for as long as this lives, started once
// it manages windows; without one the game's windows stand on the bare screen. Tiling: i3
// instead, which fits every window to its tile whatever size the window asks for, without a
// border or a bar: a lone window fills the screen.
class WindowManager {
  public:
    // Others, each with the keys it has on a desktop (Alt+F4 closes, Alt+Tab goes to another
    // window; i3 is given them): icewm, and xfwm4 in a D-Bus session of its own, without its
    // compositing.
    enum Kind { OPENBOX, I3, ICEWM, XFWM4 };
    // On a display of the size given, which the games started meanwhile must ask for too (a
    // display of another size is a new server, without it).
    explicit WindowManager(int screenWidth = 1024, int screenHeight = 768, bool tiling = false);
    WindowManager(Kind kind, int screenWidth, int screenHeight);
    ~WindowManager();
    bool running() const { return pid > 0; }

  private:
    pid_t pid = -1;
    std::string home;
};

// A process on every core that only spins, for as long as this lives: a busy machine, so that a
// test shows what happens when the game and the window system answer late.
class BusyNeighbours {
  public:
    BusyNeighbours();
    ~BusyNeighbours();

  private:
    std::vector<pid_t> pids;
};

// Presses (down) or lets go of the key of X keycode kc, whatever the layout gives it, as the
// keyboard does.
void keycodeEvent(int kc, bool down);
// Asks the window manager to give window w the focus, as a click on it would.
void activateWindow(unsigned long w);
// Asks the window manager, as a pager or a keyboard shortcut would, to add (or remove) the
// states named (e.g. "_NET_WM_STATE_FULLSCREEN") on window w.
void requestWindowState(unsigned long w, bool add, const char *state, const char *other = NULL);

// Runs a command with the test display; returns its exit status.
int runWithDisplay(const std::vector<std::string> &argv);
// Has the test display at w x h from now on: a new Xvfb server where it was of another size.
void useDisplay(int w, int h);
// The display the harness's Xvfb serves, e.g. ":91".
const std::string &testDisplay();

// A connection of the test's own to the test display, for what the harness does not ask the X
// server (d is Xlib's Display, null where the display could not be opened).
struct _XDisplay;
struct Connection {
    _XDisplay *d;
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
};
// The window that has the keyboard's focus is w or one inside it.
bool focusedIn(_XDisplay *d, unsigned long w);
// Window w's class as the desktop reads it (WM_CLASS), into name and cls; false where it has none.
bool windowClass(_XDisplay *d, unsigned long w, std::string *name, std::string *cls);
// Polls cond every 20 ms until it holds; false at the deadline.
template <class Cond> bool within(double seconds, Cond cond) {
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}
// Puts the test display on Xorg's dummy driver at w x h, for the games started with xorg set;
// empty when it runs there, else why Xorg could not start (the display then stays on Xvfb).
std::string xorgUnavailable(int w, int h);
// The game built for this machine.
const char *gameBinary();
// The command that starts the game under test: the binary itself, or a runner and the program it
// runs (the Windows build under Wine). Each test program links one definition of it.
std::vector<std::string> gameCommand();
// How many seconds that command may take to show the game's window.
double startDeadline();
// Ends, once the game has, what its command left running (Wine's server and its programs).
void afterGame();
