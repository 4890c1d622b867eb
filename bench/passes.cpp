// The cost of one main-loop pass on each screen state, against the floor every pass pays: clearing
// the picture and stretching it onto the screen, the 640x480 window or a 1920x1080 fullscreen
// (the picture at 4x, 1280x960). Prints each state's ratio to the floor of the same screen.
//
//   build/bench_passes [--benchmark_repetitions=5] [--benchmark_filter=REGEX]
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/parts.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/thegame.h"
#include "shell/tickclock.h"

namespace {

constexpr int PASSES = 1000;  // timed passes in one run of a state
constexpr double GOAL = 1.25; // the most a pass may cost, in floors

// The screens a pass can stretch its picture onto, as 8-bit memory bitmaps, and where the picture
// stands on each.
struct Target {
    const char *name;
    int w, h, scale, x, y;
    BITMAP *bmp;
};
Target targets[] = {
    {"window 640x480", 640, 480, 2, 0, 0, NULL},
    {"fullscreen 1920x1080 at 4x", 1920, 1080, 4, 320, 60, NULL},
};

// ---- driving the game as a player would --------------------------------------------------------

void tick() {
    timan60 = 1;
    gamePass();
}

void ticks(int n) {
    for (int i = 0; i < n; i++) tick();
}

// Key down for one tick, then up; the screens clear what they act on.
void tap(int k) {
    key[k] = 1;
    tick();
    key[k] = 0;
}

template <class P> bool ticksUntil(P pred, int limit = 10000) {
    for (int t = 0; t < limit; t++) {
        if (pred()) return true;
        tick();
    }
    return pred();
}

bool fadedIn() {
    return acceptinput == 1 && transi == 0;
}

// The pulse comes on the title music's beats; headless there is no music, so the beats are played
// here, each as soon as the last pulse has gone, so that one is always on screen.
void beat() {
    if (fx1i <= 50) alglehliaegil();
}

// A fresh game whose player has earned everything: every menu line is open and no notice comes.
bool freshGame() {
    for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
    clear_keybuf();
    for (Particle &p : partsy) p.life = 0;
    fastheal = fastsuccuss = invertpalette = 0;
    interrupted = 0;
    achecounter = 0;
    bonuslocked = 1;
    if (FILE *f = std::fopen("ache.dat", "wb")) {
        for (int i = 0; i < ACHE_SLOTS; i++) std::fputc(255, f);
        std::fclose(f);
    }
    std::remove("max.dat");
    beginTheGame();
    return ticksUntil(fadedIn) && procGame == procTitlescreen;
}

bool titleSequence() {
    if (!freshGame() || fx2i >= 350) return false;
    beat();
    return true;
}

bool mainPage() {
    if (!titleSequence()) return false;
    tap(KEY_ESC); // skips the sequence
    return fx2i == 350 && menupage == 0;
}

bool modePage() {
    if (!mainPage()) return false;
    tap(KEY_ENTER); // NEW GAME
    return menupage == 1;
}

bool bonusPage() {
    if (!mainPage()) return false;
    tap(KEY_DOWN);
    tap(KEY_ENTER); // BONUS CONTENT
    return menupage == 2;
}

bool triviaPage() {
    if (!bonusPage()) return false;
    tap(KEY_UP);
    tap(KEY_ENTER); // TRIVIA
    return menupage == 3;
}

// From the mode page (on BACK), the chosen mode until its first screen takes input.
bool enterMode(int line, ProcFn mode) {
    for (int i = line; i < 2; i++) tap(KEY_UP);
    tap(KEY_ENTER);
    return ticksUntil([mode] { return procGame == mode && fadedIn(); });
}

// Into HOMEOPATHY past the instructions and the countdown: succussing counts.
bool homeopathyPlaying() {
    if (!enterMode(0, procHomeopathy)) return false;
    tick();
    if (!showinfo) return false;
    tap(KEY_SPACE);
    return ticksUntil([] { return started == 1; });
}

bool succussingWithGlint() {
    if (!modePage() || !homeopathyPlaying()) return false;
    // Succuss whenever a press counts until a glint shows while the vial shakes.
    for (int t = 0; t < 10000; t++) {
        if (started && succusstimer > 0 && partsy[0].life > 0) return true;
        if (started && succusstimer == 0)
            tap(KEY_SPACE);
        else
            tick();
    }
    return false;
}

bool completionShow() {
    if (!bonusPage()) return false;
    for (int i = 0; i < 3; i++) tap(KEY_UP);
    tap(KEY_ENTER); // FAST SUCCUSSION on: one succussion completes the goal
    if (!fastsuccuss) return false;
    for (int i = 0; i < 3; i++) tap(KEY_DOWN);
    tap(KEY_ENTER); // BACK to the main page, on BONUS CONTENT
    tap(KEY_UP);
    tap(KEY_ENTER); // NEW GAME
    if (menupage != 1 || !homeopathyPlaying()) return false;
    tap(KEY_SPACE);
    // The vial shakes first; then the show's sparkles gather, one more each tick.
    return ticksUntil([] { return dilutionending && dilutionendingcnt >= 40; });
}

// Every slot of the pool alive at once: more than play ever shows (a sparkle lives 40 ticks and
// the show spawns one a tick), as a bound on the show's cost.
void fillPool() {
    for (int i = 0; i < PARTICLES; i++) {
        if (partsy[i].life > 1) continue;
        int x = std::rand() % 320, y = std::rand() % 175 + 35;
        setData(i, (float)x, (float)y, 0, 0, 40, 40);
        partsy[i].life = 1 + i % 40; // ages spread over every picture
    }
}

bool completionShowFull() {
    if (!completionShow()) return false;
    fillPool();
    return true;
}

// FAITH HEALING: a minute's chain starts the close-up; escape opens the quit window over it.
bool closeUpQuitWindow() {
    if (!modePage()) return false;
    if (!enterMode(1, procFaithHealing)) return false;
    tick();
    tap(KEY_ENTER); // past the instructions
    key[KEY_SPACE] = 1;
    ticks(60 * 60);
    key[KEY_SPACE] = 0;
    tick(); // the chain ends: a record
    if (zoomer == 0) return false;
    ticksUntil([] { return zoomer <= 230; }); // zoomed in fully
    tap(KEY_ESC);
    return menuOpen && zoomer > 0;
}

bool aftermathRolling() {
    if (!closeUpQuitWindow()) return false;
    tap(KEY_DOWN);
    tap(KEY_ENTER); // YES
    return ticksUntil([] { return procGame == procAftermath && fadedIn(); }) && tc < 180;
}

// ---- keeping a state on screen while it is timed -----------------------------------------------
// Cheap stores before each tick pass that hold a state which would otherwise run out; the picture
// still changes from pass to pass wherever the state itself moves.

void keepTitleSequence() {
    beat();
    if (fx2i >= 340) fx2i = 70; // the logo holds, then rises; the menu never comes
}

void keepSuccussing() {
    if (succusstimer < 2) succusstimer = 120; // shaking, the jitter shrinking as it runs out
    if (partsy[0].life < 2) partsy[0].life = partsy[0].maxlife;
}

void keepShow() {
    if (dilutionendingcnt >= 110) dilutionendingcnt = 0; // sparkles and flashes from the start
}

void keepShowFull() {
    keepShow();
    fillPool();
}

// The close-up stands still behind the quit window; the player moves the cursor every tick.
void keepQuitWindow() {
    key[KEY_UP] = 1;
}

void keepRolling() {
    if (tc >= 170) tc = 70;
}

struct ScreenState {
    const char *name;
    bool (*reach)();
    void (*keep)();
};

const ScreenState states[] = {
    {"title sequence, pulse", titleSequence, keepTitleSequence},
    {"menu: main", mainPage, beat},
    {"menu: mode", modePage, beat},
    {"menu: bonus", bonusPage, beat},
    {"menu: trivia", triviaPage, beat},
    {"HOMEOPATHY succussing, glint", succussingWithGlint, keepSuccussing},
    {"HOMEOPATHY completion show", completionShow, keepShow},
    {"HOMEOPATHY show, pool of 100 full", completionShowFull, keepShowFull},
    {"FAITH HEALING close-up, quit window", closeUpQuitWindow, keepQuitWindow},
    {"AFTERMATH all rows rolling", aftermathRolling, keepRolling},
};

// Two committed achievements in a notice at rest (the counter between 100 and 20).
void keepNotice() {
    if (achecounter < 21) achecounter = 100;
}

void showNotice() {
    for (int n : {0, 6}) achievements[n] = newachievements[n] = 1;
    achecounter = 100;
}

// ---- the benchmarks ----------------------------------------------------------------------------

// The floor: what every pass pays whatever it shows.
void floorStep(const Target *t) {
    clear_to_color(buffa, 4);
    stretch_blit(buffa, t->bmp, 0, 0, 320, 240, t->x, t->y, 320 * t->scale, 240 * t->scale);
}

// Processor time of this thread: others sharing the machine do not count against a pass.
double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

void floorPass(benchmark::State &st, const Target *t) {
    for (auto _ : st) {
        double t0 = threadSeconds();
        floorStep(t);
        benchmark::ClobberMemory();
        st.SetIterationTime(threadSeconds() - t0);
    }
}

// Each timed pass is followed by a timed floor step, so that the ratio compares the two under the
// same load. The floor step changes nothing the pass goes by: a pass decides whether to draw from
// the game's state, draws all of buffa when it does, and compares that with its own copy of what
// it last sent, not with the window.
void statePass(benchmark::State &st, const ScreenState *s, bool notice, bool withTick,
               const Target *target) {
    screen = NULL; // reaching the state needs no window
    if (!s->reach()) {
        st.SkipWithError("the state was not reached");
        return;
    }
    if (notice) showNotice();
    screen = target->bmp;
    tick(); // the screen shows the state once before timing
    double passes = 0, floors = 0;
    for (auto _ : st) {
        if (withTick) {
            s->keep();
            if (notice) keepNotice();
            timan60 = 1;
        }
        double t0 = threadSeconds();
        gamePass();
        benchmark::ClobberMemory();
        double t1 = threadSeconds();
        floorStep(target);
        benchmark::ClobberMemory();
        double t2 = threadSeconds();
        passes += t1 - t0;
        floors += t2 - t1;
        st.SetIterationTime(t1 - t0);
    }
    screen = NULL;
    st.counters["floor_us"] = floors / (double)st.iterations() * 1e6;
    st.counters["ratio"] = passes / floors;
}

std::string label(const ScreenState &s, bool notice, bool withTick, const Target &t) {
    return std::string(s.name) + (notice ? " +notice" : "") + (withTick ? " /tick" : " /no tick") +
           " @" + t.name;
}

// ---- the summary -------------------------------------------------------------------------------

// Keeps each benchmark's time per pass and ratio to the floor: the medians of its repetitions, or
// its only run.
class Collector : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double us = -1, ratio = -1;
    };
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred) continue;
            Figures f;
            f.us = r.GetAdjustedRealTime();
            auto c = r.counters.find("ratio");
            if (c != r.counters.end()) f.ratio = c->second.value;
            const std::string &name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = f;
            else if (r.run_type == Run::RT_Iteration)
                singles[name] = f;
        }
    }
    Figures get(const std::string &name) const {
        auto m = medians.find(name);
        if (m != medians.end()) return m->second;
        auto s = singles.find(name);
        return s != singles.end() ? s->second : Figures();
    }

  private:
    std::map<std::string, Figures> medians, singles;
};

void printSummary(const Collector &c) {
    int misses = 0;
    auto cell = [&misses](Collector::Figures f) {
        if (f.ratio < 0) return std::string("| - | - ");
        misses += f.ratio > GOAL;
        char buf[64];
        std::snprintf(buf, sizeof buf, "| %.1f us | %.2fx%s ", f.us, f.ratio,
                      f.ratio > GOAL ? " (miss)" : "");
        return std::string(buf);
    };
    for (const Target &t : targets) {
        Collector::Figures floor = c.get(std::string("floor @") + t.name);
        std::printf("\n%s: floor (clear + stretch to %dx%d at (%d, %d)) %.1f us a pass. Goal: each "
                    "state at most %.2fx the floor, measured beside it.\n\n",
                    t.name, 320 * t.scale, 240 * t.scale, t.x, t.y, floor.us, GOAL);
        std::printf("| State | Notice | Tick pass | Ratio | Pass without tick | Ratio |\n");
        std::printf("|---|---|---|---|---|---|\n");
        for (const ScreenState &s : states)
            for (bool notice : {false, true}) {
                Collector::Figures tk = c.get(label(s, notice, true, t)),
                                   n = c.get(label(s, notice, false, t));
                if (tk.ratio < 0 && n.ratio < 0) continue;
                std::printf("| %s | %s %s%s|\n", s.name, notice ? "2 at rest" : "none",
                            cell(tk).c_str(), cell(n).c_str());
            }
    }
    std::printf("\n%s\n", misses ? "Some states miss the goal." : "Every state meets the goal.");
}

} // namespace

int main(int argc, char **argv) {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
    install_sound(DIGI_NONE, MIDI_NONE, NULL);
    buffa = create_bitmap_ex(8, 320, 240);
    for (Target &t : targets)
        if (!(t.bmp = create_bitmap_ex(8, t.w, t.h))) return 1;
    if (!buffa || !loadResources()) return 1;
    initParts();
    initSound();
    // The game reads and writes its files in the working folder: a private one.
    char dir[] = "/tmp/panacella-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;

    for (const Target &t : targets) {
        benchmark::RegisterBenchmark((std::string("floor @") + t.name).c_str(), floorPass, &t)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(PASSES)
            ->UseManualTime();
        for (const ScreenState &s : states)
            for (bool notice : {false, true})
                for (bool withTick : {true, false})
                    benchmark::RegisterBenchmark(label(s, notice, withTick, t).c_str(), statePass,
                                                 &s, notice, withTick, &t)
                        ->Unit(benchmark::kMicrosecond)
                        ->Iterations(PASSES)
                        ->UseManualTime();
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printSummary(collector);
    benchmark::Shutdown();

    screen = NULL;
    for (Target &t : targets) destroy_bitmap(t.bmp);
    uninitTheGame();
    return std::system((std::string("rm -rf '") + dir + "'").c_str()) == 0 ? 0 : 1;
}
