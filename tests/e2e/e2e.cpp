// End-to-end harness: the real game binary under its own Xvfb server, driven with xdotool,
// watched through screenshots, its files and the sound it plays (captured by ALSA to a file).
#include "e2e.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// The four shades as they reach a 24-bit screen: Allegro widens 6-bit v to (v << 2) | (v >> 4).
const int shadeRGB[5][3] = {
    {0, 0, 0}, {56, 56, 40}, {134, 117, 89}, {182, 166, 109}, {235, 219, 158},
};

int shadeOf(int r, int g, int b) {
    for (int s = 1; s <= 4; s++)
        if (std::abs(r - shadeRGB[s][0]) <= 3 && std::abs(g - shadeRGB[s][1]) <= 3 &&
            std::abs(b - shadeRGB[s][2]) <= 3)
            return s;
    return 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One Xvfb server for the whole test program. Xvfb picks a free display itself and says which
// (-displayfd): test programs started together, by ctest -j or by other checkouts on the same
// machine, cannot end up on one server, as they could when each probed the lock files. A game
// that asks for another screen size gets a new server of that size.
class Xvfb : public ::testing::Environment {
  public:
    void SetUp() override { start(1024, 768); }
    void TearDown() override { stop(); }
    void ensureSize(int w, int h, bool xorg = false) {
        if (w == width && h == height && xorg == onXorg && pid > 0) return;
        stop();
        start(w, h, xorg);
    }
    Display *connection() {
        // A window that goes while the test looks at it (a game switching modes or ending) fails
        // the look, which then finds nothing; Xlib's default would end the test program.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        if (!conn) conn = XOpenDisplay(display.c_str());
        if (!conn) throw std::runtime_error("cannot open the test display " + display);
        return conn;
    }
    std::string display;
    int width = 0, height = 0; // the size the server started at
    bool onXorg = false;
    std::string xorgFailure; // why Xorg did not start, the last time it was asked for

  private:
    // Xorg with its dummy video driver instead of Xvfb: a screen whose size RandR can change, as
    // a real display's. Its configuration, log and folder of further configuration go in a folder
    // of its own, named relative to it, as Xorg wants from a user who is not root.
    void writeXorgConfig(int w, int h) {
        char tmpl[] = "/tmp/panacella-xorg-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        xorgDir = tmpl;
        mkdir((xorgDir + "/conf.d").c_str(), 0755);
        std::string size = std::to_string(w) + "x" + std::to_string(h);
        std::ofstream(xorgDir + "/xorg.conf")
            << "Section \"ServerFlags\"\n Option \"AutoAddDevices\" \"false\"\n"
               " Option \"AutoAddGPU\" \"false\"\n Option \"DontVTSwitch\" \"true\"\nEndSection\n"
               "Section \"Device\"\n Identifier \"card\"\n Driver \"dummy\"\n"
               " VideoRam 65536\nEndSection\n"
               "Section \"Monitor\"\n Identifier \"monitor\"\n HorizSync 5.0-1000.0\n"
               " VertRefresh 5.0-200.0\nEndSection\n"
               "Section \"Screen\"\n Identifier \"screen\"\n Device \"card\"\n"
               " Monitor \"monitor\"\n DefaultDepth 24\n SubSection \"Display\"\n  Depth 24\n"
               "  Modes \""
            << size << "\"\n  Virtual " << w << " " << h << "\n EndSubSection\nEndSection\n";
    }
    void start(int w, int h, bool xorg = false) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string size = std::to_string(w) + "x" + std::to_string(h) + "x24";
        if (xorg) writeXorgConfig(w, h);
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets when its last client leaves, and a
            // connection made during the reset fails.
            if (xorg && chdir(xorgDir.c_str()) == 0)
                execl("/usr/lib/xorg/Xorg", "Xorg", "-displayfd", fd.c_str(), "-config",
                      "xorg.conf", "-configdir", "conf.d", "-logfile", "xorg.log", "-nolisten",
                      "tcp", "-noreset", "-novtswitch", "-sharevts", "-keeptty", (char *)NULL);
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(),
                       "-nolisten", "tcp", "-noreset", (char *)NULL);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (xorg && number.empty()) {
            // Xorg may be refused where Xvfb is not (no console, a user it will not serve): its
            // errors are kept for the test to say, and the display is Xvfb's as before.
            xorgFailure = "Xorg with the dummy driver did not start:";
            std::ifstream log(xorgDir + "/xorg.log");
            for (std::string line; std::getline(log, line);)
                if (line.rfind("(EE)", 0) == 0) xorgFailure += "\n" + line;
            stop();
            start(w, h, false);
            return;
        }
        ASSERT_FALSE(number.empty()) << "could not start Xvfb";
        display = ":" + number;
        onXorg = xorg;
        width = w;
        height = h;
        ASSERT_NE(connection(), nullptr);
        setenv("DISPLAY", display.c_str(), 1);
        // Held keys auto-repeat, as on any desktop, and fast: 200 ms, then 40 a second.
        std::string xset = "xset -display " + display + " r rate 200 40";
        ASSERT_EQ(std::system(xset.c_str()), 0) << xset;
    }
    void stop() {
        if (conn) XCloseDisplay(conn);
        conn = NULL;
        if (pid > 0) {
            // A server that has not ended 10 s after being asked is killed, and the test says so:
            // seen once under a full machine, a teardown that waited for it until ctest's limit.
            kill(pid, SIGTERM);
            auto t0 = std::chrono::steady_clock::now();
            while (waitpid(pid, NULL, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(10)) {
                    std::fprintf(stderr, "the test display did not end on SIGTERM: killed\n");
                    kill(pid, SIGKILL);
                    waitpid(pid, NULL, 0);
                    break;
                }
                usleep(10000);
            }
        }
        pid = -1;
        if (!xorgDir.empty()) std::system(("rm -rf '" + xorgDir + "'").c_str());
        xorgDir.clear();
    }
    pid_t pid = -1;
    Display *conn = NULL;
    std::string xorgDir;
};

Xvfb *const xvfb = static_cast<Xvfb *>(::testing::AddGlobalTestEnvironment(new Xvfb));

Display *xdisplay() {
    return xvfb->connection();
}

// The first window at or below w, depth first, that is what the test looks for; 0 if none.
unsigned long findWindow(Window w, const std::function<bool(Window)> &is) {
    if (is(w)) return w;
    Window root, parent, *kids = NULL;
    unsigned int nk = 0;
    if (!XQueryTree(xdisplay(), w, &root, &parent, &kids, &nk)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < nk && !found; i++) found = findWindow(kids[i], is);
    if (kids) XFree(kids);
    return found;
}

unsigned long findWindowNamed(Window w, const char *name) {
    return findWindow(w, [name](Window x) {
        char *n = NULL;
        bool match = XFetchName(xdisplay(), x, &n) && n && std::strcmp(n, name) == 0;
        if (n) XFree(n);
        return match;
    });
}

// The window at or below w that names in _NET_WM_PID a process of the group pid leads (the game,
// or what its command started: Wine's loader), any process for -1; or 0.
unsigned long findWindowOf(Window w, pid_t pid) {
    Atom netWmPid = XInternAtom(xdisplay(), "_NET_WM_PID", False);
    return findWindow(w, [netWmPid, pid](Window x) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *v = NULL;
        bool match = XGetWindowProperty(xdisplay(), x, netWmPid, 0, 1, False, XA_CARDINAL, &type,
                                        &format, &n, &after, &v) == Success &&
                     v && n == 1 && (pid == -1 || getpgid((pid_t) * (const long *)v) == pid);
        if (v) XFree(v);
        return match;
    });
}

// A client message to the root window, as EWMH has pagers and taskbars ask the window manager.
void askWindowManager(Window w, const char *message, long l0, long l1 = 0, long l2 = 0) {
    Display *d = xdisplay();
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, message, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XFlush(d);
}

int run(const std::vector<std::string> &argv) {
    pid_t p = fork();
    if (p == 0) {
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(NULL);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(p, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<unsigned char> slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)),
                                      std::istreambuf_iterator<char>());
}

} // namespace

std::string xorgUnavailable(int w, int h) {
    xvfb->ensureSize(w, h, true);
    return xvfb->onXorg ? "" : xvfb->xorgFailure;
}

void useDisplay(int w, int h) {
    xvfb->ensureSize(w, h);
}

const std::string &testDisplay() {
    return xvfb->display;
}
const char *gameBinary() {
    // Another build of the game may stand in, to measure an older one by the same tests.
    const char *other = getenv("PANACELLA_GAME");
    return other && *other ? other : PANACELLA_BIN;
}
int runWithDisplay(const std::vector<std::string> &argv) {
    return run(argv);
}

// ---- Shot ------------------------------------------------------------------------------------

int Shot::count(int s, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += at(x, y) == s;
    return n;
}

bool Shot::onlyShades() const {
    for (int v : px)
        if (v < 1 || v > 4) return false;
    return !px.empty();
}

bool Shot::uniform() const {
    for (int v : px)
        if (v != px[0]) return false;
    return !px.empty();
}

Shot Shot::reduced(int x0, int y0, int scale) const {
    Shot r;
    if (x0 < 0 || y0 < 0 || x0 + 320 * scale > width || y0 + 240 * scale > height) return r;
    r.width = 320;
    r.height = 240;
    r.px.resize(320 * 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            int v = at(x0 + x * scale, y0 + y * scale);
            for (int dy = 0; dy < scale && v != -1; dy++)
                for (int dx = 0; dx < scale; dx++)
                    if (at(x0 + x * scale + dx, y0 + y * scale + dy) != v) v = -1;
            r.px[(size_t)y * 320 + x] = v;
        }
    return r;
}

namespace {

void put32(std::vector<unsigned char> &v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back((unsigned char)(x >> s));
}

void pngChunk(std::vector<unsigned char> &out, const char *type,
              const std::vector<unsigned char> &data) {
    put32(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

} // namespace

// A 4-bit palette PNG: index 0 is red for "no shade", 1..4 the shades. Four colours and long
// runs deflate to a few kilobytes where plain RGB would take most of a megabyte.
bool Shot::savePng(const std::string &path, int scale) const {
    const int w = width * scale, h = height * scale;
    std::vector<unsigned char> raw; // each row: filter byte 0, then two pixels a byte
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x += 2) {
            auto index = [&](int xx) {
                int v = xx < w ? at(xx / scale, y / scale) : 0;
                return v >= 1 && v <= 4 ? v : 0;
            };
            raw.push_back((unsigned char)(index(x) << 4 | index(x + 1)));
        }
    }
    uLongf zlen = compressBound((uLong)raw.size());
    std::vector<unsigned char> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), (uLong)raw.size(), 9) != Z_OK) return false;
    z.resize(zlen);

    std::vector<unsigned char> png = {137, 80, 78, 71, 13, 10, 26, 10}, ihdr, plte = {255, 0, 0};
    put32(ihdr, (uint32_t)w);
    put32(ihdr, (uint32_t)h);
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0}); // 4 bits a pixel, palette
    for (int s = 1; s <= 4; s++)
        for (int c = 0; c < 3; c++) plte.push_back((unsigned char)shadeRGB[s][c]);
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "PLTE", plte);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)png.data(), (std::streamsize)png.size());
    return f.good();
}

// ---- Game ------------------------------------------------------------------------------------

Game::Game(const Files &files) : Game(files, Start()) {}

Game::Game(const Files &files, const Start &start) {
    xvfb->ensureSize(start.screenWidth, start.screenHeight, start.xorg);
    char tmpl[] = "/tmp/panacella-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    std::string root = tmpl;
    dir = root + "/work";
    home = root + "/home";
    if (!start.folder.empty()) {
        // Shown to the game through a link, so that the run's own files stay in its root.
        ownFolder = false;
        if (symlink(start.folder.c_str(), dir.c_str()) != 0) throw std::runtime_error("symlink");
    }
    mkdir(dir.c_str(), 0755);
    mkdir(home.c_str(), 0755);
    // The game's mixer hands ALSA unsigned samples (silence is 0x8000); the plug converts them,
    // so that sound.raw holds signed ones, silence 0, whatever format the game asks for.
    std::ofstream(home + "/.asoundrc")
        << "pcm.!default { type plug slave { format S16_LE pcm { type file slave.pcm \"null\" "
           "file \""
        << root << "/sound.raw\" format \"raw\" } } }\n";
    for (const auto &f : files) {
        std::ofstream o(dir + "/" + f.first, std::ios::binary);
        o.write((const char *)f.second.data(), (std::streamsize)f.second.size());
    }
    const std::vector<std::string> command = start.command.empty() ? gameCommand() : start.command;
    pid = fork();
    if (pid == 0) {
        // A group of its own, so that whatever the game's command starts is ended with it.
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("HOME", home.c_str(), 1);
        setenv("DISPLAY", testDisplay().c_str(), 1);
        // A desktop's scale, where the tests run on one, is no test's unless it asks for it.
        unsetenv("GDK_SCALE");
        unsetenv("QT_SCALE_FACTOR");
        for (const std::string &e : start.env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        int out = open((root + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char *> args;
        for (const std::string &a : command) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(NULL);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid); // as the child does: whichever comes first
}

Game::~Game() {
    if (running()) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    afterGame();
    std::string root = dir.substr(0, dir.size() - 5);
    if (!getenv("KEEP_E2E")) run({"rm", "-rf", root}); // a folder given is only linked there
}

bool Game::running() {
    if (exited || pid <= 0) return false;
    if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
    return !exited;
}

bool Game::waitForWindow(double seconds) {
    if (seconds <= 0) seconds = startDeadline();
    auto t0 = Clock::now();
    while (since(t0) < seconds && running()) {
        // This game's own window when it names its process; the one of that name otherwise.
        window = findWindowOf(DefaultRootWindow(xdisplay()), pid);
        // A process of many windows (Wine's makes some of its own): the one named for the game.
        if (window && !findWindowNamed(window, "Panacella")) {
            Window named = findWindowNamed(DefaultRootWindow(xdisplay()), "Panacella");
            window = named && findWindowOf(named, pid) == named ? named : 0;
        }
        if (!window) {
            // A game that names no process (an older build): the window of its name, if that
            // names no other process either.
            window = findWindowNamed(DefaultRootWindow(xdisplay()), "Panacella");
            if (window && findWindowOf(window, -1)) window = 0;
        }
        if (window) {
            XWindowAttributes a;
            if (XGetWindowAttributes(xdisplay(), window, &a) && a.map_state == IsViewable) {
                // No --sync: with the pointer already there (the last game's window stood in the
                // same place) xdotool waits about 15 s for a move that never comes.
                run({"xdotool", "mousemove", "320", "240"});
                run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
                return true;
            }
        }
        sleepMs(50);
    }
    return false;
}

namespace {

// Every pixel of a window's image as the shade it shows, 0 for none.
Shot grab(Window w, int width, int height) {
    Shot s;
    XImage *img = XGetImage(xdisplay(), w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return s;
    s.width = width;
    s.height = height;
    s.px.resize((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            s.px[(size_t)y * width + x] =
                shadeOf((int)((p & img->red_mask) >> 16), (int)((p & img->green_mask) >> 8),
                        (int)(p & img->blue_mask));
        }
    XDestroyImage(img);
    return s;
}

// The window's picture, one value per buffer pixel (-1 where a 2x2 block is split). A window of
// any other size is not the game's picture yet, and the screen predicates would read past its end.
Shot captureWindow(Window window) {
    if (!window) return Shot();
    XWindowAttributes a;
    if (!XGetWindowAttributes(xdisplay(), window, &a) || a.width != 640 || a.height != 480)
        return Shot();
    return grab(window, a.width, a.height).reduced(0, 0, 2);
}

} // namespace

// The game sends a frame to the window in pieces, and a capture between two of them shows a row
// of blocks half old and half new: such a capture is taken again, a few times. A picture whose
// blocks stay split is returned as it is.
Shot Game::shot() {
    Shot s = captureWindow(window);
    for (int tries = 1; tries < 5 && std::count(s.px.begin(), s.px.end(), -1) > 0; tries++)
        s = captureWindow(window);
    return s;
}

std::vector<uint32_t> Game::pixels() {
    std::vector<uint32_t> px;
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(xdisplay(), window, &a) || a.width != 640 ||
        a.height != 480)
        return px;
    XImage *img = XGetImage(xdisplay(), window, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (!img) return px;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            unsigned long p = XGetPixel(img, x, y);
            px.push_back((uint32_t)(p & (img->red_mask | img->green_mask | img->blue_mask)));
        }
    XDestroyImage(img);
    return px;
}

Shot pictureOf(const std::vector<uint32_t> &pixels) {
    if (pixels.size() != 640 * 480) return Shot();
    Shot s;
    s.width = 640;
    s.height = 480;
    for (uint32_t p : pixels) s.px.push_back(shadeOf(p >> 16 & 255, p >> 8 & 255, p & 255));
    return s.reduced(0, 0, 2);
}

Shot Game::windowShot() {
    XWindowAttributes a;
    if (!window || !XGetWindowAttributes(xdisplay(), window, &a)) return Shot();
    return grab(window, a.width, a.height);
}

bool Game::waitForWindowShot(const std::function<bool(const Shot &)> &pred, double seconds) {
    return poll([this] { return windowShot(); }, pred, seconds);
}

std::vector<int16_t> Game::sound(size_t from) const {
    std::vector<unsigned char> raw = slurp(dir.substr(0, dir.size() - 5) + "/sound.raw");
    std::vector<int16_t> out;
    for (size_t i = from & ~(size_t)1; i + 1 < raw.size(); i += 2)
        out.push_back((int16_t)(raw[i] | raw[i + 1] << 8));
    return out;
}

void keycodeEvent(int kc, bool down) {
    XTestFakeKeyEvent(xdisplay(), (unsigned)kc, down, CurrentTime);
    XFlush(xdisplay());
}

Shot Game::screenShot() {
    // The screen's size now: on Xorg a test may have changed it.
    Window root;
    int x, y;
    unsigned int w = 0, h = 0, border, depth;
    if (!XGetGeometry(xdisplay(), DefaultRootWindow(xdisplay()), &root, &x, &y, &w, &h, &border,
                      &depth))
        return Shot();
    return grab(DefaultRootWindow(xdisplay()), (int)w, (int)h);
}

bool Game::waitFor(const std::function<bool(const Shot &)> &pred, double seconds) {
    return poll([this] { return shot(); }, pred, seconds);
}

bool Game::waitForScreen(const std::function<bool(const Shot &)> &pred, double seconds) {
    return poll([this] { return screenShot(); }, pred, seconds);
}

bool Game::poll(const std::function<Shot()> &take, const std::function<bool(const Shot &)> &pred,
                double seconds) {
    auto t0 = Clock::now();
    while (since(t0) < seconds && running()) {
        last = take();
        if (!last.px.empty() && pred(last)) return true;
        sleepMs(30);
    }
    return false;
}

std::string Game::shownWindows() {
    Display *d = xdisplay();
    Window root, parent, *kids = NULL;
    unsigned int nk = 0;
    std::string out;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &nk)) return out;
    for (unsigned int i = 0; i < nk; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
        char *n = NULL;
        std::string name = XFetchName(d, kids[i], &n) && n ? n : "untitled";
        if (n) XFree(n);
        out += (out.empty() ? "" : ", ") + name + " " + std::to_string(a.width) + "x" +
               std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y);
    }
    if (kids) XFree(kids);
    return out;
}

void Game::key(const std::string &name) {
    keyDown(name);
    sleepMs(60); // a quick tap, shorter than the first auto-repeat
    keyUp(name);
}

void Game::keyDown(const std::string &name) {
    run({"xdotool", "keydown", name});
}
void Game::keyUp(const std::string &name) {
    run({"xdotool", "keyup", name});
}

void activateWindow(unsigned long w) {
    askWindowManager(w, "_NET_ACTIVE_WINDOW", 2, CurrentTime); // 2: from a pager, obeyed
}

void Game::activate() {
    activateWindow(window);
}

void Game::closeByWindowManager() {
    askWindowManager(window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

void requestWindowState(unsigned long w, bool add, const char *state, const char *other) {
    Display *d = xdisplay();
    askWindowManager(w, "_NET_WM_STATE", add ? 1 : 0, (long)XInternAtom(d, state, False),
                     other ? (long)XInternAtom(d, other, False) : 0);
}

WindowManager::WindowManager(int screenWidth, int screenHeight, bool tiling)
    : WindowManager(tiling ? I3 : OPENBOX, screenWidth, screenHeight) {}

WindowManager::WindowManager(Kind kind, int screenWidth, int screenHeight) {
    bool tiling = kind == I3;
    xvfb->ensureSize(screenWidth, screenHeight);
    char tmpl[] = "/tmp/panacella-wm-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    home = tmpl;
    // i3 floats a window whose size is fixed, as the game's is: told here to tile it all the same.
    std::string i3conf = home + "/i3.conf";
    if (tiling)
        std::ofstream(i3conf)
            << "# i3 config file (v4)\ndefault_border pixel 0\ndefault_floating_border pixel 0\n"
               "for_window [class=\".*\"] floating disable\n"
               // Its fullscreen keeps the focus on its workspace: another program is on the
               // next one.
               "for_window [title=\"another program\"] move to workspace 2\n"
               "bindsym Mod1+F4 kill\nbindsym Mod1+Tab workspace next\n";
    pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("DISPLAY", testDisplay().c_str(), 1);
        setpgid(0, 0);                  // a group of its own: what it starts ends with it
        setenv("NO_AT_BRIDGE", "1", 1); // no accessibility bus of xfwm4's toolkit's
        if (kind == I3)
            execlp("i3", "i3", "-c", i3conf.c_str(), (char *)NULL);
        else if (kind == ICEWM)
            execlp("icewm", "icewm", (char *)NULL);
        else if (kind == XFWM4)
            execlp("dbus-run-session", "dbus-run-session", "--", "xfwm4", "--compositor=off",
                   "--sm-client-disable", "--replace", (char *)NULL);
        else
            execlp("openbox", "openbox", "--sm-disable", (char *)NULL);
        _exit(127);
    }
    setpgid(pid, pid); // as the child does: whichever comes first
    // It names itself on the root window early, before it has loaded its theme and fonts and
    // manages any window; a game started in between waits on its window being shown. So it counts
    // as started once it has taken a window of the harness's own into a frame of its own.
    Display *d = xdisplay();
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(d, probe);
    XFlush(d);
    auto t0 = Clock::now();
    bool framed = false;
    while (!framed && since(t0) < 120) {
        Window root, parent, *kids = NULL;
        unsigned int nk = 0;
        framed = XQueryTree(d, probe, &root, &parent, &kids, &nk) && parent != root;
        if (kids) XFree(kids);
        if (framed || waitpid(pid, NULL, WNOHANG) == pid) break;
        sleepMs(50);
    }
    XDestroyWindow(d, probe);
    XFlush(d);
    if (framed) return;
    ADD_FAILURE() << "the window manager did not start";
    pid = -1;
}

WindowManager::~WindowManager() {
    if (pid > 0) {
        kill(-pid, SIGTERM);
        waitpid(pid, NULL, 0);
        // What it started (xfwm4 behind its D-Bus session) may take a moment longer, and would
        // keep the next window manager from managing the screen.
        auto t0 = Clock::now();
        while (kill(-pid, 0) == 0 && since(t0) < 10) sleepMs(20);
        kill(-pid, SIGKILL);
        // Its windows go with it; the next window manager must not find its name left.
        Display *d = xdisplay();
        XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
        XFlush(d);
    }
    if (!home.empty()) run({"rm", "-rf", home});
}

BusyNeighbours::BusyNeighbours() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); i++) {
        pid_t p = fork();
        if (p == 0) {
            volatile unsigned long spins = 0;
            for (;;) spins = spins + 1;
        }
        if (p > 0) pids.push_back(p);
    }
}

BusyNeighbours::~BusyNeighbours() {
    for (pid_t p : pids) {
        kill(p, SIGKILL);
        waitpid(p, NULL, 0);
    }
}

void Game::close() {
    Display *d = xdisplay();
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
}

int Game::waitExit(double seconds) {
    auto t0 = Clock::now();
    while (since(t0) < seconds) {
        if (!running()) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        sleepMs(50);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    exited = true;
    return -1;
}

std::vector<unsigned char> Game::file(const std::string &name) const {
    return slurp(dir + "/" + name);
}

bool Game::hasFile(const std::string &name) const {
    return access((dir + "/" + name).c_str(), F_OK) == 0;
}

std::vector<std::string> Game::temporaries() const {
    std::vector<std::string> found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) found.push_back(n);
        }
        closedir(d);
    }
    return found;
}

bool Game::waitForFile(const std::string &name,
                       const std::function<bool(const std::vector<unsigned char> &)> &pred,
                       double seconds) {
    auto t0 = Clock::now();
    while (since(t0) < seconds) {
        if (hasFile(name) && pred(file(name))) return true;
        sleepMs(50);
    }
    return false;
}

size_t Game::soundBytes() const {
    struct stat st;
    std::string path = dir.substr(0, dir.size() - 5) + "/sound.raw";
    return stat(path.c_str(), &st) == 0 ? (size_t)st.st_size : 0;
}

int Game::soundPeak(size_t from, size_t to) const {
    std::vector<unsigned char> raw = slurp(dir.substr(0, dir.size() - 5) + "/sound.raw");
    int peak = 0;
    for (size_t i = from & ~(size_t)1; i + 1 < raw.size() && i + 1 < to; i += 2) {
        int v = (int16_t)(raw[i] | raw[i + 1] << 8);
        if (std::abs(v) > peak) peak = std::abs(v);
    }
    return peak;
}

std::string Game::output() const {
    std::vector<unsigned char> o = slurp(dir.substr(0, dir.size() - 5) + "/output.txt");
    return std::string(o.begin(), o.end());
}

Connection::Connection() : d(XOpenDisplay(testDisplay().c_str())) {}

Connection::~Connection() {
    if (d) XCloseDisplay(d);
}

bool focusedIn(Display *d, unsigned long w) {
    Window f;
    int revert;
    XGetInputFocus(d, &f, &revert);
    while (f != None && f != PointerRoot) {
        if (f == w) return true;
        Window root, parent, *kids = NULL;
        unsigned int n = 0;
        if (!XQueryTree(d, f, &root, &parent, &kids, &n)) return false;
        if (kids) XFree(kids);
        if (parent == root) return false;
        f = parent;
    }
    return false;
}

bool windowClass(Display *d, unsigned long w, std::string *name, std::string *cls) {
    XClassHint hint;
    if (!XGetClassHint(d, w, &hint)) return false;
    *name = hint.res_name ? hint.res_name : "";
    *cls = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}
