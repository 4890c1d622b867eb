// Asset decoder: fonts and pictures as drawn in their sources, sized blobs as built in.
#include "harness.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../artsource.h"
#include "assets/smoothie.h"
#include "shell/drawkit.h"

namespace {

// The two lists and the font flavours 0 and 1 share out 0 to 24 with no overlap: 5 blobs, 18
// pictures and 2 fonts make 25. A flavour added to the catalogue belongs in one of them, and the
// 25 in the tests below moves with it.
const int blobFlavours[] = {11, 17, 21, 23, 24};
const int pictureFlavours[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 22};

TEST(Smoothie, FlavoursOutsideTheCatalogueGiveNothing) {
    // -1 and 25 are the nearest values outside the range on either side.
    for (int f : {-1, 25, -100, 1000}) EXPECT_EQ(smoothie(f), nullptr) << f;
}

TEST(Smoothie, EveryFlavourHasBuiltInData) {
    for (int f = 0; f < 25; f++) EXPECT_NE(flavourData[f], nullptr) << "flavour " << f;
}

// w and h are the size of a glyph, bmpW and bmpH that of the whole strip.
struct FontCase {
    int flavour, w, h, bmpW, bmpH;
};

// What grab_font_from_bitmap needs: 96 cells of W + 1 by H pixels, each framed by colour 255.
TEST(Smoothie, FontStripsBecomeGrabbableCellRows) {
    for (FontCase c : {FontCase{0, 5, 5, 673, 7}, FontCase{1, 8, 12, 961, 14}}) {
        BITMAP *b = (BITMAP *)smoothie(c.flavour);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->w, c.bmpW);
        EXPECT_EQ(b->h, c.bmpH);
        EXPECT_EQ(getpixel(b, 0, 0), 255);
        // One frame column and w + 1 pixels; the right edge of a cell is the frame column of the
        // next. The last cell needs one column more, so the small font's strip is 96 * 7 + 1 = 673
        // wide.
        int cellW = c.w + 2;
        for (int cell = 0; cell < 96; cell++) {
            EXPECT_EQ(getpixel(b, cell * cellW, 1), 255);
            EXPECT_EQ(getpixel(b, cell * cellW + 1, 0), 255);
            EXPECT_EQ(getpixel(b, cell * cellW + 1, c.h + 1), 255);
        }
        EXPECT_EQ(getpixel(b, c.bmpW - 1, 1), 255);
        destroy_bitmap(b);
    }
}

// Every capital and digit the game prints is the glyph as drawn in its font's source, with one
// blank column after it.
TEST(Smoothie, EveryCharacterPrintsAsDrawn) {
    std::vector<std::string> sources = sourcesIn("fonts", ".font");
    ASSERT_EQ(sources.size(), 2u);
    for (const std::string &path : sources) {
        Drawn d = readSource(path);
        FONT *f = d.flavour == 0 ? sfont : d.flavour == 1 ? lfont : nullptr;
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(d.glyphs.size(), 36u) << path;
        EXPECT_EQ(text_height(f), d.h) << path;
        // Two cells wide, so that ink spilling past the glyph's own cell is counted as wrong too.
        BITMAP *canvas = create_bitmap_ex(8, 2 * (d.w + 1), d.h);
        for (const auto &g : d.glyphs) {
            char s[2] = {g.first, 0};
            EXPECT_EQ(text_length(f, s), d.w + 1) << path << " '" << s << "'";
            clear_to_color(canvas, 0);
            textout_ex(canvas, f, s, 0, 0, 1, -1);
            int wrong = 0;
            for (int y = 0; y < d.h; y++)
                for (int x = 0; x < canvas->w; x++) {
                    // The width test comes first: it keeps the blank column and the second cell
                    // from reading past the end of the drawn row.
                    bool ink = x < d.w && g.second[y][x] == '#';
                    wrong += (getpixel(canvas, x, y) == 1) != ink;
                }
            EXPECT_EQ(wrong, 0) << path << " '" << s << "'";
        }
        destroy_bitmap(canvas);
    }
}

// Every picture shows as drawn in its source: each pixel's shade, and nothing beyond its edges.
TEST(Smoothie, PicturesAreAsDrawnInTheirSources) {
    std::set<int> seen;
    for (const std::string &path : sourcesIn("pictures", ".pic")) {
        Drawn d = readSource(path);
        seen.insert(d.flavour);
        ASSERT_EQ((int)d.rows.size(), d.h) << path;
        BITMAP *b = (BITMAP *)smoothie(d.flavour);
        ASSERT_NE(b, nullptr) << path;
        EXPECT_EQ(bitmap_color_depth(b), 8);
        ASSERT_EQ(b->w, d.w) << path;
        ASSERT_EQ(b->h, d.h) << path;
        int wrong = 0;
        for (int y = 0; y < d.h; y++)
            for (int x = 0; x < d.w; x++) {
                char c = d.rows[y][x];
                // A dot is shade 0 and a digit is its own value, so '3' must give pixel 3.
                wrong += getpixel(b, x, y) != (c == '.' ? 0 : c - '0');
            }
        EXPECT_EQ(wrong, 0) << path;
        destroy_bitmap(b);
    }
    // Fails both when a picture flavour has no source and when a source names a flavour outside
    // the list.
    EXPECT_EQ(seen, std::set<int>(std::begin(pictureFlavours), std::end(pictureFlavours)));
}

TEST(Smoothie, SizedBlobsAreHeapCopiesWithTheirLength) {
    for (int f : blobFlavours) {
        const unsigned char *a = flavourData[f];
        ASSERT_NE(a, nullptr) << f;
        unsigned char *buf = (unsigned char *)smoothie(f);
        ASSERT_NE(buf, nullptr);
        EXPECT_NE(buf, a);
        // The length is stored low byte first and leaves out its own two bytes, hence len + 2
        // below. The title's F4 13 reads as 0x13F4, 5108 bytes.
        size_t len = buf[0] | buf[1] << 8;
        EXPECT_EQ(std::memcmp(buf, a, len + 2), 0);
        EXPECT_EQ(std::memcmp(buf + 2, "IMPM", 4), 0) << f;
        // Blobs come from the heap and go back with free; fonts and pictures are bitmaps and need
        // destroy_bitmap.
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
    // Read before a is destroyed: pixels shared between the two would be lost with it.
    int before = getpixel(b, 8, 8);
    destroy_bitmap(a);
    EXPECT_EQ(getpixel(b, 8, 8), before);
    destroy_bitmap(b);
}

TEST(Smoothie, UnknownCharactersDrawNothingButAdvanceACell) {
    BITMAP *canvas = create_bitmap_ex(8, 200, 20);
    for (FONT *f : {sfont, lfont}) {
        clear_to_color(canvas, 0);
        textout_ex(canvas, f, "a.,!?z", 0, 0, 1, -1);
        int ink = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 200; x++) ink += getpixel(canvas, x, y) != 0;
        EXPECT_EQ(ink, 0);
        // Six characters take six full cells, so a character without a glyph still keeps the text
        // after it in its column.
        EXPECT_EQ(text_length(f, "a.,!?z"), 6 * text_length(f, "A"));
    }
    destroy_bitmap(canvas);
}

} // namespace
