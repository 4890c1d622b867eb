// The large pictures (title logo halves, floor glow, armchair, remedy vial): the sizes, shades
// and layout facts the screens place them by, read back from the decoded pictures.
#include <allegro.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "assets/smoothie.h"

namespace {

// A decoded picture that destroys itself.
struct Pic {
    BITMAP *b;
    explicit Pic(int flavour) : b(static_cast<BITMAP *>(smoothie(flavour))) {}
    ~Pic() {
        if (b) destroy_bitmap(b);
    }
    Pic(const Pic &) = delete;
    Pic &operator=(const Pic &) = delete;
    int at(int x, int y) const { return getpixel(b, x, y); }
};

// A picture's pixels as a grid, [y][x].
using Grid = std::vector<std::vector<int>>;

Grid gridOf(const Pic &p) {
    Grid g(p.b->h, std::vector<int>(p.b->w));
    for (int y = 0; y < p.b->h; y++)
        for (int x = 0; x < p.b->w; x++) g[y][x] = p.at(x, y);
    return g;
}

// The two logo halves side by side, as the title screen shows them: 312 x 58.
Grid wholeLogo() {
    Pic l(7), r(8);
    Grid g = gridOf(l), right = gridOf(r);
    for (size_t y = 0; y < g.size(); y++) g[y].insert(g[y].end(), right[y].begin(), right[y].end());
    return g;
}

std::set<int> coloursIn(const Grid &g, int x1, int y1, int x2, int y2) {
    std::set<int> s;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) s.insert(g[y][x]);
    return s;
}

// Colour-0 pixels reachable from the picture's border through colour 0: the outside.
Grid outsideOf(const Grid &g) {
    int h = g.size(), w = g[0].size();
    Grid out(h, std::vector<int>(w, 0));
    std::vector<std::pair<int, int>> todo;
    for (int x = 0; x < w; x++) todo.push_back({x, 0}), todo.push_back({x, h - 1});
    for (int y = 0; y < h; y++) todo.push_back({0, y}), todo.push_back({w - 1, y});
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || out[y][x] || g[y][x] != 0) continue;
        out[y][x] = 1;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    return out;
}

TEST(LargePictures, SizesAndShades) {
    struct Case {
        int flavour, w, h;
        std::set<int> colours; // exactly the values the picture uses
    };
    const Case cases[] = {
        {7, 156, 58, {0, 1, 2, 3}}, {8, 156, 58, {0, 1, 2, 3}}, {15, 133, 36, {0, 3, 4}},
        {16, 25, 40, {0, 2, 3, 4}}, {22, 81, 105, {0, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flavour);
        Pic p(c.flavour);
        ASSERT_NE(p.b, nullptr);
        ASSERT_EQ(bitmap_color_depth(p.b), 8);
        ASSERT_EQ(p.b->w, c.w);
        ASSERT_EQ(p.b->h, c.h);
        EXPECT_EQ(coloursIn(gridOf(p), 0, 0, c.w - 1, c.h - 1), c.colours);
    }
}

// ---- title logo ------------------------------------------------------------------------------

TEST(Logo, LettersFillTheirRowsAndColumnsAndRow55IsEmpty) {
    Grid g = wholeLogo();
    // Letters only in the two dark shades, from the top row down to row 54.
    EXPECT_EQ(coloursIn(g, 0, 0, 311, 54), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(coloursIn(g, 0, 55, 311, 55), std::set<int>{0});
    auto rowHasInk = [&](int y) { return coloursIn(g, 0, y, 311, y) != std::set<int>{0}; };
    EXPECT_TRUE(rowHasInk(0));
    EXPECT_TRUE(rowHasInk(54));
    // From column 26 of the left half to column 129 of the right half (156 + 129).
    EXPECT_EQ(coloursIn(g, 0, 0, 25, 54), std::set<int>{0});
    EXPECT_EQ(coloursIn(g, 286, 0, 311, 54), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 26, 0, 26, 54), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 285, 0, 285, 54), std::set<int>{0});
}

TEST(Logo, NineSeparateLettersWithStrokesFiveToSevenWide) {
    Grid g = wholeLogo();
    // Count the 8-connected pieces of ink in rows 0..54: one per letter of PANACELLA.
    Grid seen(55, std::vector<int>(312, 0));
    int pieces = 0;
    for (int y0 = 0; y0 < 55; y0++)
        for (int x0 = 0; x0 < 312; x0++) {
            if (!g[y0][x0] || seen[y0][x0]) continue;
            pieces++;
            std::vector<std::pair<int, int>> todo = {{x0, y0}};
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                if (x < 0 || y < 0 || x >= 312 || y >= 55 || seen[y][x] || !g[y][x]) continue;
                seen[y][x] = 1;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) todo.push_back({x + dx, y + dy});
            }
        }
    EXPECT_EQ(pieces, 9);
    // Row 33 lies below the middle bars and above the feet: it cuts only upright strokes.
    int run = 0;
    for (int x = 0; x <= 312; x++) {
        if (x < 312 && g[33][x]) {
            run++;
            continue;
        }
        if (run) {
            EXPECT_TRUE(run >= 5 && run <= 7) << "stroke of " << run << " ending at " << x;
        }
        run = 0;
    }
}

TEST(Logo, UpperPartShade2LowerShade1SplitSlantingUpToTheRight) {
    Grid g = wholeLogo();
    int prevSplit = 99, columns = 0;
    for (int x = 0; x < 312; x++) {
        int lastDark2 = -1, firstShade1 = -1;
        for (int y = 0; y < 55; y++) {
            if (g[y][x] == 2) lastDark2 = y;
            if (g[y][x] == 1 && firstShade1 < 0) firstShade1 = y;
        }
        if (lastDark2 >= 0 && firstShade1 >= 0) {
            EXPECT_LT(lastDark2, firstShade1) << "shade 2 below shade 1 in column " << x;
        }
        if (lastDark2 < 0 || firstShade1 < 0 || firstShade1 != lastDark2 + 1) continue;
        // The column's stroke crosses the split here.
        columns++;
        if (x < 156) {
            EXPECT_TRUE(firstShade1 >= 29 && firstShade1 <= 40) << "left column " << x;
        } else {
            EXPECT_TRUE(firstShade1 >= 17 && firstShade1 <= 28) << "right column " << x - 156;
        }
        EXPECT_LE(firstShade1, prevSplit) << "split drops again at column " << x;
        prevSplit = firstShade1;
    }
    EXPECT_GE(columns, 100);
}

TEST(Logo, RuleIsShade2InTheMiddleAndDissolvesIntoShade3AtTheOuterEnds) {
    Grid g = wholeLogo();
    // Toward the seam (the inner half of each half): a solid two-pixel shade-2 rule.
    EXPECT_EQ(coloursIn(g, 78, 56, 233, 57), std::set<int>{2});
    // The outermost columns of each half: a shade-3 dither with gaps, no shade 2.
    EXPECT_EQ(coloursIn(g, 0, 56, 11, 57), (std::set<int>{0, 3}));
    EXPECT_EQ(coloursIn(g, 300, 56, 311, 57), (std::set<int>{0, 3}));
    EXPECT_EQ(coloursIn(g, 0, 56, 311, 57), (std::set<int>{0, 2, 3}));
}

// ---- faith-healing scene ---------------------------------------------------------------------

TEST(Glow, OvalFillsItsBoxSparseAtTheRimSolidInsideWithADottedLightCore) {
    Pic p(15);
    Grid g = gridOf(p);
    EXPECT_NE(coloursIn(g, 0, 0, 132, 0), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 0, 35, 132, 35), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 0, 0, 0, 35), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 132, 0, 132, 35), std::set<int>{0});
    for (auto [x, y] : {std::pair{0, 0}, {132, 0}, {0, 35}, {132, 35}}) EXPECT_EQ(g[y][x], 0);

    // Lit share of each ring of the oval, by radius relative to the box's half-sizes.
    const double bands[] = {1.05, 0.85, 0.65, 0.45, 0.0};
    double share[4];
    for (int b = 0; b < 4; b++) {
        int lit = 0, all = 0;
        for (int y = 0; y < 36; y++)
            for (int x = 0; x < 133; x++) {
                double u = (x - 66) / 66.5, v = (y - 17.5) / 18.0, r2 = u * u + v * v;
                if (r2 > bands[b] * bands[b] || r2 <= bands[b + 1] * bands[b + 1]) continue;
                all++;
                lit += g[y][x] != 0;
                // Shade 4 only in the core.
                if (g[y][x] == 4) {
                    EXPECT_LT(r2, 0.45 * 0.45) << x << "," << y;
                }
            }
        share[b] = double(lit) / all;
    }
    EXPECT_LT(share[0], 0.3);
    EXPECT_LT(share[0], share[1]);
    EXPECT_LT(share[1], share[2]);
    EXPECT_EQ(share[3], 1.0);
    // Dotted core: shade 4 among shade 3 at the centre.
    EXPECT_EQ(coloursIn(g, 60, 15, 72, 20), (std::set<int>{3, 4}));
}

TEST(Armchair, BackrestSeatEdgeAndLowerPart) {
    Pic p(16);
    Grid g = gridOf(p);
    // Backrest: rows 0-17 within columns 5-19, using both, hatched in shades 3 and 4 along
    // diagonals: inside the panel every light pixel continues diagonally and none touches
    // another side by side.
    EXPECT_EQ(coloursIn(g, 0, 0, 4, 17), std::set<int>{0});
    EXPECT_EQ(coloursIn(g, 20, 0, 24, 17), std::set<int>{0});
    EXPECT_EQ(coloursIn(g, 5, 0, 19, 17), (std::set<int>{0, 3, 4}));
    EXPECT_EQ(coloursIn(g, 5, 5, 19, 17).count(0), 0u);
    auto is4 = [&](int x, int y) { return g[y][x] == 4; };
    for (int y = 1; y <= 16; y++)
        for (int x = 6; x <= 18; x++) {
            if (!is4(x, y)) continue;
            EXPECT_FALSE(is4(x + 1, y) || is4(x, y + 1)) << x << "," << y;
            EXPECT_TRUE(is4(x + 1, y - 1) || is4(x - 1, y + 1) || is4(x + 1, y + 1) ||
                        is4(x - 1, y - 1))
                << x << "," << y;
        }
    // Rows 18-19: a shade-3 edge wider than the backrest.
    EXPECT_EQ(coloursIn(g, 5, 18, 19, 19), std::set<int>{3});
    EXPECT_EQ(coloursIn(g, 0, 18, 24, 19), (std::set<int>{0, 3}));
    EXPECT_EQ(g[18][4], 3);
    EXPECT_EQ(g[18][20], 3);
    // Rows 20-39: 25 wide, shade-4 top rows, arms at both sides down to the floor.
    EXPECT_EQ(coloursIn(g, 1, 20, 23, 21), std::set<int>{4});
    EXPECT_EQ(coloursIn(g, 0, 21, 24, 38).count(0), 0u);
    // Seat front (columns 5-19 below the top rows): vertical strokes of shades 2 and 3 near the
    // top, each column keeping its shade for rows, and solid shade 2 at the bottom.
    EXPECT_EQ(coloursIn(g, 5, 23, 19, 28), (std::set<int>{2, 3}));
    for (int x = 5; x <= 19; x++) EXPECT_EQ(coloursIn(g, x, 23, x, 28).size(), 1u) << x;
    EXPECT_EQ(coloursIn(g, 5, 37, 19, 39), std::set<int>{2});
}

TEST(Armchair, StandsOnTheGlowInTheComposedScene) {
    // Composed as the faith-healing screen does: glow at (0, 31), then the chair at (53, 0), so
    // the chair's last row (39) falls on the glow's back half (its middle is row 31 + 17).
    Pic glow(15), chair(16);
    BITMAP *scene = create_bitmap_ex(8, 133, 67);
    clear_to_color(scene, 0);
    draw_sprite(scene, glow.b, 0, 31);
    draw_sprite(scene, chair.b, 53, 0);
    int base = 0, lit = 0;
    for (int x = 53; x < 78; x++) {
        base += getpixel(scene, x, 39) != 0;
        lit += getpixel(scene, x, 40) != 0;
    }
    EXPECT_GE(base, 20) << "the chair stands on its last row";
    EXPECT_GE(lit, 13) << "the floor under the chair is lit";
    destroy_bitmap(scene);
}

// ---- remedy vial -----------------------------------------------------------------------------

TEST(Vial, LeansRightWithTheRoundedClosedEndAtTheLowerLeft) {
    Pic p(22);
    Grid g = gridOf(p);
    auto meanX = [&](int y1, int y2) {
        int sum = 0, n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = 0; x < 81; x++)
                if (g[y][x]) sum += x, n++;
        return n ? double(sum) / n : -1.0;
    };
    // The glass fills the box's height, its mouth to the upper right and its end lower left.
    EXPECT_NE(coloursIn(g, 0, 0, 80, 0), std::set<int>{0});
    EXPECT_NE(coloursIn(g, 0, 104, 80, 104), std::set<int>{0});
    EXPECT_GT(meanX(0, 34), 45);
    EXPECT_LT(meanX(70, 104), 30);
    // Rounded: the closed end narrows row by row to a short lowest row.
    auto width = [&](int y) {
        int first = -1, last = -1;
        for (int x = 0; x < 81; x++)
            if (g[y][x]) {
                if (first < 0) first = x;
                last = x;
            }
        return last - first + 1;
    };
    EXPECT_LT(width(104), width(102));
    EXPECT_LT(width(102), width(100));
    EXPECT_LT(width(104), 12);
}

TEST(Vial, Shade4OutlineSolidRemedyBelowLightlyDottedGlassAboveHighlightOnTheLeft) {
    Pic p(22);
    Grid g = gridOf(p);
    Grid out = outsideOf(g);
    auto outside = [&](int x, int y) { return x < 0 || y < 0 || x >= 81 || y >= 105 || out[y][x]; };
    // The outline: every pixel of the vial that borders the outside is shade 4, and it closes
    // the glass all round (the outside never reaches the dots inside).
    for (int y = 0; y < 105; y++)
        for (int x = 0; x < 81; x++) {
            bool border =
                outside(x + 1, y) || outside(x - 1, y) || outside(x, y + 1) || outside(x, y - 1);
            if (g[y][x] && border) {
                EXPECT_EQ(g[y][x], 4) << x << "," << y;
            }
        }

    // Inside: not outside and not touching it. Below the remedy's level every inside pixel is
    // shade 3 or a highlight dot; above it the glass is mostly clear with a few shade-3 dots.
    int level = -1, clear = 0, dots = 0, highlights = 0;
    for (int y = 25; y < 105; y++) {
        int first = -1, last = -1;
        std::vector<int> inside;
        for (int x = 0; x < 81; x++) {
            bool in = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) in = in && !outside(x + dx, y + dy);
            if (!in) continue;
            inside.push_back(x);
            if (first < 0) first = x;
            last = x;
        }
        if (inside.empty()) continue;
        bool solid = true;
        for (int x : inside) {
            solid = solid && g[y][x] != 0;
            if (g[y][x] == 4) {
                highlights++;
                EXPECT_LT(x, (first + last) / 2) << "highlight right of the middle at row " << y;
                EXPECT_NE(y + 1 < 105 ? g[y + 1][x] : 0, 4)
                    << "highlight not dotted at " << x << "," << y;
            }
        }
        if (solid && level < 0) level = y;
        if (level >= 0) {
            EXPECT_TRUE(solid) << "gap in the remedy at row " << y;
            continue;
        }
        for (int x : inside) (g[y][x] == 3 ? dots : clear)++;
    }
    EXPECT_GT(level, 40);
    EXPECT_LT(level, 80);
    EXPECT_GT(dots, 20);
    EXPECT_LT(dots * 4, clear);
    EXPECT_GT(highlights, 15);
}

TEST(Vial, HoldsTheRestingGlintsOfTheHomeopathyScreen) {
    // The screen draws the vial's top-left at (120, 68) and spawns its glint centred at
    // x = r2 % 30 - (r1 % 64) / 2 + 151, y = r1 % 64 + 83: each must land on the glass (inside
    // its outline) or within a sparkle's reach of it, 4 pixels.
    Pic p(22);
    Grid out = outsideOf(gridOf(p));
    int misses = 0;
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 30; b++) {
            int x = b - a / 2 + 151 - 120, y = a + 83 - 68;
            bool near = false;
            for (int dx = -4; dx <= 4; dx++)
                near = near || (x + dx >= 0 && x + dx < 81 && !out[y][x + dx]);
            if (!near && misses++ == 0) ADD_FAILURE() << "glint in the air at " << x << "," << y;
        }
    EXPECT_EQ(misses, 0);
}

} // namespace
