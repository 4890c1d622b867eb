// Drawing kit: the pattern fills and sprites that the kit draws a word at a time land on exactly
// the pixels Allegro's pattern modes and draw_sprite would, clipped alike, on pictures of any size.
#include "harness.h"

#include <random>
#include <string>

#include "shell/drawkit.h"
#include "shell/thegame.h"

namespace {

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

class DrawkitTest : public GameTest {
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

TEST_F(DrawkitTest, PatternFillsMatchAllegrosPatternModes) {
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

TEST_F(DrawkitTest, SpritesMatchDrawSprite) {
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

} // namespace
