// The keyboard between the library's driver and the screens: what key[] shows on each tick pass.
#pragma once

// Takes key[] over from the driver; call once, right after the library's keyboard is installed.
// From then on key[] changes only in readKeys() and where a screen writes 0 into it, and it
// holds 0 (up or used) or -1 (a press the screens may act on).
void initInput();
// At the start of every tick pass, before anything reads key[]: a new press shows as down, even
// one already let go (for this one tick); further presses of the key since the last tick pass
// follow on later ticks, each after a tick up; a key let go shows as up; a key still held keeps
// what the screens left in key[], so one that was acted on stays 0 however long it is held, and
// the key's auto-repeat never brings it back.
void readKeys();
// Forgets every press not yet shown and shows every key as up; keys held down stay used until
// let go.
void clearKeys();
// A change of screen mode takes the keyboard's focus away for a moment, which the library takes
// for the release of every key. Called before and after one, these keep the keys held down, and
// what key[] shows, as they were; a key let go meanwhile shows as up.
void saveHeldKeys();
void restoreHeldKeys();
// After the display-switch mode is set (which forgets them): when the window loses the keyboard's
// focus every key is let go, the used ones too, and when it comes back, every key the window
// system says is up; so no key let go in another window stays down, its next press lost.
void followFocus();
// What followFocus() has the library call, on the window system's thread: in 0 the focus left,
// 1 it came back.
void focusChanged(int in);
// The window system's word on which keys are held down now, and on which were when the focus
// came back (see keysDownNow and keysDownAtFocus); a test swaps them.
extern bool (*keysHeld)(char *down);
extern bool (*keysHeldAtFocus)(char *down);
