// Palette steps: the seven fade steps in both orientations, and what leaves the palette alone.
#include "harness.h"

#include "shell/common.h"

namespace {

// Checks the palette after calls to setPalState against two tables of expected shades, one per
// orientation. The tests set the global invertpalette, call setPalState with a step, then read
// entries 0 to 4 back through paletteEntry. A changed invertpalette is expected to show only after
// the next setPalState call.
struct Shade {
    int r, g, b;
};
const Shade p1 = {14, 14, 10}, p2 = {33, 29, 22}, p3 = {45, 41, 27}, p4 = {58, 54, 39};

// Entries 1, 2, 3 at each step; entries 0 and 4 are always the last shade of the row's set.
struct StepRow {
    Shade e1, e2, e3, bg;
};
const StepRow normal[7] = {
    {p1, p2, p3, p4}, {p2, p2, p3, p4}, {p2, p3, p3, p4}, {p3, p3, p3, p4},
    {p3, p3, p4, p4}, {p3, p4, p4, p4}, {p4, p4, p4, p4},
};
// Mirrors the normal table with p1 and p4 swapped and p2 and p3 swapped: step 1 turns p2, p2, p3,
// p4 into p3, p3, p2, p1.
const StepRow inverted[7] = {
    {p4, p3, p2, p1}, {p3, p3, p2, p1}, {p3, p2, p2, p1}, {p2, p2, p2, p1},
    {p2, p2, p1, p1}, {p2, p1, p1, p1}, {p1, p1, p1, p1},
};

class PaletteTest : public GameTest {
  protected:
    void expectEntry(int i, Shade s, int step) {
        RGB c = paletteEntry(i);
        EXPECT_EQ(c.r, s.r) << "entry " << i << " at step " << step;
        EXPECT_EQ(c.g, s.g) << "entry " << i << " at step " << step;
        EXPECT_EQ(c.b, s.b) << "entry " << i << " at step " << step;
    }
    void expectRow(const StepRow &row, int step) {
        expectEntry(0, row.bg, step);
        expectEntry(1, row.e1, step);
        expectEntry(2, row.e2, step);
        expectEntry(3, row.e3, step);
        expectEntry(4, row.bg, step);
    }
};

TEST_F(PaletteTest, EveryStepInBothOrientations) {
    for (int inv = 0; inv <= 1; inv++) {
        invertpalette = inv;
        for (int step = 0; step <= 6; step++) {
            setPalState(step);
            EXPECT_EQ(palstate, step);
            EXPECT_EQ(invertstate, inv);
            expectRow(inv ? inverted[step] : normal[step], step);
        }
    }
}

TEST_F(PaletteTest, SameStepAndOrientationLeaveThePaletteUntouched) {
    setPalState(2);
    RGB marker = {1, 2, 3, 0}; // the next call would overwrite it if it rebuilt the palette
    set_color(1, &marker);
    setPalState(2);
    // A rebuild at step 2 would put 33 here, the red of p2.
    EXPECT_EQ(paletteEntry(1).r, 1);
}

TEST_F(PaletteTest, TogglingTheOptionRebuildsTheSameStep) {
    setPalState(3);
    invertpalette = 1;
    // Passes the current step again, so only the orientation differs: entry 1 must go from p3 to
    // p2.
    setPalState(palstate);
    EXPECT_EQ(palstate, 3);
    expectRow(inverted[3], 3);
}

TEST_F(PaletteTest, StepsOutsideTheRangeChangeNothing) {
    setPalState(4);
    // 7 is one past the last step, -1 one before the first.
    for (int bad : {7, -1, 100}) {
        setPalState(bad);
        EXPECT_EQ(palstate, 4);
        expectRow(normal[4], 4);
    }
}

} // namespace
