// The four pattern pictures the drawing kit tiles: their exact rows, as the kit relies on them.
#include "harness.h"

#include "assets/smoothie.h"

namespace {

struct Rows {
    int flavour, w, h;
    std::vector<std::string> rows; // '.' colour 0, digits the colour; shorter: the rest all 0
};

std::string rowOf(BITMAP *b, int y) {
    std::string s;
    for (int x = 0; x < b->w; x++) {
        int c = getpixel(b, x, y);
        s += c ? char('0' + c) : '.';
    }
    return s;
}

TEST(Patterns, WindowShadowAndCheckerAreExactly) {
    const Rows cases[] = {
        // Shadow: all four; the last three; first and third; second and fourth; first; third.
        {13, 4, 8, {"1111", ".111", "1.1.", ".1.1", "1...", "..1.", "....", "...."}},
        {20,
         8,
         8,
         {"4.4.4.4.", ".4.4.4.4", "4.4.4.4.", ".4.4.4.4", "4.4.4.4.", ".4.4.4.4", "4.4.4.4.",
          ".4.4.4.4"}},
    };
    for (const Rows &c : cases) {
        BITMAP *b = (BITMAP *)smoothie(c.flavour);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->w, c.w);
        ASSERT_EQ(b->h, c.h);
        for (int y = 0; y < c.h; y++)
            EXPECT_EQ(rowOf(b, y), c.rows[y]) << c.flavour << " row " << y;
        destroy_bitmap(b);
    }
}

// The bar textures: ten shown rows of the stated shades, darkening (track: lightening) from the
// top down, and six unseen rows of colour 0.
TEST(Patterns, BarTexturesShadeTheirTenRows) {
    struct Case {
        int flavour, w, allowed, topShade, bottomShade;
    } cases[] = {{18, 4, (1 << 2) | (1 << 3), 2, 3}, {19, 2, (1 << 2) | (1 << 3) | (1 << 4), 4, 2}};
    for (const Case &c : cases) {
        BITMAP *b = (BITMAP *)smoothie(c.flavour);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->w, c.w);
        EXPECT_EQ(b->h, 16);
        double prev = c.topShade;
        for (int y = 0; y < 16; y++) {
            double sum = 0;
            for (int x = 0; x < b->w; x++) {
                int p = getpixel(b, x, y);
                if (y >= 10) {
                    EXPECT_EQ(p, 0) << c.flavour << " row " << y;
                    continue;
                }
                EXPECT_TRUE(c.allowed & (1 << p)) << c.flavour << " row " << y;
                sum += p;
            }
            if (y >= 10) continue;
            double mean = sum / b->w;
            // Monotone from the top shade towards the bottom shade.
            if (c.topShade < c.bottomShade) {
                EXPECT_GE(mean, prev) << c.flavour << " row " << y;
            } else {
                EXPECT_LE(mean, prev) << c.flavour << " row " << y;
            }
            prev = mean;
            if (y == 0) {
                EXPECT_EQ(mean, c.topShade) << c.flavour;
            }
            if (y == 9) {
                EXPECT_EQ(mean, c.bottomShade) << c.flavour;
            }
        }
        destroy_bitmap(b);
    }
}

} // namespace
