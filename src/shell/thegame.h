// Start-up and shutdown, and the main loop with its 60 Hz ticks, fades and screen switching (what
// a screen sees of the loop is in loop.h).
#pragma once

struct BITMAP;
struct FONT;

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

// ---- the loop ----------------------------------------------------------------------------------
void startTheGame(); // runs the loop until the game ends: beginTheGame, then passes with 1 ms rests
// Every module's state of a run back to its program-start values, as a fresh process has them:
// what each test starts from. What start-up found (the sound device, the fonts) stays.
void resetRun();
void beginTheGame(); // the loop's own start: its state and the achievements afresh, title
                     // requested, faded out, slots emptied, achievements read
int gamePass();      // one pass (tick step if a tick arrived, then draw); 0 once the game has ended
void instaquit();    // the window's close-button callback: requests the end of the game
// The way out when the game cannot go on to its end (the window system gone under it): what was
// earned is saved at once, as the end would save it: pending achievements and QUIT THE GAME, and
// what the current screen keeps (its cutShort). Then nothing more is to run but the program's
// exit. Start-up hands it to the desktop layer.
void saveEarned();
