// Start-up and shutdown, the main loop with its 60 Hz ticks, fades and screen switching.
#pragma once

#include <atomic>

struct BITMAP;
struct FONT;

// A screen's init or per-frame routine.
typedef void (*ProcFn)();

// ---- tick rate -------------------------------------------------------------------------------
constexpr int TICKS_PER_SECOND = 60; // every duration in the game is counted in these ticks

// ---- resources made at start-up, NULL until made and after release ---------------------------
extern BITMAP *buffa;   // the 320x240 8-bit double buffer every screen draws into
extern FONT *sfont;     // small font: 6x5 cells, capitals and digits only
extern FONT *lfont;     // large font: 9x12 cells, capitals and digits only
extern BITMAP *wshadow; // 4x8 masked pattern of window and strip shadows
extern BITMAP *obs;     // 15x15 window end marker, drawn as a masked sprite
extern BITMAP *prg0;    // 4x16 copy pattern of a progress bar's empty track
extern BITMAP *prg1;    // 2x16 copy pattern of a progress bar's filled part
extern BITMAP *shade;   // 8x8 checker, masked pattern of the full-screen veil

// ---- screens -----------------------------------------------------------------------------------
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
    CounterPlace counter;
    // Run when the game ends at once on this screen, with no fade-out (the window system lost):
    // keeps what the screen would have saved as it faded out. NULL: nothing to keep.
    ProcFn cutShort;
};

extern ProcFn procInit;                  // init routine of the screen requested last; never cleared
extern std::atomic<ProcFn> nextProcGame; // per-frame routine requested last; NULL requests the end
extern ProcFn procGame;     // per-frame routine of the current screen; NULL before the first
extern ProcFn prevProcGame; // per-frame routine current before the last switch, or NULL
extern BITMAP *butnaps[30]; // per-screen picture slots; 0..9 are destroyed at each switch

// ---- ticks and passes --------------------------------------------------------------------------
extern std::atomic<int> timan60; // ticks arrived since the loop last looked (timer thread adds)
extern std::atomic<int> tcx;     // ticks into the current second, 0..59
extern std::atomic<int> tfps;    // passes drawn so far in the current second
extern std::atomic<int> cfps;    // passes drawn in the last complete second (frame counter)
extern int dispfps;              // 1 while the Tab frame counter is shown
extern int timerblink;           // 1 during a tick pass: screens run their logic only then
enum Fade { FADE_NONE, FADE_IN, FADE_OUT }; // the values of transi
extern int transi;                          // the fade under way: FADE_NONE, FADE_IN or FADE_OUT
extern int acceptinput;        // 1 from the end of a fade-in until the next fade begins
extern int transitionfinished; // set to 1 when a fade-in ends; the screen acts once and clears it
extern int drawseverypass;     // 1: the screen's last picture changes on passes without a tick too

// ---- start-up and shutdown ---------------------------------------------------------------------
int initTheGame(); // brings everything up; 1 on success, 0 after showing the failing step's message
int loadResources();  // decodes fonts and shared pictures; 1 on success, 0 after a message
void uninitTheGame(); // releases whatever exists and shuts the library down; safe after any failure

// The library calls start-up makes, in one table so that a test can make any of them fail.
struct StartupCalls {
    int (*initLibrary)(); // install_allegro, checked against the headers' version
    int (*installKeyboard)();
    int (*setGraphicsMode)();  // 8-bit colour, the window (openWindow)
    BITMAP *(*createBuffer)(); // the 320x240 double buffer
    int (*installTimer)();
    int (*installTick)();           // the 60 Hz callback timan60proc
    int (*installSound)();          // digital sound, no MIDI
    void *(*decode)(int flavour);   // smoothie
    FONT *(*grabFont)(BITMAP *bmp); // grab_font_from_bitmap
    void (*message)(const char *s); // allegro_message
};
extern StartupCalls startupCalls; // the real calls unless a test swaps some

// ---- the loop
// ------------------------------------------------------------------------------------
void startTheGame(); // runs the loop until the game ends: beginTheGame, then passes with 1 ms rests
void beginTheGame(); // the loop's own start: title requested, faded out, slots emptied,
                     // achievements read
int gamePass();      // one pass (tick step if a tick arrived, then draw); 0 once the game has ended
void timan60proc();  // the 60 Hz timer callback: counts ticks and frames only
void countFrames();  // a tick's part in the frame counter: each 60th takes the second's passes
void instaquit();    // the window's close-button callback: requests the end of the game
// The way out when the game cannot go on to its end (the window system gone under it): what was
// earned is saved at once, as the end would save it: pending achievements and QUIT THE GAME, and
// what the current screen keeps (its cutShort). Then nothing more is to run but the program's
// exit. Start-up hands it to the desktop layer.
void saveEarned();
