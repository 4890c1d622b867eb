// Looks for a text in the double buffer: the exact glyph pixels of a string at a place and shade.
#pragma once

#include <allegro.h>

#include "shell/thegame.h"

enum TextAlign { AT_LEFT, AT_CENTRE, AT_RIGHT };

// True when, over the box the text would cover, buffa has colour c exactly where the text's own
// glyph pixels are: the text is there, in that shade, and no other text overlaps it. x is the
// left edge, the centre or the right edge as the game's textout, textout_centre or textout_right
// place it.
inline bool textShown(FONT *f, const char *s, int x, int y, int c, TextAlign a = AT_CENTRE) {
    int w = text_length(f, s), h = text_height(f);
    if (a == AT_CENTRE) x -= w / 2;
    if (a == AT_RIGHT) x -= w;
    BITMAP *glyphs = create_bitmap_ex(8, w, h);
    clear_to_color(glyphs, 0);
    textout_ex(glyphs, f, s, 0, 0, 255, -1);
    bool same = true;
    for (int j = 0; j < h && same; j++)
        for (int i = 0; i < w && same; i++)
            same = (getpixel(glyphs, i, j) == 255) == (getpixel(buffa, x + i, y + j) == c);
    destroy_bitmap(glyphs);
    return same;
}

// Pixels of colour c in the box a text would cover (to tell a greyed-out line from a lit one).
inline int colourInText(FONT *f, const char *s, int x, int y, int c, TextAlign a = AT_CENTRE) {
    int w = text_length(f, s), h = text_height(f);
    if (a == AT_CENTRE) x -= w / 2;
    if (a == AT_RIGHT) x -= w;
    int n = 0;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) n += getpixel(buffa, x + i, y + j) == c;
    return n;
}
