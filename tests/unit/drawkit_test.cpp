// Drawing kit: progress bars, clocks with dim leading zeros, windows with their markers and
// shadow, the checkered shade and the game modes' frame, read back from buffa; and the pattern
// fills, sprites and text drawn a word at a time, pixel for pixel against Allegro's own drawing.
#include "harness.h"

#include <allegro/internal/aintern.h> // the library's own glyph drawing

#include <random>
#include <string>

#include "shell/drawkit.h"

namespace {

class DrawKit : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        clear_to_color(buffa, 4);
    }
    // The colours that occur in a rectangle of buffa, as a bit set.
    int coloursIn(int x1, int y1, int x2, int y2) {
        int set = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) set |= 1 << pixel(x, y);
        return set;
    }
    // Rightmost column of the bar's inside that shows the fill texture (prg1's pixels), or -1.
    int fillEnd(int x1, int x2, int y) {
        int end = -1;
        for (int x = x1 + 1; x <= x2 - 1; x++) {
            bool fill = true;
            for (int r = 0; r < 10 && fill; r++)
                fill = pixel(x, y + 1 + r) == getpixel(prg1, (x - x1 - 1) % prg1->w, r);
            bool track = true;
            for (int r = 0; r < 10 && track; r++)
                track = pixel(x, y + 1 + r) == getpixel(prg0, (x - x1 - 1) % prg0->w, r);
            if (fill && !track) end = x;
        }
        return end;
    }
};

TEST_F(DrawKit, BarsFillToWhereTheValueLies) {
    struct Case {
        int value, end; // -1: no fill at all
    } cases[] = {{0, -1}, {-3, -1}, {1, 35}, {5, 159}, {10, 315}, {11, 315}, {1000, 315}};
    for (const Case &c : cases) {
        clear_to_color(buffa, 4);
        drawBar(3, 316, 225, 0, 10, c.value);
        EXPECT_EQ(fillEnd(3, 316, 225), c.end) << "value " << c.value;
        EXPECT_EQ(pixel(317, 230), 4) << "nothing past the frame";
        EXPECT_EQ(pixel(316, 230), 2) << "the frame's right edge stays";
    }
    // The frame: shade-2 outline with shade-3 corners, 12 rows tall.
    EXPECT_EQ(pixel(3, 225), 3);
    EXPECT_EQ(pixel(316, 236), 3);
    EXPECT_EQ(pixel(100, 225), 2);
    EXPECT_EQ(pixel(100, 236), 2);
    EXPECT_EQ(pixel(3, 230), 2);
    EXPECT_EQ(pixel(100, 237), 4);
}

// Shades of a clock group: placeholder digit cells, the count's own digits, and the letter.
TEST_F(DrawKit, ClocksDimTheZerosBeforeTheFirstUnitThatCounts) {
    int hours = 0, minutes = 5, seconds = 3;
    displaytime(10, 20, NULL, NULL, &hours, &minutes, &seconds);
    const int cell = 9, pw = 2 * cell, group = pw + 6; // two digits and a letter a group
    auto digit = [&](int g, int d) {
        return coloursIn(10 + g * group + d * cell, 20, 10 + g * group + d * cell + 8, 31);
    };
    auto letter = [&](int g) {
        return coloursIn(10 + g * group + pw, 27, 10 + g * group + pw + 5, 31);
    };
    const int dim = 1 << 3, dark = 1 << 2;
    // Hours: two dim zeros and a dim H.
    EXPECT_EQ(digit(0, 0) & (dim | dark), dim);
    EXPECT_EQ(digit(0, 1) & (dim | dark), dim);
    EXPECT_EQ(letter(0) & (dim | dark), dim);
    // Minutes: a dim leading zero, a dark 5 and a dark M.
    EXPECT_EQ(digit(1, 0) & (dim | dark), dim);
    EXPECT_EQ(digit(1, 1) & (dim | dark), dark);
    EXPECT_EQ(letter(1) & (dim | dark), dark);
    // Seconds: after a unit that counts, the leading zero is dark too.
    EXPECT_EQ(digit(2, 0) & (dim | dark), dark);
    EXPECT_EQ(digit(2, 1) & (dim | dark), dark);
    EXPECT_EQ(letter(2) & (dim | dark), dark);

    clear_to_color(buffa, 4);
    int zero = 0, z2 = 0, z3 = 0;
    displaytime(10, 20, NULL, NULL, &zero, &z2, &z3);
    EXPECT_EQ(digit(1, 1) & (dim | dark), dim) << "all zero: dim but for the seconds";
    EXPECT_EQ(digit(2, 0) & (dim | dark), dim) << "the seconds' placeholder zero stays dim";
    EXPECT_EQ(digit(2, 1) & (dim | dark), dark) << "the seconds' own digit is always dark";
    EXPECT_EQ(letter(2) & (dim | dark), dark);
}

TEST_F(DrawKit, ClocksLeaveOutAbsentUnitsAndExtendLongCounts) {
    int years = 1234, seconds = 7;
    displaytime(100, 50, &years, NULL, NULL, NULL, &seconds);
    // Years and seconds only: "000Y" then "00S"; a four-digit year reaches one cell left.
    EXPECT_NE(coloursIn(91, 50, 99, 61) & (1 << 2), 0);
    EXPECT_EQ(coloursIn(100 + 27 + 6 + 18 + 6, 50, 200, 61), 1 << 4) << "nothing after seconds";
}

TEST_F(DrawKit, WindowsHaveAnOutlineAShadowBelowAndCentredMarkers) {
    drawWindow(50, 60, 150, 100, 1, 1, 1);
    EXPECT_EQ(pixel(49, 59), 3);
    EXPECT_EQ(pixel(151, 101), 3);
    EXPECT_EQ(pixel(100, 80), 4);
    // Markers: two free columns to each side, centred with truncating division.
    int my = (60 + 100) / 2 - obs->h / 2;
    for (int y = 60; y <= 100; y++) {
        EXPECT_EQ(pixel(50, y), 4);
        EXPECT_EQ(pixel(51, y), 4);
        EXPECT_EQ(pixel(149, y), 4);
        EXPECT_EQ(pixel(150, y), 4);
    }
    for (int y = 0; y < obs->h; y++)
        for (int x = 0; x < obs->w; x++) {
            int c = getpixel(obs, x, y);
            if (!c) continue;
            ASSERT_EQ(pixel(52 + x, my + y), c);
            ASSERT_EQ(pixel(150 - obs->w - 1 + x, my + y), c);
        }
    // The shadow: the pattern's rows under the outline, as wide as it and no wider.
    for (int r = 0; r < wshadow->h; r++)
        for (int x = 49; x <= 151; x++) {
            int want = getpixel(wshadow, ((x - 151) % 4 + 4) % 4, r) ? 1 : 4;
            ASSERT_EQ(pixel(x, 102 + r), want) << "shadow row " << r << " at " << x;
        }
    EXPECT_EQ(coloursIn(49, 102, 151, 102), 1 << 1) << "a solid line right under the outline";
    EXPECT_EQ(coloursIn(152, 60, 170, 115), 1 << 4) << "nothing to the right";
    EXPECT_EQ(coloursIn(49, 108, 151, 115), 1 << 4) << "the last pattern rows are empty";
}

TEST_F(DrawKit, TheShadeCoversHalfThePixelsInACheckerboard) {
    clear_to_color(buffa, 2);
    drawShade(1);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(pixel(x, y), (x + y) % 2 ? 2 : 1) << x << "," << y;
}

TEST_F(DrawKit, TheGameFrameHasStripsARuleAndAShadowOnThePlayArea) {
    drawBasicGameplay();
    EXPECT_EQ(coloursIn(0, 0, 319, 23), 1 << 4);
    EXPECT_EQ(coloursIn(0, 24, 319, 24), 1 << 3);
    EXPECT_EQ(coloursIn(0, 25, 319, 25), 1 << 1) << "the shadow's first row is solid";
    EXPECT_EQ(coloursIn(0, 33, 319, 214), 1 << 2);
    EXPECT_EQ(coloursIn(0, 215, 319, 215), 1 << 3);
    EXPECT_EQ(coloursIn(0, 216, 319, 239), 1 << 4);
    EXPECT_EQ(getpixel(buffa, 0, 0), 4);
}

TEST_F(DrawKit, EveryRoutineLeavesTheDrawingModeSolid) {
    drawShade(1);
    drawBar(3, 316, 225, 0, 10, 4);
    drawWindow(20, 20, 40, 40, 1, 1, 0);
    drawBasicGameplay();
    rectfill(buffa, 0, 0, 319, 239, 3); // a solid fill paints every pixel
    EXPECT_EQ(coloursIn(0, 0, 319, 239), 1 << 3);
}

// ---- the word-at-a-time drawing against Allegro's ----------------------------------------------

// Random shades 0..4; 0 is the transparent pixel of sprites and masked patterns.
BITMAP *noise(int w, int h, std::mt19937 &rng) {
    BITMAP *b = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) b->line[y][x] = (unsigned char)(rng() % 5);
    return b;
}

struct Clip {
    int x1, y1, x2, y2; // inclusive, as set_clip_rect takes them
};

class DrawKitLikeAllegro : public GameTest {
  protected:
    void TearDown() override {
        if (own) {
            destroy_bitmap(buffa);
            buffa = full;
        }
        set_clip_rect(buffa, 0, 0, buffa->w - 1, buffa->h - 1);
        GameTest::TearDown();
    }
    // Draws into a fresh noisy picture of w x h (standing in for buffa) clipped to c.
    void picture(int w, int h, Clip c) {
        if (own) destroy_bitmap(buffa);
        if (!own) full = buffa;
        own = true;
        buffa = noise(w, h, rng);
        set_clip_rect(buffa, c.x1, c.y1, c.x2, c.y2);
    }
    // Runs the kit's drawing on buffa and Allegro's on a copy of the same picture and clip.
    template <class Kit, class Ref>
    ::testing::AssertionResult agree(Kit kit, Ref ref, const std::string &what) {
        BITMAP *copy = create_bitmap_ex(8, buffa->w, buffa->h);
        blit(buffa, copy, 0, 0, 0, 0, buffa->w, buffa->h);
        set_clip_rect(copy, buffa->cl, buffa->ct, buffa->cr - 1, buffa->cb - 1);
        kit();
        ref(copy);
        ::testing::AssertionResult r = ::testing::AssertionSuccess();
        for (int y = 0; y < buffa->h && r; y++)
            for (int x = 0; x < buffa->w && r; x++)
                if (getpixel(buffa, x, y) != getpixel(copy, x, y))
                    r = ::testing::AssertionFailure()
                        << what << ": pixel (" << x << ", " << y << ") is " << getpixel(buffa, x, y)
                        << ", Allegro draws " << getpixel(copy, x, y);
        destroy_bitmap(copy);
        return r;
    }
    std::mt19937 rng{20240229};
    BITMAP *full = NULL;
    bool own = false;
};

// Whole-picture and clipped pictures, and one smaller than any fill or sprite.
const struct {
    int w, h;
    Clip clip;
} pictures[] = {
    {320, 240, {0, 0, 319, 239}},
    {320, 240, {13, 9, 290, 201}},
    {13, 5, {0, 0, 12, 4}},
};

TEST_F(DrawKitLikeAllegro, PatternFillsMatchAllegrosPatternModes) {
    // The game's own patterns, and others of every width the word fill takes and one it leaves
    // to Allegro (16 wide).
    std::vector<BITMAP *> made = {noise(1, 1, rng), noise(2, 4, rng), noise(8, 2, rng),
                                  noise(16, 4, rng)};
    std::vector<BITMAP *> patterns = {wshadow, prg0, prg1, shade};
    patterns.insert(patterns.end(), made.begin(), made.end());
    for (const auto &pic : pictures)
        for (BITMAP *pat : patterns)
            for (int mode : {DRAW_MODE_MASKED_PATTERN, DRAW_MODE_COPY_PATTERN})
                for (int n = 0; n < 12; n++) {
                    picture(pic.w, pic.h, pic.clip);
                    // Corners in either order, partly or wholly outside; anchors off the grid.
                    int x1 = (int)(rng() % 360) - 20, x2 = (int)(rng() % 360) - 20;
                    int y1 = (int)(rng() % 280) - 20, y2 = (int)(rng() % 280) - 20;
                    int ax = (int)(rng() % 19) - 9, ay = (int)(rng() % 19) - 9;
                    int colour = 1 + (int)(rng() % 4);
                    std::string what = std::to_string(pat->w) + "x" + std::to_string(pat->h) +
                                       " mode " + std::to_string(mode) + " on " +
                                       std::to_string(pic.w) + "x" + std::to_string(pic.h);
                    ASSERT_TRUE(
                        agree([&] { drawPattern(mode, pat, ax, ay, x1, y1, x2, y2, colour); },
                              [&](BITMAP *b) {
                                  drawing_mode(mode, pat, ax, ay);
                                  rectfill(b, x1, y1, x2, y2, colour);
                                  drawing_mode(DRAW_MODE_SOLID, NULL, 0, 0);
                              },
                              what));
                }
    for (BITMAP *b : made) destroy_bitmap(b);
}

TEST_F(DrawKitLikeAllegro, SpritesMatchDrawSprite) {
    const int sizes[][2] = {{1, 1}, {7, 3}, {9, 9}, {17, 40}, {266, 134}};
    for (const auto &pic : pictures)
        for (const auto &size : sizes)
            for (int n = 0; n < 12; n++) {
                picture(pic.w, pic.h, pic.clip);
                BITMAP *sprite = noise(size[0], size[1], rng);
                // Anywhere from wholly off the left and top to wholly off the right and bottom.
                int x = (int)(rng() % (pic.w + 2 * size[0])) - size[0];
                int y = (int)(rng() % (pic.h + 2 * size[1])) - size[1];
                ASSERT_TRUE(agree([&] { drawSprite(sprite, x, y); },
                                  [&](BITMAP *b) { draw_sprite(b, sprite, x, y); },
                                  std::to_string(size[0]) + "x" + std::to_string(size[1]) + " at " +
                                      std::to_string(x) + "," + std::to_string(y)));
                destroy_bitmap(sprite);
            }
}

// Both fonts through the faster glyph path, against the library's own drawing of the same text:
// every glyph, one the fonts lack, transparent and filled backgrounds, anywhere from wholly off
// the left and top to wholly off the right and bottom.
TEST_F(DrawKitLikeAllegro, TextMatchesAllegrosGlyphs) {
    ASSERT_NE(sfont->vtable, font_vtable_mono) << "the game's fonts take the faster path";
    ASSERT_NE(lfont->vtable, font_vtable_mono);
    const char *const texts[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", "FPS 60", "W", "a%"};
    for (const auto &pic : pictures)
        for (FONT *f : {sfont, lfont})
            for (const char *text : texts)
                for (int n = 0; n < 12; n++) {
                    picture(pic.w, pic.h, pic.clip);
                    int w = text_length(f, text), h = text_height(f);
                    int x = (int)(rng() % (pic.w + 2 * w)) - w;
                    int y = (int)(rng() % (pic.h + 2 * h)) - h;
                    int fg = 1 + (int)(rng() % 4), bg = n % 3 == 0 ? (int)(rng() % 5) : -1;
                    ASSERT_TRUE(agree([&] { textout_ex(buffa, f, text, x, y, fg, bg); },
                                      [&](BITMAP *b) {
                                          FONT_VTABLE *fast = f->vtable;
                                          f->vtable = font_vtable_mono;
                                          textout_ex(b, f, text, x, y, fg, bg);
                                          f->vtable = fast;
                                      },
                                      std::string(text) + " at " + std::to_string(x) + "," +
                                          std::to_string(y) + " bg " + std::to_string(bg)));
                }
}

} // namespace
