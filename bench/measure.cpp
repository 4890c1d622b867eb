// Measures, under private Xvfb servers, what the game costs against a bare Allegro loop in the same
// run: time from exec to the first picture in the window, processor time per wall second while
// idle (the game on its title menu, the bare loop beside it, both at once, each on its own
// display), the passes a second of each, and peak memory.
//
//   build/measure <panacella binary> <bareloop binary> [idle seconds]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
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

Xserver xservers[2]; // the game's and the bare loop's, so that neither draws for the other
std::string home;    // a HOME whose ALSA configuration plays into /dev/null

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void stop(pid_t p) {
    kill(p, SIGKILL);
    waitpid(p, NULL, 0);
}

// Seconds from exec until the window shows the background shade somewhere in its middle.
double timeToFirstPicture(const std::string &bin, const char *title, const std::string &dir) {
    Display *d = XOpenDisplay(xservers[0].display.c_str());
    if (!d) return -1;
    auto t0 = Clock::now();
    pid_t p = launch({bin}, dir, xservers[0], home);
    double t = -1;
    while (since(t0) < 20) {
        Window w = findNamed(d, DefaultRootWindow(d), title);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            XImage *img = XGetImage(d, w, 320, 20, 1, 1, AllPlanes, ZPixmap);
            if (img) {
                unsigned long px = XGetPixel(img, 0, 0);
                XDestroyImage(img);
                if (px == 0xEBDB9E) { // (58, 54, 39) widened to 8 bits: the background shade
                    t = since(t0);
                    break;
                }
            }
        }
        usleep(500);
    }
    stop(p);
    XCloseDisplay(d);
    return t;
}

// Voluntary context switches of the main thread: one for each 1 ms rest, so about one a pass
// (a pass that sends its picture may wait on the X server too).
long mainThreadSleeps(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return 0;
}

double cpuSeconds(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < s.size()) {
        size_t e = s.find(' ', pos);
        if (e == std::string::npos) e = s.size();
        fields.push_back(s.substr(pos, e - pos));
        pos = e + 1;
    }
    // Fields from the state on: utime and stime are the 12th and 13th.
    if (fields.size() < 13) return 0;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / sysconf(_SC_CLK_TCK);
}

long peakKiB(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct Idle {
    double cpuPerSecond, sleepsPerSecond;
    long peak;
};

// The game and the bare loop started together, each on its own display, and measured over the
// same stretch of wall time once the game's title sequence is over (it takes about six seconds;
// the menu is idle after that): processor seconds and main-thread sleeps per wall second.
void idleSideBySide(const std::string &game, const std::string &bare, const std::string &dir,
                    double settle, double seconds, Idle *g, Idle *b) {
    pid_t p[2] = {launch({game}, dir, xservers[0], home), launch({bare}, dir, xservers[1], home)};
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    double c0[2], s0[2];
    for (int i = 0; i < 2; i++) c0[i] = cpuSeconds(p[i]), s0[i] = (double)mainThreadSleeps(p[i]);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Idle *out[2] = {g, b};
    for (int i = 0; i < 2; i++) {
        double c = cpuSeconds(p[i]), s = (double)mainThreadSleeps(p[i]), t = since(t0);
        *out[i] = {(c - c0[i]) / t, (s - s0[i]) / t, peakKiB(p[i])};
    }
    for (pid_t q : p) stop(q);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure <panacella> <bareloop> [idle seconds]\n");
        return 2;
    }
    char full[2][4096];
    if (!realpath(argv[1], full[0]) || !realpath(argv[2], full[1])) {
        std::fprintf(stderr, "measure: no such binary\n");
        return 2;
    }
    std::string game = full[0], bare = full[1];
    double seconds = argc > 3 ? std::atof(argv[3]) : 10;
    char tmpl[] = "/tmp/panacella-measure-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string root = tmpl;
    home = root;
    std::ofstream(root + "/.asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n";
    for (Xserver &x : xservers) x = startXvfb();

    std::vector<double> gameStart, bareStart;
    for (int i = 0; i < 7; i++) {
        std::string dir = root + "/start" + std::to_string(i);
        mkdir(dir.c_str(), 0755);
        gameStart.push_back(timeToFirstPicture(game, "Panacella", dir));
        bareStart.push_back(timeToFirstPicture(bare, "Bare loop", dir));
    }
    Idle g, b;
    idleSideBySide(game, bare, root, 8, seconds, &g, &b);

    double gs = median(gameStart), bs = median(bareStart);
    std::printf("| Measure | Game | Bare loop | Ratio | Goal |\n|---|---|---|---|---|\n");
    std::printf(
        "| Start-up to first picture (median of 7) | %.1f ms | %.1f ms | %.2fx | at most 1.2x |\n",
        gs * 1000, bs * 1000, gs / bs);
    std::printf("| Processor time idle, per wall second, side by side | %.3f s | %.3f s | %.2fx | "
                "at most 0.1x |\n",
                g.cpuPerSecond, b.cpuPerSecond, g.cpuPerSecond / b.cpuPerSecond);
    std::printf(
        "| Passes per second idle (main-thread sleeps) | %.0f | %.0f | %.2fx | as before |\n",
        g.sleepsPerSecond, b.sleepsPerSecond, g.sleepsPerSecond / b.sleepsPerSecond);
    std::printf("| Peak memory (VmHWM) | %ld KiB | %ld KiB | %.2fx | at most 1.5x |\n", g.peak,
                b.peak, (double)g.peak / b.peak);
    for (Xserver &x : xservers) {
        kill(x.pid, SIGTERM);
        waitpid(x.pid, NULL, 0);
    }
    std::string cmd = "rm -rf '" + root + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
