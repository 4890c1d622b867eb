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
