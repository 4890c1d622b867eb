// Screen drawing kit: windows, the full-screen shade, progress bars, clocks, the game modes' frame.
#include "shell/drawkit.h"

#include <allegro.h>
#include <allegro/internal/aintern.h> // FONT_VTABLE and the glyphs of a font grabbed from a bitmap
#include <algorithm>
#include <cstdint>
#include <cstring>

BITMAP *buffa = NULL;
FONT *sfont = NULL;
FONT *lfont = NULL;
BITMAP *wshadow = NULL;
BITMAP *obs = NULL;
BITMAP *prg0 = NULL;
BITMAP *prg1 = NULL;
BITMAP *shade = NULL;

// Allegro fills a pattern a pixel at a time; the veil alone, over the whole picture, cost a
// quarter of a pass's stretch that way. On the 8-bit memory buffer a pattern up to 8 pixels wide
// repeats in every aligned 8-pixel word, so whole words are filled at once, to the same pixels.
void drawPattern(int mode, BITMAP *pattern, int ax, int ay, int x1, int y1, int x2, int y2,
                 int colour) {
    int pw = pattern->w, ph = pattern->h;
    bool words = is_memory_bitmap(buffa) && bitmap_color_depth(buffa) == 8 &&
                 bitmap_color_depth(pattern) == 8 && 8 % pw == 0 && (ph & (ph - 1)) == 0 &&
                 (mode == DRAW_MODE_COPY_PATTERN || mode == DRAW_MODE_MASKED_PATTERN);
    if (!words) {
        drawing_mode(mode, pattern, ax, ay);
        rectfill(buffa, x1, y1, x2, y2, colour);
        drawing_mode(DRAW_MODE_SOLID, NULL, 0, 0);
        return;
    }
    // Corners in either order, clipped as rectfill clips; the right and bottom ends exclusive.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::max(x1, buffa->cl);
    y1 = std::max(y1, buffa->ct);
    int xe = std::min(x2 + 1, buffa->cr), ye = std::min(y2 + 1, buffa->cb);
    bool masked = mode == DRAW_MODE_MASKED_PATTERN;
    for (int y = y1; y < ye; y++) {
        const unsigned char *pat = pattern->line[(y - ay) & (ph - 1)];
        // The pattern's row as it falls on an aligned word, and which of its pixels are drawn.
        unsigned char ink[8], drawn[8];
        for (int i = 0; i < 8; i++) {
            unsigned char p = pat[(i - ax) & (pw - 1)];
            ink[i] = masked ? (unsigned char)colour : p;
            drawn[i] = !masked || p ? 255 : 0;
        }
        uint64_t inkWord, drawnWord;
        std::memcpy(&inkWord, ink, 8);
        std::memcpy(&drawnWord, drawn, 8);
        unsigned char *row = buffa->line[y];
        int x = x1;
        for (; x < xe && (x & 7); x++)
            if (drawn[x & 7]) row[x] = ink[x & 7];
        for (; x + 8 <= xe; x += 8) {
            uint64_t d;
            std::memcpy(&d, row + x, 8);
            d = (d & ~drawnWord) | (inkWord & drawnWord);
            std::memcpy(row + x, &d, 8);
        }
        for (; x < xe; x++)
            if (drawn[x & 7]) row[x] = ink[x & 7];
    }
}

// Sprites are drawn eight pixels at a time on the 8-bit memory buffer: a word's non-zero bytes
// are found with carry-free byte arithmetic and only they are copied.
void drawSprite(BITMAP *sprite, int x, int y) {
    if (!is_memory_bitmap(buffa) || bitmap_color_depth(buffa) != 8 || !is_memory_bitmap(sprite) ||
        bitmap_color_depth(sprite) != 8) {
        draw_sprite(buffa, sprite, x, y);
        return;
    }
    // The sprite's part inside the clipping rectangle: columns i0..i1 - 1, rows j0..j1 - 1.
    int i0 = std::max(0, buffa->cl - x), i1 = std::min(sprite->w, buffa->cr - x);
    int j0 = std::max(0, buffa->ct - y), j1 = std::min(sprite->h, buffa->cb - y);
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, top = 0x8080808080808080ULL;
    for (int j = j0; j < j1; j++) {
        const unsigned char *src = sprite->line[j];
        unsigned char *dst = buffa->line[y + j];
        int i = i0;
        for (; i + 8 <= i1; i += 8) {
            uint64_t s, d;
            std::memcpy(&s, src + i, 8);
            std::memcpy(&d, dst + (x + i), 8);
            uint64_t set = (((s & low7) + low7) | s) & top; // top bit of every non-zero byte
            uint64_t opaque = (set >> 7) * 0xFF;
            d = (d & ~opaque) | (s & opaque);
            std::memcpy(dst + (x + i), &d, 8);
        }
        for (; i < i1; i++)
            if (src[i]) dst[x + i] = src[i];
    }
}

namespace {

// The library's glyph drawing for fonts grabbed from a bitmap, and the same with the faster path.
FONT_VTABLE fastMono;
int (*libraryRenderChar)(const FONT *f, int ch, int fg, int bg, BITMAP *bmp, int x, int y) = NULL;

// A row of a glyph is a bit per pixel, the leftmost in the top bit: each byte of bits as the eight
// picture bytes it covers, 0xFF where a bit is set.
struct BitsToBytes {
    uint64_t of[256];
    BitsToBytes() {
        for (int b = 0; b < 256; b++) {
            of[b] = 0;
            for (int j = 0; j < 8; j++)
                if (b & (0x80 >> j)) of[b] |= 0xFFULL << (8 * j);
        }
    }
};
const BitsToBytes bitsToBytes;

// Bytes lo..hi - 1 of a word of eight pixels, 0 <= lo <= hi <= 8.
uint64_t spanMask(int lo, int hi) {
    uint64_t upToHi = hi >= 8 ? ~0ULL : (1ULL << (8 * hi)) - 1;
    uint64_t upToLo = lo >= 8 ? ~0ULL : (1ULL << (8 * lo)) - 1;
    return upToHi & ~upToLo;
}

// Text is most of what a screen draws besides its pictures, and the library sets a glyph's pixels
// one at a time. On a clipped 8-bit memory bitmap each byte of a glyph row is drawn as one word
// instead: the glyph's pixels in fg, the others left alone (bg < 0) or set to bg.
int renderChar(const FONT *f, int ch, int fg, int bg, BITMAP *bmp, int x, int y) {
    if (!is_memory_bitmap(bmp) || bitmap_color_depth(bmp) != 8 || !bmp->clip || fg < 0)
        return libraryRenderChar(f, ch, fg, bg, bmp, x, y);
    FONT_GLYPH *g = _mono_find_glyph(f, ch);
    if (!g) return 0;
    int stride = (g->w + 7) / 8;
    // The glyph's part inside the clipping rectangle: columns i0..i1 - 1, rows j0..j1 - 1.
    int i0 = std::max(0, bmp->cl - x), i1 = std::min((int)g->w, bmp->cr - x);
    int j0 = std::max(0, bmp->ct - y), j1 = std::min((int)g->h, bmp->cb - y);
    uint64_t ink = 0x0101010101010101ULL * (unsigned char)fg;
    uint64_t paper = 0x0101010101010101ULL * (unsigned char)bg;
    if (i0 == 0 && i1 == g->w && x >= 0 && x + 8 * stride <= bmp->w) {
        // All of the glyph's width shows and every word lies on the row: no clipping to do.
        uint64_t last = spanMask(0, g->w - 8 * (stride - 1)); // the columns of the last byte
        for (int j = j0; j < j1; j++) {
            const unsigned char *bits = g->dat + j * stride;
            unsigned char *at = bmp->line[y + j] + x;
            for (int k = 0; k < stride; k++, at += 8) {
                uint64_t in = k == stride - 1 ? last : ~0ULL, set = bitsToBytes.of[bits[k]] & in, d;
                std::memcpy(&d, at, 8);
                if (bg < 0)
                    d = (d & ~set) | (ink & set);
                else
                    d = (d & ~in) | (ink & set) | (paper & in & ~set);
                std::memcpy(at, &d, 8);
            }
        }
        return g->w;
    }
    for (int j = j0; j < j1; j++) {
        const unsigned char *bits = g->dat + j * stride;
        unsigned char *row = bmp->line[y + j];
        for (int k = i0 / 8; k * 8 < i1; k++) {
            int lo = std::max(i0 - 8 * k, 0), hi = std::min(i1 - 8 * k, 8);
            int at = x + 8 * k; // the picture column of the byte's first pixel
            if (at < 0 || at + 8 > bmp->w) {
                for (int i = lo; i < hi; i++) {
                    if (bits[k] & (0x80 >> i))
                        row[at + i] = (unsigned char)fg;
                    else if (bg >= 0)
                        row[at + i] = (unsigned char)bg;
                }
                continue;
            }
            uint64_t in = spanMask(lo, hi), set = bitsToBytes.of[bits[k]] & in, d;
            std::memcpy(&d, row + at, 8);
            d = (d & ~(bg >= 0 ? in : set)) | (ink & set);
            if (bg >= 0) d |= paper & in & ~set;
            std::memcpy(row + at, &d, 8);
        }
    }
    return g->w;
}

struct ClockUnit {
    const char *placeholder; // dim zeros the count is printed over
    const char *letter;
};
const ClockUnit clockUnits[5] = {
    {"000", "Y"}, {"000", "D"}, {"00", "H"}, {"00", "M"}, {"00", "S"},
};

} // namespace

void fastGlyphs(FONT *f) {
    if (!f || f->vtable != font_vtable_mono) return;
    if (!libraryRenderChar) {
        fastMono = *font_vtable_mono;
        libraryRenderChar = fastMono.render_char;
        fastMono.render_char = renderChar;
    }
    f->vtable = &fastMono;
}

void drawWindow(int x1, int y1, int x2, int y2, int shadowcolour, int leftmarker, int rightmarker) {
    rectfill(buffa, x1, y1, x2, y2, 4);
    int my = (y1 + y2) / 2 - obs->h / 2;
    if (leftmarker) drawSprite(obs, x1 + 2, my);
    if (rightmarker) drawSprite(obs, x2 - obs->w - 1, my);
    rect(buffa, x1 - 1, y1 - 1, x2 + 1, y2 + 1, 3);
    drawPattern(DRAW_MODE_MASKED_PATTERN, wshadow, x2 + 1, y2 + 2, x1 - 1, y2 + 2, x2 + 1,
                y2 + 1 + wshadow->h, shadowcolour);
}

void drawShadowed(FONT *f, const char *s, int x, int y, int colour, Alignment align) {
    for (int pass = 0; pass < 2; pass++) {
        int yy = pass == 0 ? y + 1 : y;
        int c = pass == 0 ? 3 : colour;
        if (align == ALIGN_LEFT)
            textout_ex(buffa, f, s, x, yy, c, -1);
        else if (align == ALIGN_CENTRE)
            textout_centre_ex(buffa, f, s, x, yy, c, -1);
        else
            textout_right_ex(buffa, f, s, x, yy, c, -1);
    }
}

void drawShade(int colour) {
    drawPattern(DRAW_MODE_MASKED_PATTERN, shade, 0, 0, 0, 0, 320, 240, colour);
}

void drawBar(int x1, int x2, int y, int lo, int hi, int value) {
    rect(buffa, x1, y, x2, y + 11, 2);
    putpixel(buffa, x1, y, 3);
    putpixel(buffa, x2, y, 3);
    putpixel(buffa, x1, y + 11, 3);
    putpixel(buffa, x2, y + 11, 3);
    drawPattern(DRAW_MODE_COPY_PATTERN, prg0, x1 + 1, y + 1, x1 + 1, y + 1, x2 - 1, y + 10, 0);
    if (value > lo) {
        int w = x2 - x1 - 2;
        int end = (int)(x1 + 1 + (double)w * (value - lo) / (hi - lo));
        if (end > x2 - 1) end = x2 - 1;
        drawPattern(DRAW_MODE_COPY_PATTERN, prg1, x1 + 1, y + 1, x1 + 1, y + 1, end, y + 10, 0);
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
    drawPattern(DRAW_MODE_MASKED_PATTERN, wshadow, 0, 25, 0, 25, 320, 24 + wshadow->h, 1);
}
