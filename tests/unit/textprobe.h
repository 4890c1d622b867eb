// Looks for a text in the double buffer: the exact glyph pixels of a string at a place and shade.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/drawkit.h"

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

// True when the text's shadow shows: every pixel the text sets when drawn one pixel lower, and
// not when drawn at (x, y) itself, is colour c. Together with textShown at (x, y) this checks a
// text drawn "twice", shadow first.
inline bool shadowShown(FONT *f, const char *s, int x, int y, int c, TextAlign a = AT_CENTRE) {
    int w = text_length(f, s), h = text_height(f);
    if (a == AT_CENTRE) x -= w / 2;
    if (a == AT_RIGHT) x -= w;
    BITMAP *glyphs = create_bitmap_ex(8, w, h + 1);
    clear_to_color(glyphs, 0);
    textout_ex(glyphs, f, s, 0, 1, 2, -1);
    textout_ex(glyphs, f, s, 0, 0, 1, -1);
    int shadow = 0, right = 0;
    for (int j = 0; j <= h; j++)
        for (int i = 0; i < w; i++)
            if (getpixel(glyphs, i, j) == 2) shadow++, right += getpixel(buffa, x + i, y + j) == c;
    destroy_bitmap(glyphs);
    return shadow > 0 && right == shadow;
}

// One text of a screen's layout: where and in which shade it stands, and the shade of its shadow
// one pixel lower (0 for none).
struct PlacedText {
    FONT *font;
    const char *text;
    int x, y, shade;
    TextAlign align;
    int shadow;
};

// Expects every text of a layout at its place.
inline void expectTexts(const std::vector<PlacedText> &texts) {
    for (const PlacedText &t : texts) {
        EXPECT_TRUE(textShown(t.font, t.text, t.x, t.y, t.shade, t.align))
            << t.text << " at (" << t.x << ", " << t.y << ") in shade " << t.shade;
        if (t.shadow) {
            EXPECT_TRUE(shadowShown(t.font, t.text, t.x, t.y, t.shadow, t.align))
                << t.text << ": shadow in shade " << t.shadow;
        }
    }
}

// One unit group of a game clock: placeholder digits and the value over them in the large font,
// then the unit letter in the small font, bottom-aligned.
struct ClockGroup {
    const char *zeros, *value, *letter;
    int zeroShade, valueShade, letterShade;
};

// Expects a clock's groups from left to right, its top-left corner at (x, y): the placeholder
// zeros left of the value, the value right-aligned on the placeholder's end, the letter after.
inline void expectClock(int x, int y, const std::vector<ClockGroup> &groups) {
    for (const ClockGroup &g : groups) {
        int pw = text_length(lfont, g.zeros);
        std::string lead = std::string(g.zeros).substr(0, strlen(g.zeros) - strlen(g.value));
        if (!lead.empty()) {
            EXPECT_TRUE(textShown(lfont, lead.c_str(), x, y, g.zeroShade, AT_LEFT))
                << "zeros before " << g.letter << " at x " << x;
        }
        EXPECT_TRUE(textShown(lfont, g.value, x + pw, y, g.valueShade, AT_RIGHT))
            << g.value << g.letter << " ending at x " << x + pw;
        int letterY = y + text_height(lfont) - text_height(sfont);
        EXPECT_TRUE(textShown(sfont, g.letter, x + pw, letterY, g.letterShade, AT_LEFT))
            << g.letter << " at x " << x + pw;
        x += pw + text_length(sfont, g.letter);
    }
}
