// Asset decoder: font strips, packed pictures and sized blobs against the raw built-in arrays.
#include "harness.h"

#include <cstdlib>
#include <cstring>

#include "assets/smoothie.h"
#include "shell/thegame.h"

namespace {

// With font flavours 0 and 1, these two lists cover 0..24 exactly once. The list also decides how
// a result is released: blobs here go to std::free, pictures below and the fonts to
// destroy_bitmap.
const int blobFlavours[] = {11, 17, 21, 23, 24};
const int pictureFlavours[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 22};

// -1 and 25 sit just outside the valid range 0..24, so an off-by-one in the bounds check shows up
// here.
TEST(Smoothie, FlavoursOutsideTheCatalogueGiveNothing) {
    for (int f : {-1, 25, -100, 1000}) EXPECT_EQ(smoothie(f), nullptr) << f;
}

TEST(Smoothie, EveryFlavourHasBuiltInData) {
    for (int f = 0; f < 25; f++) EXPECT_NE(flavourData[f], nullptr) << "flavour " << f;
}

// w and h are the glyph size stored in the data; bmpW and bmpH are the whole strip with borders:
// 96 * (5 + 2) + 1 = 673 wide and 5 + 2 = 7 high for flavour 0.
struct FontCase {
    int flavour, w, h, bmpW, bmpH;
};

TEST(Smoothie, FontStripsBecomeGrabbableCellRows) {
    for (FontCase c : {FontCase{0, 5, 5, 673, 7}, FontCase{1, 8, 12, 961, 14}}) {
        BITMAP *b = (BITMAP *)smoothie(c.flavour);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->w, c.bmpW);
        EXPECT_EQ(b->h, c.bmpH);
        EXPECT_EQ(getpixel(b, 0, 0), 255);
        const unsigned char *a = flavourData[c.flavour];
        EXPECT_EQ(a[0], c.w);
        EXPECT_EQ(a[1], c.h);
        // One border column, w glyph columns and one blank column, which keeps neighbouring
        // letters apart when drawn.
        int cellW = c.w + 2;
        for (int cell = 0; cell < 96; cell++) {
            // Glyph g of the strip: A..Z are codes 65..90, 0..9 codes 48..57; all else blank.
            int code = 32 + cell, g = -1;
            if (code >= 'A' && code <= 'Z') g = code - 'A';
            if (code >= '0' && code <= '9') g = 26 + code - '0';
            for (int r = 0; r < c.h; r++)
                for (int col = 0; col <= c.w; col++) {
                    int want = 0;
                    // After two size bytes each glyph takes h bytes, one per row, with its
                    // leftmost pixel in bit w - 1. In flavour 0 the digit 0 is glyph 26, so its
                    // rows start at byte 2 + 26 * 5 = 132.
                    if (g >= 0 && col < c.w) want = (a[2 + g * c.h + r] >> (c.w - 1 - col)) & 1;
                    ASSERT_EQ(getpixel(b, cell * cellW + 1 + col, 1 + r), want)
                        << "flavour " << c.flavour << " code " << code << " row " << r;
                }
            // The border colour frames every cell.
            EXPECT_EQ(getpixel(b, cell * cellW, 1), 255);
            EXPECT_EQ(getpixel(b, cell * cellW + 1, 0), 255);
            EXPECT_EQ(getpixel(b, cell * cellW + 1, c.h + 1), 255);
        }
        // The last cell needs a closing border too: column 96 * 7 = 672 for flavour 0.
        EXPECT_EQ(getpixel(b, c.bmpW - 1, 1), 255);
        destroy_bitmap(b);
    }
}

TEST(Smoothie, PackedPicturesMatchTheirNibbles) {
    for (int f : pictureFlavours) {
        const unsigned char *a = flavourData[f];
        ASSERT_NE(a, nullptr) << f;
        BITMAP *b = (BITMAP *)smoothie(f);
        ASSERT_NE(b, nullptr) << f;
        // Rows start on a whole byte, so an odd width rounds up: 5 pixels take 3 bytes.
        int w = a[0], h = a[1], bytesPerRow = (w + 1) / 2;
        EXPECT_EQ(b->w, w) << f;
        EXPECT_EQ(b->h, h) << f;
        EXPECT_EQ(bitmap_color_depth(b), 8);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int v = a[2 + y * bytesPerRow + x / 2];
                // Even columns use the high nibble, odd ones the low, and only three bits count:
                // 0x9A gives pixels 1 and 2.
                int nib = x % 2 ? v & 7 : (v >> 4) & 7;
                ASSERT_EQ(getpixel(b, x, y), nib) << "flavour " << f << " at " << x << "," << y;
            }
        destroy_bitmap(b);
    }
}

TEST(Smoothie, SizedBlobsAreHeapCopiesWithTheirLength) {
    for (int f : blobFlavours) {
        const unsigned char *a = flavourData[f];
        ASSERT_NE(a, nullptr) << f;
        unsigned char *buf = (unsigned char *)smoothie(f);
        ASSERT_NE(buf, nullptr);
        EXPECT_NE(buf, a);
        // The little-endian length leaves out its own two bytes, hence len + 2 below. Flavour 11
        // starts F4 13, so 5108 bytes follow.
        size_t len = buf[0] | buf[1] << 8;
        EXPECT_EQ(std::memcmp(buf, a, len + 2), 0);
        EXPECT_EQ(std::memcmp(buf + 2, "IMPM", 4), 0) << f;
        std::free(buf);
    }
    unsigned char *title = (unsigned char *)smoothie(11);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title[0], 0xF4);
    EXPECT_EQ(title[1], 0x13);
    std::free(title);
}

TEST(Smoothie, EachCallGivesAnIndependentObject) {
    BITMAP *a = (BITMAP *)smoothie(12), *b = (BITMAP *)smoothie(12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    int before = getpixel(b, 8, 8);
    // Destroying one bitmap before reading the other would expose shared pixel storage.
    destroy_bitmap(a);
    EXPECT_EQ(getpixel(b, 8, 8), before);
    destroy_bitmap(b);
}

TEST(Smoothie, UnknownCharactersDrawNothingButAdvanceACell) {
    BITMAP *canvas = create_bitmap_ex(8, 200, 20);
    for (FONT *f : {sfont, lfont}) {
        clear_to_color(canvas, 0);
        // Background -1 is transparent on a canvas cleared to 0, so a nonzero pixel can only come
        // from a glyph.
        textout_ex(canvas, f, "a.,!?z", 0, 0, 1, -1);
        int ink = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 200; x++) ink += getpixel(canvas, x, y) != 0;
        EXPECT_EQ(ink, 0);
        EXPECT_EQ(text_length(f, "a.,!?z"), 6 * text_length(f, "A"));
    }
    destroy_bitmap(canvas);
}

} // namespace
