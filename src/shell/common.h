// Palette steps: the four shades, the seven fade steps and the inverted palette option.
#pragma once

extern int palstate; // palette step applied last, 0 (normal) .. 6 (all background); -1 before any
extern int invertstate;   // invertpalette value the applied palette was built with; -1 before any
extern int invertpalette; // player's option, 0 normal or 1 inverted; never saved

// Builds and applies the palette for step 0..6 in the current orientation. Does nothing for a
// step outside 0..6, or when the step and orientation are the ones already applied.
void setPalState(int step);
void resetPalette(); // a run's start: the option off; the next setPalState applies it

struct RGB;
// The palette of step 0..6, normal (inverted 0) or inverted (1), without applying it.
void paletteOfStep(int step, int inverted, RGB *pal);
