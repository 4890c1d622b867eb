// State shared by the two game modes; each mode's init routine sets it afresh for itself.
#include "screens/modes.h"

int curHours = 0;
int curMinutes = 0;
int curSeconds = 0;
int started = 0;
int juststarted = 1;
int showinfo = 0;
int menuOpen = 0;
int menusel = 0;
