// Measures how soon a key shows: from an XTest key press to the first changed pixel where the
// answer is drawn, for the game (Up and Down on its title menu, the cursor moving) and, as the
// yardstick in the same run, a trivial Xlib window that repaints itself on every press. Each runs
// on its own Xvfb; their presses alternate, so both feel the same load.
//
//   build/latency <panacella binary> [presses]     50 presses each by default
//   build/latency --window                         the trivial window itself (started by the above)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::microseconds((long)(ms * 1000)));
}

// The trivial window: 640x480, one colour, the other colour after each press, sent at once.
int trivialWindow() {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, 0, 0xebdb9e);
    XStoreName(d, w, "Trivial window");
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, NULL);
    unsigned long colours[2] = {0xebdb9e, 0x383828};
    int now = 0;
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == KeyPress) now = !now;
        if (ev.type == KeyPress || ev.type == Expose) {
            XSetForeground(d, gc, colours[now]);
            XFillRectangle(d, w, gc, 0, 0, 640, 480);
            XFlush(d);
        }
    }
}

// One program under measure: its display, window, and the part of the window watched.
struct Subject {
    const char *name = "";
    Xserver x;
    pid_t pid = -1;
    Display *d = NULL;
    Window w = 0;
    int rx = 0, ry = 0, rw = 0, rh = 0; // the region where a press shows
    std::vector<double> ms;
    int lost = 0; // presses that showed nothing within a second
};

std::vector<unsigned long> region(Subject &s) {
    std::vector<unsigned long> px;
    XImage *img = XGetImage(s.d, s.w, s.rx, s.ry, s.rw, s.rh, AllPlanes, ZPixmap);
    if (!img) return px;
    for (int y = 0; y < s.rh; y++)
        for (int x = 0; x < s.rw; x++) px.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

bool open(Subject &s, const char *title) {
    s.d = XOpenDisplay(s.x.display.c_str());
    return s.d && (s.w = shownWindow(s.d, title, 30)) != 0;
}

void tap(Subject &s, KeySym sym, bool down) {
    XTestFakeKeyEvent(s.d, XKeysymToKeycode(s.d, sym), down, CurrentTime);
    XFlush(s.d);
}

// The region stands still for the given seconds; false if it did not within the deadline.
bool settles(Subject &s, double still, double deadline) {
    auto t0 = Clock::now(), same = Clock::now();
    std::vector<unsigned long> last = region(s);
    while (since(t0) < deadline) {
        sleepMs(20);
        std::vector<unsigned long> now = region(s);
        if (now != last) {
            last = now;
            same = Clock::now();
        } else if (since(same) >= still) {
            return true;
        }
    }
    return false;
}

// One press: the time from sending it to the first change of the region, watched every 0.2 ms.
void measurePress(Subject &s, KeySym sym) {
    std::vector<unsigned long> before = region(s);
    auto t0 = Clock::now();
    tap(s, sym, true);
    bool changed = false;
    while (since(t0) < 1) {
        if (region(s) != before) {
            changed = true;
            break;
        }
        sleepMs(0.2);
    }
    double ms = since(t0) * 1000;
    sleepMs(30);
    tap(s, sym, false);
    if (changed)
        s.ms.push_back(ms);
    else
        s.lost++;
}

double at(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(q * (double)v.size()))];
}

std::string loadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--window") == 0) return trivialWindow();
    if (argc < 2) {
        std::fprintf(stderr, "usage: latency <panacella> [presses]\n");
        return 2;
    }
    char game[4096], self[4096];
    if (!realpath(argv[1], game) || !realpath("/proc/self/exe", self)) {
        std::fprintf(stderr, "latency: no such binary\n");
        return 2;
    }
    int presses = argc > 2 ? std::atoi(argv[2]) : 50;
    char tmpl[] = "/tmp/panacella-latency-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string root = tmpl;
    std::ofstream(root + "/.asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n";
    // Every achievement already earned: no notice comes to move the picture by itself.
    std::ofstream(root + "/ache.dat", std::ios::binary) << std::string(30, '\xff');

    // The menu's cursor column over its first three rows (picture x 82..97, y 112..157), doubled
    // in the window; the trivial window's change shows there too.
    Subject game_, window;
    game_.name = "game";
    window.name = "trivial window";
    for (Subject *s : {&game_, &window}) {
        s->x = startXvfb();
        s->rx = 164;
        s->ry = 224;
        s->rw = 32;
        s->rh = 92;
    }
    game_.pid = launch({game}, root, game_.x, root);
    window.pid = launch({self, "--window"}, root, window.x, root);
    bool ready = open(game_, "Panacella") && open(window, "Trivial window");
    if (ready) {
        // Escape skips the title sequence; the menu is there once its fade-in has ended.
        tap(game_, XK_Escape, true);
        tap(game_, XK_Escape, false);
        ready = settles(game_, 1.5, 30) && settles(window, 0.5, 10);
    }
    if (!ready) {
        std::fprintf(stderr, "latency: the game's menu or the trivial window did not show\n");
    } else {
        std::printf("load average before: %s\n", loadAverage().c_str());
        // Down, Down, Up, Up: the cursor over the first three rows and back, whatever the ends
        // do. Presses come at random gaps, so that they fall anywhere within a tick.
        const KeySym cycle[4] = {XK_Down, XK_Down, XK_Up, XK_Up};
        std::mt19937 rng(27);
        std::uniform_real_distribution<double> gap(80, 160);
        for (int i = 0; i < presses; i++) {
            measurePress(game_, cycle[i % 4]);
            sleepMs(gap(rng));
            measurePress(window, XK_space);
            sleepMs(gap(rng));
        }
        std::printf("load average after: %s\n", loadAverage().c_str());
        std::printf("| Program | Presses | Median | p90 | Worst | Shown nothing within 1 s |\n");
        std::printf("|---|---|---|---|---|---|\n");
        for (Subject *s : {&game_, &window}) {
            if (s->ms.empty()) {
                std::printf("| %s | %d | - | - | - | %d |\n", s->name, presses, s->lost);
                continue;
            }
            std::printf("| %s | %d | %.1f ms | %.1f ms | %.1f ms | %d |\n", s->name, presses,
                        at(s->ms, 0.5), at(s->ms, 0.9), at(s->ms, 1.0), s->lost);
        }
    }
    for (Subject *s : {&game_, &window}) {
        if (s->d) XCloseDisplay(s->d);
        if (s->pid > 0) kill(s->pid, SIGKILL), waitpid(s->pid, NULL, 0);
        kill(s->x.pid, SIGTERM);
        waitpid(s->x.pid, NULL, 0);
    }
    std::string cmd = "rm -rf '" + root + "'";
    return ready && std::system(cmd.c_str()) == 0 ? 0 : 1;
}
