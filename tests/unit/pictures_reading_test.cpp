// What makes the pictures and the small font read at the window's 2x scale, beyond their sizes
// and shades: even letter weight, an armchair set off from the floor, a logo split that never
// notches a stroke, a beat that hides the letters it crosses, a glow without a seam, and a vial
// that reads as glass.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/smoothie.h"

namespace {

using Grid = std::vector<std::vector<int>>; // [y][x]
using Point = std::pair<int, int>;          // (x, y)

Grid decode(int flavour) {
    BITMAP *b = static_cast<BITMAP *>(smoothie(flavour));
    if (!b) {
        ADD_FAILURE() << "flavour " << flavour << " does not decode";
        return Grid(1, std::vector<int>(1, 0));
    }
    Grid g(b->h, std::vector<int>(b->w));
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++) g[y][x] = getpixel(b, x, y);
    destroy_bitmap(b);
    return g;
}

int at(const Grid &g, int x, int y) {
    return y < 0 || x < 0 || y >= (int)g.size() || x >= (int)g[0].size() ? 0 : g[y][x];
}

// Colour-0 pixels reachable from the picture's border through colour 0.
std::set<Point> outsideOf(const Grid &g) {
    int h = g.size(), w = g[0].size();
    std::set<Point> out;
    std::vector<Point> todo;
    for (int x = 0; x < w; x++) todo.push_back({x, 0}), todo.push_back({x, h - 1});
    for (int y = 0; y < h; y++) todo.push_back({0, y}), todo.push_back({w - 1, y});
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || g[y][x] != 0 || !out.insert({x, y}).second)
            continue;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    return out;
}

// The 8-connected pieces of the pixels in a set.
std::vector<std::set<Point>> pieces(std::set<Point> left) {
    std::vector<std::set<Point>> all;
    while (!left.empty()) {
        std::set<Point> piece;
        std::vector<Point> todo = {*left.begin()};
        while (!todo.empty()) {
            Point p = todo.back();
            todo.pop_back();
            if (!left.erase(p)) continue;
            piece.insert(p);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) todo.push_back({p.first + dx, p.second + dy});
        }
        all.push_back(piece);
    }
    return all;
}

// ---- small font -------------------------------------------------------------------------------

TEST(SmallFont, EveryGlyphSpansItsCellAndCarriesTwoPixelStrokes) {
    Grid carrier = decode(0);
    const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char ch : glyphs) {
        int x0 = (ch - 32) * 7 + 1, ink = 0, inRuns = 0;
        bool left = false, right = false;
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 5; c++) {
                if (at(carrier, x0 + c, 1 + r) != 1) continue;
                ink++;
                inRuns +=
                    at(carrier, x0 + c - 1, 1 + r) == 1 || at(carrier, x0 + c + 1, 1 + r) == 1;
                left |= c == 0;
                right |= c == 4;
            }
        // A glyph that leaves its first or last column blank opens a gap inside words.
        EXPECT_TRUE(left && right) << ch << " does not span its cell";
        // One-pixel strokes make a glyph pale beside the rest.
        EXPECT_GE(inRuns * 10, ink * 7) << ch << " is drawn in thin strokes";
    }
}

// ---- armchair ---------------------------------------------------------------------------------

TEST(ArmchairReads, FramedBackrestAndASeatFrontSetOffFromTheFloor) {
    Grid g = decode(16);
    // A light frame round the hatched backrest: its sides and its bottom row.
    for (int y = 2; y <= 17; y++) {
        EXPECT_EQ(g[y][5], 4) << "left side of the frame, row " << y;
        EXPECT_EQ(g[y][19], 4) << "right side of the frame, row " << y;
    }
    for (int x = 5; x <= 19; x++) EXPECT_EQ(g[17][x], 4) << "bottom of the frame, column " << x;
    // Between the seat front and the floor a light rail runs across the whole chair.
    bool rail = false;
    for (int y = 29; y <= 36 && !rail; y++) {
        rail = true;
        for (int x = 0; x < 25; x++) rail = rail && g[y][x] >= 3;
    }
    EXPECT_TRUE(rail) << "no light rail across the chair above the floor";
    // Where the seat front sinks into shade 2, no light pixel stands alone in the dark.
    for (int y = 29; y <= 36; y++)
        for (int x = 5; x <= 19; x++) {
            bool alone = g[y][x] >= 3;
            for (auto [dx, dy] : {Point{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                alone = alone && g[y + dy][x + dx] < 3;
            EXPECT_FALSE(alone) << "stray pixel at " << x << "," << y;
        }
}

// ---- title logo and pulses --------------------------------------------------------------------

TEST(LogoReads, TheSplitIsLevelWithinEachLetter) {
    Grid l = decode(7), r = decode(8);
    Grid g = l;
    for (size_t y = 0; y < g.size(); y++) g[y].insert(g[y].end(), r[y].begin(), r[y].end());
    std::set<Point> ink;
    for (int y = 0; y < 55; y++)
        for (int x = 0; x < 312; x++)
            if (g[y][x]) ink.insert({x, y});
    std::vector<std::set<Point>> letters = pieces(ink);
    ASSERT_EQ(letters.size(), 9u);
    for (const std::set<Point> &letter : letters) {
        // The first dark row of every column where a stroke runs from light into dark.
        std::set<int> splits;
        for (auto [x, y] : letter)
            if (g[y][x] == 1 && y > 0 && g[y - 1][x] == 2) splits.insert(y);
        EXPECT_EQ(splits.size(), 1u)
            << "the split notches the letter starting at column " << letter.begin()->first;
    }
}

TEST(PulseReads, NoLetterShowsThroughTheBeat) {
    for (int flavour : {9, 10}) {
        Grid g = decode(flavour);
        std::set<Point> out = outsideOf(g);
        int enclosed = 0;
        for (int y = 0; y < (int)g.size(); y++)
            for (int x = 0; x < (int)g[0].size(); x++)
                enclosed += g[y][x] == 0 && !out.count({x, y});
        EXPECT_EQ(enclosed, 0) << "flavour " << flavour
                               << ": transparent pixels inside the peak or trough";
    }
}

// ---- floor glow -------------------------------------------------------------------------------

TEST(GlowReads, DensityFallsRingByRingAndTheMiddleRowsAreNoMirrorCopies) {
    Grid g = decode(15);
    // Lit share in thin rings from the solid middle out to the rim: it falls in every ring, by
    // no big step. A few dither levels show instead as flat bands with steps between them.
    std::map<int, std::pair<int, int>> rings; // ring -> (lit, all)
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 133; x++) {
            double u = (x - 66) / 66.5, v = (y - 17.5) / 18.0, rr = u * u + v * v;
            if (rr < 0.5 * 0.5 || rr >= 1) continue;
            auto &ring = rings[int((std::sqrt(rr) - 0.5) / 0.05)];
            ring.first += g[y][x] != 0;
            ring.second++;
        }
    double prev = 1.05;
    for (auto &[ring, n] : rings) {
        double share = double(n.first) / n.second;
        EXPECT_GT(prev - share, 0.03) << "a flat band at ring " << ring;
        EXPECT_LT(prev - share, 0.2) << "a step at ring " << ring;
        prev = share;
    }
    // A dither mirrored about the middle makes rows 17 and 18 copies of each other: a seam.
    int dithered = 0, same = 0;
    for (int x = 0; x < 133; x++) {
        if (g[17][x] == 3 && g[18][x] == 3) continue; // solid or lit alike
        dithered++;
        same += g[17][x] == g[18][x];
    }
    EXPECT_LT(same * 2, dithered) << "the middle rows repeat each other";
}

// ---- remedy vial ------------------------------------------------------------------------------

struct Vial {
    Grid g = decode(22);
    std::set<Point> out = outsideOf(g);
    // The remedy's first row: the first row from 25 down that is solid between its ends.
    int level() const {
        for (int y = 25; y < 105; y++) {
            int first = -1, last = -1;
            for (int x = 0; x < 81; x++)
                if (g[y][x]) last = x, first = first < 0 ? x : first;
            bool solid = first >= 0;
            for (int x = first; solid && x <= last; x++) solid = g[y][x] != 0;
            if (solid) return y;
        }
        return -1;
    }
    bool onOutline(int x, int y) const {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (out.count({x + dx, y + dy}) || x + dx < 0 || x + dx > 80) return true;
        return false;
    }
};

TEST(VialReads, OpenMouthAndASurfaceLine) {
    Vial v;
    // The opening: enclosed transparent pixels in the rim, apart from the clear glass below it.
    std::set<Point> enclosed;
    for (int y = 0; y < 105; y++)
        for (int x = 0; x < 81; x++)
            if (v.g[y][x] == 0 && !v.out.count({x, y})) enclosed.insert({x, y});
    size_t mouth = 0;
    for (const auto &piece : pieces(enclosed)) {
        bool high = true;
        for (auto p : piece) high = high && p.second < 25;
        if (high) mouth = std::max(mouth, piece.size());
    }
    EXPECT_GE(mouth, 10u) << "the rim is closed: no opening inside it";
    int level = v.level(), run = 0, best = 0;
    ASSERT_GT(level, 40);
    for (int x = 0; x < 81; x++) {
        run = v.g[level][x] == 4 && !v.onOutline(x, level) ? run + 1 : 0;
        best = std::max(best, run);
    }
    EXPECT_GE(best, 6) << "no bright surface line on the remedy";
}

TEST(VialReads, HighlightInLongDashesAndDotsInLinesWithTheTube) {
    Vial v;
    int level = v.level();
    std::set<Point> highlight, dots;
    for (int y = 20; y < level; y++)
        for (int x = 0; x < 81; x++) {
            if (v.onOutline(x, y)) continue;
            if (v.g[y][x] == 4) highlight.insert({x, y});
            bool alone = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if ((dx || dy) && at(v.g, x + dx, y + dy) == 3) alone = false;
            if (v.g[y][x] == 3 && alone) dots.insert({x, y});
        }
    int dashes = 0;
    for (const auto &piece : pieces(highlight)) dashes += piece.size() >= 8;
    EXPECT_GE(dashes, 2) << "the highlight is not a few long dashes";
    // The tube's axis runs one column left per two rows down; across it, two columns right per
    // row down. Tinting dots line up both ways.
    ASSERT_GT(dots.size(), 20u);
    int along = 0, across = 0;
    for (auto [x, y] : dots) {
        bool a = false, c = false;
        for (int k = 1; k <= 4; k++) {
            a |= dots.count({x - k, y + 2 * k}) || dots.count({x + k, y - 2 * k});
            c |= dots.count({x + 2 * k, y + k}) || dots.count({x - 2 * k, y - k});
        }
        along += a;
        across += c;
    }
    EXPECT_GE(along * 10, (int)dots.size() * 8) << "dots do not follow the tube";
    EXPECT_GE(across * 10, (int)dots.size() * 8) << "dots do not line up across the tube";
}

} // namespace
