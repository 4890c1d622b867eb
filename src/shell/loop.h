// What a screen sees of the main loop: the screens' table entry, the switch between screens, the
// fades, and the state of the pass it is drawn in. The loop itself is in thegame.cpp.
#pragma once

#include <atomic>

struct BITMAP;

// A screen's init or per-frame routine.
typedef void (*ProcFn)();

// Where a screen has the frame counter drawn: the top of its text, and the shades of the text and
// of its shadow one pixel below.
struct CounterPlace {
    int y, shade, shadow;
};
constexpr CounterPlace COUNTER_TOP_LEFT = {3, 1, 3}; // dark over a light shadow: the usual place

// What the loop knows of a screen: one entry each in the screens' table (screens/screens.h).
struct ScreenEntry {
    ProcFn init; // run once, at the switch to the screen
    ProcFn proc; // the per-frame routine: run on every pass while the screen is current
    // Run once when the fade-in to the screen ends, on that pass, just before proc: where the
    // screen starts what waits for it (its music). NULL: nothing waits.
    ProcFn arrived;
    CounterPlace counter;
    // Run when the game ends at once on this screen, with no fade-out (the window system lost):
    // keeps what the screen would have saved as it faded out. NULL: nothing to keep.
    ProcFn cutShort;
    // Run at a run's start (resetRun): puts back what of the screen lasts from one arrival to the
    // next, as at program start. NULL: nothing lasts; init sets it all.
    ProcFn reset;
};

// The switch between screens, which the loop carries out at its ticks, through a fade-out, the
// new screen's init and a fade-in. A request replaces any earlier one not yet carried out.
void requestScreen(int which); // to entry `which` of the screens' table (screens/screens.h)
void requestEnd(); // to the end of the game: faded out, QUIT THE GAME earned, the loop ends
// 1 from a request until the loop has carried it out: the screen still current shows no cursor
// meanwhile, and takes no keys (inputOpen), so that nothing it does replaces the request.
int switchPending();
// 1 while the current screen may take keys: its fade-in is over, no fade has begun and nothing
// else is requested. Asked at each use, since the close button may request the end at any time.
int inputOpen();

extern ProcFn procInit; // init routine of the screen requested last; not cleared during a run
extern std::atomic<ProcFn> nextProcGame; // per-frame routine requested last; NULL requests the end
extern ProcFn procGame;     // per-frame routine of the current screen; NULL before the first
extern ProcFn prevProcGame; // per-frame routine current before the last switch, or NULL
extern BITMAP *butnaps[30]; // per-screen picture slots; 0..9 are destroyed at each switch

extern int dispfps;    // 1 while the Tab frame counter is shown
extern int timerblink; // 1 during a tick pass: screens run their logic only then
enum Fade { FADE_NONE, FADE_IN, FADE_OUT }; // the values of transi
extern int transi;                          // the fade under way: FADE_NONE, FADE_IN or FADE_OUT
extern int acceptinput;        // 1 from the end of a fade-in until the next fade begins
extern int transitionfinished; // 1 on the pass on which a fade-in ended (the screen's arrived runs)
extern int drawseverypass;     // 1: the screen's last picture changes on passes without a tick too
