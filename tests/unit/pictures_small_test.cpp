// Pins what the game relies on in the two fonts
// (flavours 0, 1) and the small pictures: particles 2-6, pulses 9 and 10, menu cursor 12 and
// window end marker 14. Each test decodes through smoothie, so it fails when a source drifts.
// The harness's global environment (harness.cpp) has brought the library up and made the fonts.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/smoothie.h"
#include "shell/drawkit.h"

namespace {

using Point = std::pair<int, int>; // (x, y)

// A decoded picture copied out of its bitmap; pixels outside it read as transparent (0).
struct Pic {
    // A picture that failed to decode keeps w and h at 0, so at() answers 0 everywhere and loops
    // over its pixels do nothing; the tests then fail on their expectations instead of reading
    // past px.
    int w = 0, h = 0;
    // Rows one after another from the top: pixel (2, 1) of a 9-wide picture is px[1 * 9 + 2],
    // element 11.
    std::vector<int> px;
    // The bounds are tested before px is indexed, because the neighbour checks below ask for
    // columns and rows such as -1 or w.
    int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[y * w + x]; }
    int count(int c) const {
        int n = 0;
        for (int v : px) n += v == c;
        return n;
    }
    std::set<int> colours() const { return std::set<int>(px.begin(), px.end()); }
    // The result is a set, so a test can compare it with a literal list of points written in any
    // order.
    std::set<Point> where(int c) const {
        std::set<Point> s;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (at(x, y) == c) s.insert({x, y});
        return s;
    }
    std::vector<int> columnsOf(int c, int y) const {
        std::vector<int> xs;
        for (int x = 0; x < w; x++)
            if (at(x, y) == c) xs.push_back(x);
        return xs;
    }
};

Pic decode(int flavour) {
    Pic p;
    BITMAP *b = (BITMAP *)smoothie(flavour);
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with the
    // empty Pic.
    if (!b) {
        ADD_FAILURE() << "flavour " << flavour << " does not decode";
        return p;
    }
    p.w = b->w;
    p.h = b->h;
    // The rows must be the outer loop: at() finds a pixel by y * w + x, and px gets its order from
    // nothing but these push_back calls.
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) p.px.push_back(getpixel(b, x, y));
    // The bitmap is this function's to free once its pixels are copied; the size and the pixels
    // must be read before this point.
    destroy_bitmap(b);
    return p;
}

const int N4[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The pixels of colour c reachable from start through neighbours of colour c (4- or
// 8-connected).
std::set<Point> component(const Pic &p, Point start, bool eight) {
    // The colour to follow is taken from the start pixel, not passed in. A start on the wrong
    // colour gives a patch of that other colour, which the callers' set comparisons then reject.
    int c = p.at(start.first, start.second);
    std::set<Point> seen = {start};
    std::vector<Point> todo = {start};
    while (!todo.empty()) {
        Point q = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                // Skips the pixel itself and, in 4-connected mode, the diagonal steps, where dx
                // and dy are both non-zero.
                if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
                Point n = {q.first + dx, q.second + dy};
                // at() reads 0 outside the picture, so without this test a fill of colour 0 would
                // leave the picture and never end.
                if (n.first < 0 || n.second < 0 || n.first >= p.w || n.second >= p.h) continue;
                // insert() reports true only the first time a point is added, so a pixel is queued
                // once at most and the loop finishes.
                if (p.at(n.first, n.second) == c && seen.insert(n).second) todo.push_back(n);
            }
    }
    return seen;
}

// Outline: opaque pixels with a transparent pixel (or the picture's edge) beside them.
bool onRim(const Pic &p, int x, int y) {
    if (p.at(x, y) == 0) return false;
    // A pixel on the picture's edge counts as rim through at() returning 0 outside: an opaque (0,
    // 7) has the transparent neighbour (-1, 7).
    for (auto &d : N4)
        if (p.at(x + d[0], y + d[1]) == 0) return true;
    return false;
}

// ---- sizes and colours ------------------------------------------------------------------

struct Catalogued {
    int flavour, w, h;
    std::set<int> colours; // exactly the colour values the picture uses
};

const Catalogued pictures[] = {
    {2, 9, 9, {0, 3}},          {3, 9, 9, {0, 3, 4}},
    {4, 9, 9, {0, 3, 4}},       {5, 9, 9, {0, 3, 4}},
    {6, 9, 9, {0, 3}},          {9, 33, 34, {0, 2, 3, 4}},
    {10, 25, 18, {0, 2, 3, 4}}, {12, 16, 16, {0, 1, 2, 3, 4}},
    {14, 15, 15, {0, 2, 3, 4}},
};

TEST(SmallPictures, SizesAndColoursAreTheCatalogues) {
    for (const Catalogued &c : pictures) {
        SCOPED_TRACE("flavour " + std::to_string(c.flavour));
        Pic p = decode(c.flavour);
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        // The sets must be equal, so a listed shade that the picture no longer uses fails just as
        // an extra one does.
        EXPECT_EQ(p.colours(), c.colours);
    }
}

// ---- particles --------------------------------------------------------------------------

struct ParticleCounts {
    // The centre pixel is included in the shade counts. For flavour 2, one shade-3 pixel in all
    // and a centre of 3 together fix where that pixel lies.
    int flavour, shade3, shade4, centre;
};

const ParticleCounts particleCounts[] = {
    {2, 1, 0, 3},  // speck: one shade-3 pixel, at the centre
    {3, 8, 1, 4},  // sparkle: shade-4 centre, eight shade-3 pixels
    {4, 12, 5, 4}, // burst: five shade-4 core pixels among twelve shade-3 pixels
    {5, 4, 1, 4},  // scatter: shade-4 centre, four shade-3 pixels
    {6, 4, 0, 0},  // ring: four shade-3 pixels, centre empty
};

TEST(Particles, PixelCountsAndCentre) {
    for (const ParticleCounts &c : particleCounts) {
        SCOPED_TRACE("flavour " + std::to_string(c.flavour));
        Pic p = decode(c.flavour);
        EXPECT_EQ(p.count(3), c.shade3);
        EXPECT_EQ(p.count(4), c.shade4);
        // (4, 4) is the middle of a 9 by 9 picture, with four pixels on each side of it.
        EXPECT_EQ(p.at(4, 4), c.centre);
    }
}

TEST(Particles, SparkleAndRingSitOnTheAxes) {
    std::set<Point> sparkle = {{3, 4}, {5, 4}, {4, 3}, {4, 5}, {1, 4}, {7, 4}, {4, 1}, {4, 7}};
    EXPECT_EQ(decode(3).where(3), sparkle) << "distances 1 and 3 on both axes";
    std::set<Point> ring = {{4, 2}, {6, 4}, {4, 6}, {2, 4}};
    EXPECT_EQ(decode(6).where(3), ring) << "a diamond two pixels from the centre";
}

TEST(Particles, BurstIsARaggedStarAboutSevenAcross) {
    Pic p = decode(4);
    // The fill starts at the centre and takes no diagonal steps, so a shade-4 pixel that meets the
    // core only at a corner makes the two sets differ.
    std::set<Point> core = p.where(4);
    EXPECT_EQ(component(p, {4, 4}, false), core) << "the shade-4 core is one piece round (4, 4)";
    // The limits start inside out, so the first opaque pixel sets all four. A blank picture leaves
    // -1 - 9 + 1 = -9, which fails the lower bound below.
    int x1 = 9, y1 = 9, x2 = -1, y2 = -1;
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            if (p.at(x, y))
                x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y),
                y2 = std::max(y2, y);
    // Both end columns belong to the star, hence the + 1: ink from column 1 to column 7 is 7
    // across. The larger of width and height is what counts.
    EXPECT_GE(std::max(x2 - x1, y2 - y1) + 1, 6);
    EXPECT_LE(std::max(x2 - x1, y2 - y1) + 1, 8);
    // Every shade-3 pixel belongs to the star: it touches the core or another ray pixel.
    for (Point q : p.where(3)) {
        bool touches = false;
        // The pixel itself is left out of the search, since it is opaque and would always count as
        // its own neighbour.
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if ((dx || dy) && p.at(q.first + dx, q.second + dy)) touches = true;
        EXPECT_TRUE(touches) << "stray pixel at " << q.first << "," << q.second;
    }
}

TEST(Particles, ScatterPixelsStandApart) {
    Pic p = decode(5);
    for (Point q : p.where(3))
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (dx || dy) {
                    // All eight neighbours must be transparent, which also keeps the shade-3
                    // pixels at least two steps away from the shade-4 centre.
                    EXPECT_EQ(p.at(q.first + dx, q.second + dy), 0)
                        << "pixel at " << q.first << "," << q.second << " is not scattered";
                }
}

// ---- pulses -----------------------------------------------------------------------------

struct Pulse {
    // baseline is the upper of the two baseline rows; the lower one is baseline + 1, so rows 16
    // and 17 in the large pulse and 8 and 9 in the small one.
    int flavour, w, h, baseline, peakCol, troughCol;
};

const Pulse pulses[] = {
    {9, 33, 34, 16, 8, 23}, // large
    {10, 25, 18, 8, 4, 19}, // small
};

TEST(Pulses, BaselineBlanksTheRuleAndTheTraceJoinsItAtBothEdges) {
    for (const Pulse &c : pulses) {
        SCOPED_TRACE("flavour " + std::to_string(c.flavour));
        Pic p = decode(c.flavour);
        for (int y : {c.baseline, c.baseline + 1}) {
            int n4 = 0;
            for (int x = 0; x < p.w; x++) {
                int v = p.at(x, y);
                // Neither transparent nor shade-3 pixels are allowed here: a single 0 in these
                // rows would let the rule behind the pulse show through.
                EXPECT_TRUE(v == 2 || v == 4) << "baseline pixel " << x << "," << y << " is " << v;
                n4 += v == 4;
            }
            // The division drops the half: the large pulse needs more than 33 / 2 = 16 shade-4
            // pixels in each row, the small one more than 12.
            EXPECT_GT(n4, p.w / 2) << "the baseline is mostly shade 4";
            EXPECT_EQ(p.at(0, y), 2) << "the trace leaves the rule at the left edge";
            EXPECT_EQ(p.at(p.w - 1, y), 2) << "the trace returns to the rule at the right edge";
        }
    }
}

TEST(Pulses, PeakOnTheTopRowAndTroughOnTheBottomRow) {
    for (const Pulse &c : pulses) {
        SCOPED_TRACE("flavour " + std::to_string(c.flavour));
        Pic p = decode(c.flavour);
        std::vector<int> top = p.columnsOf(2, 0), bottom = p.columnsOf(2, p.h - 1);
        ASSERT_FALSE(top.empty()) << "no peak on row 0";
        ASSERT_FALSE(bottom.empty()) << "no trough on the bottom row";
        // Each shade-2 pixel of the row has to lie near the expected column, not just one of them:
        // columns 6 to 10 for the large peak and 21 to 25 for its trough.
        for (int x : top) EXPECT_NEAR(x, c.peakCol, 2) << "peak column";
        for (int x : bottom) EXPECT_NEAR(x, c.troughCol, 2) << "trough column";
        // The fall from peak to trough crosses the baseline between them.
        bool crosses = false;
        // Only columns strictly between peak and trough are searched, 9 to 22 in the large pulse,
        // so the trace's ends at the picture's edges cannot satisfy the check.
        for (int x = c.peakCol + 1; x < c.troughCol; x++) crosses |= p.at(x, c.baseline) == 2;
        EXPECT_TRUE(crosses);
    }
}

TEST(Pulses, TraceIsOneUnbrokenTwoPixelStrokeEdgedWithShade4) {
    for (const Pulse &c : pulses) {
        SCOPED_TRACE("flavour " + std::to_string(c.flavour));
        Pic p = decode(c.flavour);
        // The fill begins where the trace enters at the left edge and may step diagonally, because
        // a slanting stroke can pass from row to row by corners alone.
        std::set<Point> trace = component(p, {0, c.baseline}, true);
        EXPECT_EQ(trace, p.where(2)) << "all shade-2 pixels form one connected trace";
        for (int y = 0; y < p.h; y++)
            EXPECT_GE(p.columnsOf(2, y).size(), 2u) << "row " << y << " is crossed by a stroke";
        for (Point q : trace)
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int x = q.first + dx, y = q.second + dy;
                    // The trace runs to the picture's edges, where at() would answer 0 for the
                    // pixels beyond, so only neighbours inside the picture are held to the rule.
                    if (x >= 0 && y >= 0 && x < p.w && y < p.h) {
                        EXPECT_NE(p.at(x, y), 0)
                            << "the trace at " << q.first << "," << q.second << " has a bare edge";
                    }
                }
        EXPECT_GE(p.count(3), 1) << "a few shade-3 end pixels";
        EXPECT_LE(p.count(3), 6) << "a few shade-3 end pixels";
    }
}

// ---- menu cursor and window end marker ----------------------------------------------------

// A small 4-connected dot of colour tone whose every neighbour outside it is shade 3.
bool hasRingedDot(const Pic &p, int tone) {
    // Each pixel of the colour is tried as a start. Pixels of one dot repeat the same fill, which
    // changes nothing but the work done.
    for (Point start : p.where(tone)) {
        std::set<Point> dot = component(p, start, false);
        // Larger patches of the same colour, such as a half of the cursor's circle, are passed
        // over before their surroundings are looked at.
        if (dot.size() > 4) continue;
        bool ringed = true;
        for (Point q : dot)
            for (auto &d : N4) {
                Point n = {q.first + d[0], q.second + d[1]};
                // Only the four direct neighbours count, so a one-pixel dot needs four shade-3
                // pixels and its corners are free. A dot on the picture's edge never passes, as
                // at() gives 0 there.
                if (!dot.count(n) && p.at(n.first, n.second) != 3) ringed = false;
            }
        if (ringed) return true;
    }
    return false;
}

TEST(MenuCursor, ShadeOneCircleWithTwoToneHalvesAndRingedDots) {
    Pic p = decode(12);
    for (Point q : {Point{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_EQ(p.at(q.first, q.second), 0) << "corner " << q.first << "," << q.second;
    // The picture is 16 wide, an even number, so the middle of each side is a pair of pixels, 7
    // and 8.
    for (Point q : {Point{7, 0}, {8, 0}, {0, 7}, {0, 8}, {15, 7}, {15, 8}, {7, 15}, {8, 15}})
        EXPECT_EQ(p.at(q.first, q.second), 1) << "outline at " << q.first << "," << q.second;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            if (onRim(p, x, y)) {
                EXPECT_EQ(p.at(x, y), 1) << "rim pixel " << x << "," << y;
            }
    // Only the upper left and lower right 8 by 8 quarters are counted; the other two do not enter
    // these sums.
    int ul2 = 0, ul4 = 0, lr2 = 0, lr4 = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            ul2 += p.at(x, y) == 2, ul4 += p.at(x, y) == 4;
            lr2 += p.at(x + 8, y + 8) == 2, lr4 += p.at(x + 8, y + 8) == 4;
        }
    // The comparison is strict, so a quarter without either shade fails as well: 0 is not greater
    // than 0.
    EXPECT_GT(ul2, 2 * ul4) << "the upper left is the shade-2 half";
    EXPECT_GT(lr4, 2 * lr2) << "the lower right is the shade-4 half";
    // The tolerance is a fifth of the shade-2 count, rounded down: with 50 shade-2 pixels, 40 to
    // 60 shade-4 pixels pass.
    EXPECT_NEAR(p.count(2), p.count(4), p.count(2) / 5) << "two halves of one circle";
    EXPECT_TRUE(hasRingedDot(p, 4)) << "a shade-4 dot ringed with shade 3";
    EXPECT_TRUE(hasRingedDot(p, 2)) << "a shade-2 dot ringed with shade 3";
}

TEST(WindowEndMarker, BadgeWithExclamationMark) {
    Pic p = decode(14);
    for (Point q : {Point{0, 0}, {14, 0}, {0, 14}, {14, 14}})
        EXPECT_EQ(p.at(q.first, q.second), 0) << "corner " << q.first << "," << q.second;
    for (Point q : {Point{7, 0}, {0, 7}, {14, 7}, {7, 14}})
        EXPECT_EQ(p.at(q.first, q.second), 2) << "outline at " << q.first << "," << q.second;
    // Rows that hold a shade-2 pixel inside the outline. Row 9 has to be absent at the end, as it
    // is the gap between bar and dot.
    std::set<int> marks;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            if (p.at(x, y) == 0) continue;
            if (onRim(p, x, y)) {
                EXPECT_EQ(p.at(x, y), 2) << "outline pixel " << x << "," << y;
                // The outline has the same shade as the mark, so its pixels must leave the loop
                // here or their rows would end up in marks.
                continue;
            }
            bool nextToRim = false;
            // These are the pixels one step in from the outline. There is no continue after their
            // check, so a shade-2 pixel among them is also recorded as part of the mark.
            for (auto &d : N4) nextToRim |= onRim(p, x + d[0], y + d[1]);
            if (nextToRim) {
                EXPECT_EQ(p.at(x, y), 3) << "inner edge pixel " << x << "," << y;
            }
            if (p.at(x, y) == 2) {
                marks.insert(y);
                EXPECT_NEAR(x, 7, 1) << "the mark is centred";
            }
        }
    EXPECT_EQ(marks, (std::set<int>{3, 4, 5, 6, 7, 8, 10, 11}))
        << "the bar on rows 3 to 8, the dot on rows 10 and 11";
    EXPECT_GT(p.columnsOf(2, 3).size(), p.columnsOf(2, 8).size()) << "the bar tapers";
    EXPECT_GT(p.count(4), std::max(p.count(2), p.count(3))) << "a shade-4 face";
    EXPECT_EQ(p.at(4, 7), 4) << "face left of the mark";
    EXPECT_EQ(p.at(10, 7), 4) << "face right of the mark";
}

// ---- fonts ------------------------------------------------------------------------------

struct FontFacts {
    // The bitmap sizes follow from the glyph sizes: 96 cells of glyphW + 2 columns plus one, and
    // glyphH + 2 rows. The small font gives 96 * 7 + 1 = 673 by 7, the large one 96 * 10 + 1 = 961
    // by 14.
    int flavour, glyphW, glyphH, bitmapW, bitmapH;
    double twoPixelShare; // least share of ink in horizontal runs of two or more pixels
};

const FontFacts fonts[] = {
    {0, 5, 5, 673, 7, 0.9},   // small: strokes mostly two pixels wide
    {1, 8, 12, 961, 14, 1.0}, // large: two-pixel strokes
};

// The letters come before the digits, and the pair names in the distinctness test depend on that
// order.
const std::string glyphOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Glyph rows of the character ch as strings of '#' and '.', read back from the font carrier.
std::vector<std::string> glyph(const Pic &p, const FontFacts &f, int code) {
    // Cells start at code 32 and are two columns wider than the glyph; the + 1 steps over the
    // column before the first one. A is code 65, cell 33, so its ink starts at 33 * 7 + 1 = 232 in
    // the small font and at 331 in the large.
    int x0 = (code - 32) * (f.glyphW + 2) + 1;
    std::vector<std::string> rows;
    for (int r = 0; r < f.glyphH; r++) {
        std::string s;
        // Only value 1 is ink; other values, the 255 at the bitmap's corner included, would read
        // as '.'.
        for (int c = 0; c < f.glyphW; c++) s += p.at(x0 + c, 1 + r) == 1 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

TEST(Fonts, CarrierBitmapLayout) {
    for (const FontFacts &f : fonts) {
        SCOPED_TRACE("flavour " + std::to_string(f.flavour));
        Pic p = decode(f.flavour);
        EXPECT_EQ(p.w, f.bitmapW);
        EXPECT_EQ(p.h, f.bitmapH);
        EXPECT_EQ(p.at(0, 0), 255);
        for (int cell = 0; cell < 96; cell++) {
            int code = 32 + cell, x0 = cell * (f.glyphW + 2) + 1, ink = 0;
            // x runs one column past the glyph on purpose, to take in the spacing column that is
            // checked below.
            for (int y = 1; y <= f.glyphH; y++)
                for (int x = x0; x <= x0 + f.glyphW; x++) {
                    int v = p.at(x, y);
                    // With v held to 0 or 1, adding it to ink counts pixels. ASSERT ends the test
                    // at the first other value, before it can spoil the sum.
                    ASSERT_TRUE(v == 0 || v == 1) << "cell " << cell << " pixel " << x << "," << y;
                    ink += v;
                    if (x == x0 + f.glyphW) {
                        EXPECT_EQ(v, 0) << "spacing column of cell " << cell;
                    }
                }
            bool shaped = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
            if (shaped)
                EXPECT_GT(ink, 0) << "character " << char(code) << " has no ink";
            else
                EXPECT_EQ(ink, 0) << "cell " << cell << " (code " << code << ") is not blank";
        }
        // The ink of A begins in cell 33: cell 32 is blank, cell 33 is not.
        EXPECT_EQ(glyph(p, f, 'A' - 1),
                  std::vector<std::string>(f.glyphH, std::string(f.glyphW, '.')));
        EXPECT_NE(glyph(p, f, 'A'), std::vector<std::string>(f.glyphH, std::string(f.glyphW, '.')));
    }
}

TEST(Fonts, GlyphsShareBaselineAndWeightAndAreDistinct) {
    for (const FontFacts &f : fonts) {
        SCOPED_TRACE("flavour " + std::to_string(f.flavour));
        Pic p = decode(f.flavour);
        int ink = 0, inRuns = 0;
        for (char ch : glyphOrder) {
            auto g = glyph(p, f, ch);
            EXPECT_NE(g.front().find('#'), std::string::npos)
                << ch << " does not reach the top row";
            EXPECT_NE(g.back().find('#'), std::string::npos)
                << ch << " does not stand on the baseline";
            for (const std::string &row : g)
                for (int c = 0; c < f.glyphW; c++) {
                    if (row[c] != '#') continue;
                    ink++;
                    // A pixel counts when it has ink to its left or right in the same row. Ink
                    // above or below does not help, so a stem one pixel wide lowers the share.
                    inRuns +=
                        (c > 0 && row[c - 1] == '#') || (c + 1 < f.glyphW && row[c + 1] == '#');
                }
        }
        // The share is taken over the 36 glyphs together, so one thin glyph can be offset by
        // others in the small font. At 1.0 the large font allows no lone pixel at all.
        EXPECT_GE(inRuns, f.twoPixelShare * ink) << "stroke weight";
        // Every two glyphs differ in at least two pixels; the easily confused pairs in more.
        for (size_t i = 0; i < glyphOrder.size(); i++)
            for (size_t j = i + 1; j < glyphOrder.size(); j++) {
                // j starts after i, so each pair is compared once and no glyph is compared with
                // itself.
                auto a = glyph(p, f, glyphOrder[i]), b = glyph(p, f, glyphOrder[j]);
                int d = 0;
                for (int r = 0; r < f.glyphH; r++)
                    for (int c = 0; c < f.glyphW; c++) d += a[r][c] != b[r][c];
                std::string pair = {glyphOrder[i], glyphOrder[j]};
                // Each pair is spelt in glyphOrder's order, the letter first; written as "0O", a
                // pair would never match.
                bool confusable = pair == "O0" || pair == "I1" || pair == "S5" || pair == "B8";
                EXPECT_GE(d, confusable ? 3 : 2) << pair << " are too alike";
            }
    }
}

TEST(Fonts, LargeFontCutsTheCornersOfRoundGlyphs) {
    Pic p = decode(1);
    for (char ch : std::string("O0CGS8")) {
        // fonts[1] has to be the entry for the flavour decoded above, since glyph() takes the cell
        // width and height from it.
        auto g = glyph(p, fonts[1], ch);
        EXPECT_EQ(g[0][0], '.') << ch;
        EXPECT_EQ(g[0][7], '.') << ch;
        EXPECT_EQ(g[11][0], '.') << ch;
        EXPECT_EQ(g[11][7], '.') << ch;
        // The pixels beside the upper left corner must be ink, which limits the cut there to the
        // corner itself.
        EXPECT_EQ(g[0][1], '#') << ch << ": cut by one pixel only";
        EXPECT_EQ(g[1][0], '#') << ch << ": cut by one pixel only";
    }
}

// The fonts start-up made: cells, heights, and blank characters that still advance.
TEST(Fonts, OnlyCapitalsAndDigitsDrawAndEveryCharacterAdvancesAFullCell) {
    struct {
        FONT *font;
        // A character advances by its glyph width plus one spacing column, 5 + 1 = 6 and 8 + 1 =
        // 9, one less than the cell pitch in the carrier bitmap.
        int cell, height;
    } made[] = {{sfont, 6, 5}, {lfont, 9, 12}};
    // Wide enough that no text is clipped: the longest string has 20 characters, 180 pixels in the
    // large font.
    BITMAP *b = create_bitmap_ex(8, 320, 40);
    for (auto &m : made) {
        ASSERT_NE(m.font, nullptr);
        EXPECT_EQ(text_height(m.font), m.height);
        for (const char *s : {"A", "Z", "0", "9", "a", "z", ".", ",", "!", "?", "-", " ", "~"})
            EXPECT_EQ(text_length(m.font, s), m.cell) << "'" << s << "'";
        const char *blank = "abcxyz .,:;!?'-()/~";
        EXPECT_EQ(text_length(m.font, blank), m.cell * (int)std::string(blank).size());
        clear_to_color(b, 4);
        // Background -1 makes Allegro leave the pixels round the ink alone, so a blank character
        // keeps the shade 4 just laid down. A solid background would change the whole cell and
        // spoil the count.
        textout_ex(b, m.font, blank, 0, 0, 1, -1);
        int changed = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) changed += getpixel(b, x, y) != 4;
        EXPECT_EQ(changed, 0) << "lower case and punctuation draw nothing";
        textout_ex(b, m.font, "PANACELLA 1234567890", 0, 0, 1, -1);
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) changed += getpixel(b, x, y) == 1;
        EXPECT_GT(changed, 0);
    }
    destroy_bitmap(b);
}

} // namespace
