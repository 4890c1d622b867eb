// Asset decoder: font strips, packed pictures and sized blobs, decoded from the arrays ax..yx;
// which encoding each flavour has comes from the catalogue.
#include "assets/smoothie.h"

#include <allegro.h>
#include <cstdlib>
#include <cstring>

namespace {

// A bitmap laid out for grab_font_from_bitmap: 96 cells (codes 32..127) of W + 1 by H pixels in
// colour 0, framed by the border colour 255. Only A..Z and 0..9 get ink.
BITMAP *decodeFontStrip(const unsigned char *a) {
    int w = a[0], h = a[1];
    BITMAP *bmp = NULL;
    // Glyphs stop before one whose first byte would lie at offset 36 * H or beyond; for the
    // heights in use this is after exactly 36 glyphs.
    for (int g = 0; 2 + g * h < 36 * h; g++) {
        int cell = g <= 25 ? g + 33 : g - 10;
        for (int r = 0; r < h; r++) {
            if (!bmp) {
                bmp = create_bitmap_ex(8, 96 * (w + 2) + 1, h + 2);
                if (!bmp) return NULL;
                clear_to_color(bmp, 255);
                for (int i = 0; i < 96; i++)
                    rectfill(bmp, i * (w + 2) + 1, 1, i * (w + 2) + w + 1, h, 0);
            }
            int row = a[2 + g * h + r];
            for (int c = 0; c < w; c++)
                putpixel(bmp, cell * (w + 2) + 1 + c, 1 + r, (row >> (w - 1 - c)) & 1);
        }
    }
    return bmp;
}

// Two pixels a byte, high nibble first; a nibble's top bit is ignored. An odd width's last low
// nibble falls outside the bitmap and is clipped away.
BITMAP *decodePackedPicture(const unsigned char *a) {
    int w = a[0], h = a[1];
    int b = (w + 1) / 2;
    if (h * b == 0) return NULL;
    BITMAP *bmp = create_bitmap_ex(8, w, h);
    if (!bmp) return NULL;
    for (int i = 0; i < h * b; i++) {
        int v = a[2 + i], y = i / b, j = i % b;
        putpixel(bmp, 2 * j, y, (v >> 4) & 7);
        putpixel(bmp, 2 * j + 1, y, v & 7);
    }
    return bmp;
}

void *decodeSizedBlob(const unsigned char *a) {
    size_t len = a[0] | (a[1] << 8);
    unsigned char *buf = (unsigned char *)std::malloc(len + 2);
    if (buf) std::memcpy(buf, a, len + 2);
    return buf;
}

} // namespace

void *smoothie(int flavour) {
    if (flavour < 0 || flavour >= FLAVOURS) return NULL;
    const unsigned char *a = flavourData[flavour];
    if (!a) return NULL;
    switch (flavourEncoding[flavour]) {
    case FONT_STRIP: return decodeFontStrip(a);
    case SIZED_BLOB: return decodeSizedBlob(a);
    default: return decodePackedPicture(a);
    }
}
