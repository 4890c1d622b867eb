// Palette steps: the four shades, the seven fade steps and the inverted palette option.
#include "shell/common.h"

#include <allegro.h>

int palstate = -1;
int invertstate = -1;
int invertpalette = 0;

namespace {

// The four shades on Allegro's 6-bit scale (0..63), darkest first. Allegro widens each
// component to 8 bits as (v << 2) | (v >> 4) when it reaches a true-colour screen.
const RGB shades[4] = {
    {14, 14, 10, 0}, // p1: darkest
    {33, 29, 22, 0}, // p2: dark
    {45, 41, 27, 0}, // p3: light
    {58, 54, 39, 0}, // p4: lightest, the background
};

// Role of entries 1..3 at each step, 0 = A (darkest role) .. 3 = D (background role). Entries 0
// and 4 always take role D. A fade never blends: each step moves one entry one role towards D.
const int roles[7][3] = {
    {0, 1, 2}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}, {2, 2, 3}, {2, 3, 3}, {3, 3, 3},
};

} // namespace

void paletteOfStep(int step, int inverted, RGB *pal) {
    // Role r is shade r in the normal palette and shade 3 - r in the inverted one.
    auto shadeOf = [inverted](int role) { return shades[inverted ? 3 - role : role]; };
    for (int i = 0; i < PAL_SIZE; i++) pal[i] = shadeOf(3);
    for (int e = 1; e <= 3; e++) pal[e] = shadeOf(roles[step][e - 1]);
}

void resetPalette() {
    invertpalette = 0;
}

void setPalState(int step) {
    if (step == palstate && invertpalette == invertstate) return;
    if (step < 0 || step > 6) return;
    PALETTE pal;
    paletteOfStep(step, invertpalette, pal);
    // Without waiting for a retrace: the library counts those on its timer, which can fall silent
    // for the best part of an hour after the process was stopped (see tickclock.cpp), and a
    // palette step would wait for it, the whole game with it.
    set_palette_range(pal, 0, PAL_SIZE - 1, FALSE);
    palstate = step;
    invertstate = invertpalette;
}
