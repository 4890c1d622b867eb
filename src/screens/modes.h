// State shared by the two game modes; each mode's init routine sets it afresh for itself.
#pragma once

extern int curHours; // elapsed or chain clock: hours (homeopathy stops at 99, faith healing 0..23)
extern int curMinutes;  // clock minutes, 0..59
extern int curSeconds;  // clock seconds, 0..59
extern int started;     // 1 while play runs: succussing allowed, or a chain being held
extern int juststarted; // 1 until the mode's first tick with input accepted
extern int showinfo;    // 1 while the instructions window is shown
extern int menuOpen;    // 1 while the "REALLY QUIT" window is open
extern int menusel;     // selection: title menu item, or quit window 0 "NO" / 1 "YES"

constexpr int CURSOR_SLOT = 2; // both modes decode the menu cursor into this picture slot

// The "REALLY QUIT" window that escape opens in both modes: "NO" goes back to the mode, "YES" to
// the Aftermath.
void openQuitWindow(); // opens it on "NO"
void quitWindowKeys(); // its keys, on a tick with input accepted while it is open
// Draws it over the mode dimmed by the veil; its cursor shows while the mode is still the screen
// requested, and goes during the fade-out.
void drawQuitWindow();
