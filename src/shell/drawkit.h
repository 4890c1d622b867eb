// Screen drawing kit: windows, the full-screen shade, progress bars, clocks, the game modes' frame.
#pragma once

struct BITMAP;
struct FONT;

// Made at start-up (loadResources), NULL until made and after release.
extern BITMAP *buffa;   // the 320x240 8-bit double buffer every screen draws into
extern FONT *sfont;     // small font: 6x5 cells, capitals and digits only
extern FONT *lfont;     // large font: 9x12 cells, capitals and digits only
extern BITMAP *wshadow; // 4x8 masked pattern of window and strip shadows
extern BITMAP *obs;     // 15x15 window end marker, drawn as a masked sprite
extern BITMAP *prg0;    // 4x16 copy pattern of a progress bar's empty track
extern BITMAP *prg1;    // 2x16 copy pattern of a progress bar's filled part
extern BITMAP *shade;   // 8x8 checker, masked pattern of the full-screen veil

// A window whose inside is (x1, y1)-(x2, y2), outlined in shade 3, with a dithered drop shadow in
// shadowcolour and optional end markers (non-zero: draw).
void drawWindow(int x1, int y1, int x2, int y2, int shadowcolour, int leftmarker, int rightmarker);
// Fills the rectangle (x1, y1)-(x2, y2) of the buffer, clipped, through a pattern anchored at
// (ax, ay), drawing what rectfill draws in that drawing mode (DRAW_MODE_COPY_PATTERN: the
// pattern's pixels; DRAW_MODE_MASKED_PATTERN: colour where the pattern is not 0), then goes back
// to solid drawing.
void drawPattern(int mode, BITMAP *pattern, int ax, int ay, int x1, int y1, int x2, int y2,
                 int colour);
// Draws a sprite at (x, y), clipped, to the same pixels as draw_sprite: its 0 pixels are
// transparent.
void drawSprite(BITMAP *sprite, int x, int y);
// Gives a font grabbed from a bitmap a faster drawing of its glyphs onto clipped 8-bit memory
// bitmaps, to the same pixels as the library's; anything else it still draws the library's way.
void fastGlyphs(FONT *f);
// Text as headings, prompts and menu items are drawn: first in shade 3 one pixel lower, then in
// colour at (x, y), transparent around it; x is where the text's left edge, centre or right edge
// stands. A text in shade 3 merges with its shadow (a locked menu line).
enum Alignment { ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT };
void drawShadowed(FONT *f, const char *s, int x, int y, int colour, Alignment align);
// A checkered veil over the whole buffer: every pixel with x + y even takes colour.
void drawShade(int colour);
// A 12-pixel-high bar from x1 to x2 with its top at y, filled to where value lies in lo..hi.
void drawBar(int x1, int x2, int y, int lo, int hi, int value);
// A clock at (x, y): one group per non-NULL unit, with dim leading zeros.
void displaytime(int x, int y, int *years, int *days, int *hours, int *minutes, int *seconds);
// The frame shared by both game modes: top and bottom strips around the dark play area.
void drawBasicGameplay();
