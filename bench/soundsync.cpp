// Measures sound against the picture as a player hears and sees them, through a private PipeWire
// session whose null sink plays in real time (tests/e2e/soundserver.sh), recorded from its
// monitor with parec: the title's pulse drawn against its drum heard, an effect heard against the
// key that plays it, and whether any stretch of the music is played twice or dropped, idle and
// with five busy processes beside the game on the same two cores.
//
//   build/soundsync <panacella> <soundserver.sh> [seconds of music a run [runs of each]]
//                                                   40 s, three idle and three busy by default
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sched.h>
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
constexpr double RATE = 44100;

double now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}
void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::microseconds((long)(ms * 1000)));
}

// What the null sink played, as parec hands it over: mono samples (left plus right) and, for
// every read, how many samples had come and when. A sample is heard no later than its read
// arrives; the earliest arrival against the sample count gives when sample 0 was heard.
struct Recording {
    std::vector<int> x;
    std::vector<std::pair<size_t, double>> reads;
    std::mutex m;
    std::atomic<bool> stop{false};
    pid_t pid = -1;
    std::thread reader;

    void start(const std::string &runtime) {
        int fds[2];
        if (pipe(fds) != 0) std::exit(1);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            execlp("parec", "parec", "-d", "nullsink.monitor", "--format=s16le", "--rate=44100",
                   "--channels=2", "--latency-msec=5", (char *)NULL);
            _exit(127);
        }
        close(fds[1]);
        int fd = fds[0];
        reader = std::thread([this, fd] {
            std::vector<unsigned char> buf(4096);
            std::vector<unsigned char> carry;
            for (;;) {
                ssize_t n = read(fd, buf.data(), buf.size());
                double t = now();
                if (n <= 0) break;
                carry.insert(carry.end(), buf.begin(), buf.begin() + n);
                std::lock_guard<std::mutex> l(m);
                size_t i = 0;
                for (; i + 3 < carry.size(); i += 4) {
                    int a = (int16_t)(carry[i] | carry[i + 1] << 8);
                    int b = (int16_t)(carry[i + 2] | carry[i + 3] << 8);
                    x.push_back(a + b);
                }
                carry.erase(carry.begin(), carry.begin() + (long)i);
                reads.push_back({x.size(), t});
            }
            close(fd);
        });
    }
    void end() {
        if (pid > 0) kill(pid, SIGTERM), waitpid(pid, NULL, 0);
        if (reader.joinable()) reader.join();
        pid = -1;
    }
    // When sample 0 was heard, on the steady clock.
    double zero() {
        std::lock_guard<std::mutex> l(m);
        double z = 1e300;
        for (auto &r : reads) z = std::min(z, r.second - (double)r.first / RATE);
        return z;
    }
    size_t size() {
        std::lock_guard<std::mutex> l(m);
        return x.size();
    }
};

// The first sample of sound after silence, from sample from; -1 if none.
long onset(Recording &r, size_t from, int level = 600) {
    std::lock_guard<std::mutex> l(r.m);
    for (size_t i = from; i < r.x.size(); i++)
        if (std::abs(r.x[i]) > level) return (long)i;
    return -1;
}

// The effect the A key plays on the title menus, as the game makes it (8-bit, 2500 samples).
std::vector<double> plinkTemplate() {
    std::vector<double> t(2500);
    for (int i = 0; i < 2500; i++) t[i] = std::sin(i / 5.0) * ((2500 - i) / 2500.0);
    return t;
}

// Where in [from, to) the recording best matches the template (normalised correlation).
long bestMatch(Recording &r, const std::vector<double> &t, size_t from, size_t to, double *score) {
    std::lock_guard<std::mutex> l(r.m);
    double tn = 0;
    for (double v : t) tn += v * v;
    long best = -1;
    double bs = 0;
    for (size_t s = from; s < to && s + t.size() < r.x.size(); s++) {
        double dot = 0, xn = 0;
        for (size_t i = 0; i < t.size(); i++) {
            double v = r.x[s + i];
            dot += v * t[i];
            xn += v * v;
        }
        double c = xn > 0 ? dot / std::sqrt(xn * tn) : 0;
        if (c > bs) bs = c, best = (long)s;
    }
    *score = bs;
    return best;
}

// Stretches played twice: the music stream is a loop of two blocks that the game refills, and a
// block it refilled too late plays again what it held a loop earlier. With the loop's length L
// (1024 samples now, 2048 before), that is half a loop matching, nearly sample for sample (the
// server resamples it), the stretch L before it; counted once per loop. And gaps of silence inside
// the music (an output that ran dry). Counted from sample from on. Of a recording with a 2048
// sample stretch put in twice by hand, the repeat is found; of the same without it, nothing.
struct Faults {
    int repeated = 0, silent = 0;
};
Faults faults(Recording &r, size_t from) {
    std::lock_guard<std::mutex> l(r.m);
    Faults f;
    const std::vector<int> &x = r.x;
    for (size_t L : {1024, 2048}) {
        size_t W = L / 2;
        std::vector<double> xy(x.size() + 1), xx(x.size() + 1), yy(x.size() + 1);
        for (size_t i = 0; i < x.size(); i++) {
            double u = x[i], v = i >= L ? x[i - L] : 0;
            xy[i + 1] = xy[i] + u * v;
            xx[i + 1] = xx[i] + u * u;
            yy[i + 1] = yy[i] + v * v;
        }
        size_t last = 0;
        for (size_t i = from + L + W; i <= x.size(); i++) {
            double d = xy[i] - xy[i - W], e1 = xx[i] - xx[i - W], e2 = yy[i] - yy[i - W];
            if (e1 > W * 250000.0 && e2 > 0 && d / std::sqrt(e1 * e2) > 0.995 && i - last > L) {
                f.repeated++;
                last = i;
            }
        }
    }
    // A stretch of 2 ms in exact silence between two loud ones: the music never rests so briefly.
    std::vector<int> peak;
    for (size_t i = from; i + 88 <= x.size(); i += 88) {
        int p = 0;
        for (size_t k = i; k < i + 88; k++) p = std::max(p, std::abs(x[k]));
        peak.push_back(p);
    }
    for (size_t i = 1; i + 1 < peak.size(); i++)
        if (peak[i] < 50 && peak[i - 1] > 2000 && peak[i + 1] > 2000) f.silent++;
    return f;
}

struct Window_ {
    Display *d = NULL;
    Window w = 0;
};

bool openWindow(Window_ &g, const Xserver &x) {
    g.d = XOpenDisplay(x.display.c_str());
    return g.d && (g.w = shownWindow(g.d, "Panacella", 30)) != 0;
}

// The band of the window the pulse enters (picture x 255..285), every row.
std::vector<unsigned long> band(Window_ &g) {
    std::vector<unsigned long> px;
    XImage *img = XGetImage(g.d, g.w, 510, 0, 60, 480, AllPlanes, ZPixmap);
    if (!img) return px;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 60; x++) px.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
}

void key(Window_ &g, KeySym k, bool down) {
    XTestFakeKeyEvent(g.d, XKeysymToKeycode(g.d, k), down, CurrentTime);
    XFlush(g.d);
}

double at(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(q * (double)v.size()))];
}

void row(const char *what, const std::vector<double> &v, int lost) {
    std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %d |\n", what, v.size(),
                at(v, 0), at(v, 0.5), at(v, 0.9), at(v, 1), lost);
}

// The title module's heartbeats, in seconds from its first row: a two-row pickup (125 ms), then
// patterns of 4 s, two beats each (0.5 s and 2.5 s in) but the second pattern's one, looping
// after the eighth back to the first.
std::vector<double> beats(double upto) {
    std::vector<double> b;
    for (double loop = 0; 0.125 + loop < upto; loop += 32)
        for (int p = 0; p < 8; p++) {
            b.push_back(0.125 + loop + p * 4 + 0.5);
            if (p != 1) b.push_back(0.125 + loop + p * 4 + 2.5);
        }
    return b;
}

struct Run {
    std::vector<double> pulse, keys; // ms: pulse drawn minus drum heard; effect heard after key
    int pulsesLost = 0, keysLost = 0;
    Faults f;
    double seconds = 0;
};

// One run of the game: its music recorded from the start, the pulses watched on the title
// sequence and menu, then presses of A on the menu. busy: five spinning processes beside it, all
// on two cores.
Run runOnce(const std::string &game, const std::string &script, double seconds, bool busy) {
    Run out;
    char tmpl[] = "/tmp/panacella-soundsync-XXXXXX";
    if (!mkdtemp(tmpl)) std::exit(1);
    std::string root = tmpl, runtime = root + "/run";
    mkdir(runtime.c_str(), 0700);
    if (std::system((script + " start " + runtime).c_str()) != 0) {
        std::fprintf(stderr, "soundsync: the sound server did not start\n");
        std::exit(1);
    }
    std::ofstream(root + "/.asoundrc") << "pcm.!default { type pulse }\n"
                                          "ctl.!default { type pulse }\n";
    std::ofstream(root + "/ache.dat", std::ios::binary) << std::string(30, '\xff');
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    std::vector<pid_t> spinners;
    if (busy)
        for (int i = 0; i < 5; i++) {
            pid_t p = fork();
            if (p == 0) {
                sched_setaffinity(0, sizeof two, &two);
                for (volatile unsigned long n = 0;; n++) {
                }
            }
            spinners.push_back(p);
        }
    Xserver x = startXvfb();
    Recording rec;
    rec.start(runtime);
    sleepMs(300);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    pid_t pid = launch({game}, root, x, root);
    if (busy) sched_setaffinity(pid, sizeof two, &two);
    Window_ g;
    if (!openWindow(g, x)) {
        std::fprintf(stderr, "soundsync: no window\n");
        std::exit(1);
    }
    // The music's first note, then pulses watched for the run's length.
    double t0 = now();
    long first = -1;
    while (first < 0 && now() - t0 < 30) {
        sleepMs(5);
        first = onset(rec, 0);
    }
    if (first < 0) {
        std::fprintf(stderr, "soundsync: no music heard\n");
        std::exit(1);
    }
    double musicStart = rec.zero() + first / RATE;
    // On the menu (Escape skips the sequence; the logo stops moving), pulses watched from then.
    key(g, XK_Escape, true);
    sleepMs(50);
    key(g, XK_Escape, false);
    sleepMs(1500);
    std::vector<double> drawn;
    std::vector<unsigned long> last = band(g);
    double still = now();
    while (now() - musicStart < seconds) {
        std::vector<unsigned long> b = band(g);
        double t = now();
        if (b != last) {
            if (t - still > 1.0) drawn.push_back(t);
            still = t;
            last = b;
        }
        sleepMs(0.5);
    }
    std::vector<double> heard = beats(seconds + 1);
    for (double d : drawn) {
        double best = 1e9;
        for (double h : heard) {
            double diff = (d - (musicStart + h)) * 1000;
            if (std::fabs(diff) < std::fabs(best)) best = diff;
        }
        if (std::fabs(best) < 500)
            out.pulse.push_back(best);
        else
            out.pulsesLost++;
    }
    out.f = faults(rec, (size_t)first);
    out.seconds = (double)(rec.size() - (size_t)first) / RATE;
    // Then A, at random gaps.
    std::vector<double> tpl = plinkTemplate();
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> gap(250, 500);
    std::vector<double> pressed;
    for (int i = 0; i < 20; i++) {
        pressed.push_back(now());
        key(g, XK_a, true);
        sleepMs(40);
        key(g, XK_a, false);
        sleepMs(gap(rng));
    }
    sleepMs(500);
    double z = rec.zero();
    for (double p : pressed) {
        size_t from = (size_t)std::max(0.0, (p - z) * RATE);
        double score;
        long m = bestMatch(rec, tpl, from, from + (size_t)(0.25 * RATE), &score);
        if (m >= 0 && score > 0.08)
            out.keys.push_back((z + m / RATE - p) * 1000);
        else
            out.keysLost++;
    }
    if (const char *keep = std::getenv("SOUNDSYNC_KEEP")) { // for a closer look
        std::ofstream raw(std::string(keep) + ".raw", std::ios::binary);
        for (int v : rec.x) raw.write((const char *)&v, 4);
        std::ofstream ev(std::string(keep) + ".txt");
        ev.precision(17);
        ev << "zero " << z << "\nfirst " << first << "\nmusicStart " << musicStart << "\n";
        for (double d : drawn) ev << "drawn " << d << "\n";
        for (double p : pressed) ev << "pressed " << p << "\n";
    }
    key(g, XK_Escape, true);
    sleepMs(50);
    key(g, XK_Escape, false);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(g.d);
    rec.end();
    for (pid_t p : spinners) kill(p, SIGKILL), waitpid(p, NULL, 0);
    kill(x.pid, SIGTERM);
    waitpid(x.pid, NULL, 0);
    std::system((script + " end " + runtime).c_str());
    std::system(("rm -rf '" + root + "'").c_str());
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: soundsync <panacella> <soundserver.sh> [seconds [runs]]\n");
        return 2;
    }
    char game[4096], script[4096];
    if (!realpath(argv[1], game) || !realpath(argv[2], script)) {
        std::fprintf(stderr, "soundsync: no such file\n");
        return 2;
    }
    double seconds = argc > 3 ? std::atof(argv[3]) : 40;
    int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    std::printf("| Run | What | Count | Min | Median | p90 | Worst | Lost |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> faultsSeen;
    for (int busy = 0; busy < 2; busy++)
        for (int n = 0; n < runs; n++) {
            Run r = runOnce(game, script, seconds, busy);
            std::string name = std::string(busy ? "busy " : "idle ") + std::to_string(n + 1);
            std::printf("| %s ", name.c_str());
            row("pulse drawn - drum heard", r.pulse, r.pulsesLost);
            std::printf("| %s ", name.c_str());
            row("key to its sound heard", r.keys, r.keysLost);
            char b[160];
            std::snprintf(b, sizeof b,
                          "| %s | %.1f s of music | %d stretches played twice | %d "
                          "silent gaps |",
                          name.c_str(), r.seconds, r.f.repeated, r.f.silent);
            faultsSeen.push_back(b);
            std::fflush(stdout);
        }
    std::printf("\n| Run | Music recorded | Repeated | Gaps |\n|---|---|---|---|\n");
    for (const std::string &s : faultsSeen) std::printf("%s\n", s.c_str());
    return 0;
}
