// Screen drawing kit: windows, the full-screen shade, progress bars, clocks, the game modes' frame.
#include "shell/drawkit.h"

#include <allegro.h>

#include "shell/thegame.h"

namespace {

// Fills a rectangle through a pattern anchored at (ax, ay), then goes back to solid drawing.
void patternFill(int mode, BITMAP *pattern, int ax, int ay, int x1, int y1, int x2, int y2,
                 int colour) {
    drawing_mode(mode, pattern, ax, ay);
    rectfill(buffa, x1, y1, x2, y2, colour);
    drawing_mode(DRAW_MODE_SOLID, NULL, 0, 0);
}

struct ClockUnit {
    const char *placeholder; // dim zeros the count is printed over
    const char *letter;
};
const ClockUnit clockUnits[5] = {
    {"000", "Y"}, {"000", "D"}, {"00", "H"}, {"00", "M"}, {"00", "S"},
};

} // namespace

void drawWindow(int x1, int y1, int x2, int y2, int shadowcolour, int leftmarker, int rightmarker) {
    rectfill(buffa, x1, y1, x2, y2, 4);
    int my = (y1 + y2) / 2 - obs->h / 2;
    if (leftmarker) draw_sprite(buffa, obs, x1 + 2, my);
    if (rightmarker) draw_sprite(buffa, obs, x2 - obs->w - 1, my);
    rect(buffa, x1 - 1, y1 - 1, x2 + 1, y2 + 1, 3);
    patternFill(DRAW_MODE_MASKED_PATTERN, wshadow, x2 + 1, y2 + 2, x1 - 1, y2 + 2, x2 + 1,
                y2 + 1 + wshadow->h, shadowcolour);
}

void drawShade(int colour) {
    patternFill(DRAW_MODE_MASKED_PATTERN, shade, 0, 0, 0, 0, 320, 240, colour);
}

void drawBar(int x1, int x2, int y, int lo, int hi, int value) {
    rect(buffa, x1, y, x2, y + 11, 2);
    putpixel(buffa, x1, y, 3);
    putpixel(buffa, x2, y, 3);
    putpixel(buffa, x1, y + 11, 3);
    putpixel(buffa, x2, y + 11, 3);
    patternFill(DRAW_MODE_COPY_PATTERN, prg0, x1 + 1, y + 1, x1 + 1, y + 1, x2 - 1, y + 10, 0);
    if (value > lo) {
        int w = x2 - x1 - 2;
        int end = (int)(x1 + 1 + (double)w * (value - lo) / (hi - lo));
        if (end > x2 - 1) end = x2 - 1;
        patternFill(DRAW_MODE_COPY_PATTERN, prg1, x1 + 1, y + 1, x1 + 1, y + 1, end, y + 10, 0);
    }
}

void displaytime(int x, int y, int *years, int *days, int *hours, int *minutes, int *seconds) {
    int *counts[5] = {years, days, hours, minutes, seconds};
    int first = 99; // rank of the most significant present unit that is not zero
    for (int k = 1; k <= 5; k++) {
        if (!counts[k - 1]) continue;
        const ClockUnit &u = clockUnits[k - 1];
        int v = *counts[k - 1];
        if (v > 0 && first > k) first = k;
        bool lead = first < k;
        bool bright = v > 0 || lead || k == 5;
        int pw = text_length(lfont, u.placeholder);
        textout_ex(buffa, lfont, u.placeholder, x, y, (lead && k != 1) ? 2 : 3, -1);
        textprintf_right_ex(buffa, lfont, x + pw, y, bright ? 2 : 3, 4, "%d", v);
        textout_ex(buffa, sfont, u.letter, x + pw, y + text_height(lfont) - text_height(sfont),
                   bright ? 2 : 3, -1);
        x += pw + text_length(sfont, u.letter);
    }
}

void drawBasicGameplay() {
    rectfill(buffa, 0, 26, 320, 214, 2);
    rectfill(buffa, 0, 0, 320, 23, 4);
    hline(buffa, 0, 24, 320, 3);
    rectfill(buffa, 0, 216, 320, 240, 4);
    hline(buffa, 0, 215, 320, 3);
    patternFill(DRAW_MODE_MASKED_PATTERN, wshadow, 0, 25, 0, 25, 320, 24 + wshadow->h, 1);
}
