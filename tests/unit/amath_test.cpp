// Aftermath: the rows of the mode just left, rolling digits that settle on zero one row after the
// other, and the keys that settle them and then leave.
#include "harness.h"

#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/titlescr.h"
#include "shell/drawkit.h"
#include "shell/loop.h"

namespace {

class AmathTest : public GameTest {
  protected:
    // Starts the game on the screen goTo asks for (none: straight to the Aftermath), then
    // switches to the Aftermath as a quit from that screen would.
    void enterFrom(void (*goTo)()) {
        startGame();
        if (goTo) {
            goTo();
            ASSERT_GE(untilInputAccepted(), 0);
        }
        goToAftermath();
        ASSERT_GE(ticksUntil([] { return procGame == procAftermath; }), 0);
    }
    // Every pixel the text sets, drawn alone at (x, y), is colour c in the buffer.
    bool textAt(FONT *f, const char *s, int x, int y, int c) const {
        BITMAP *alone = create_bitmap_ex(8, 320, 240);
        clear_to_color(alone, 0);
        textout_ex(alone, f, s, x, y, 255, -1);
        int set = 0, match = 0;
        for (int py = 0; py < 240; py++)
            for (int px = 0; px < 320; px++)
                if (getpixel(alone, px, py) == 255) set++, match += pixel(px, py) == c;
        destroy_bitmap(alone);
        return set > 0 && match == set;
    }
    // A counter row's digits left of the last one: dark while rolling, none once settled.
    int darkDigits(int row) const { return countColour(2, 90, 56 + 30 * row, 260, 67 + 30 * row); }
    bool settled(int row) const {
        return darkDigits(row) == 0 && countColour(3, 90, 56 + 30 * row, 269, 67 + 30 * row) > 0 &&
               countColour(2, 261, 56 + 30 * row, 269, 67 + 30 * row) > 0;
    }
    int settledRows() const {
        int n = 0;
        for (int r = 0; r < 4; r++) n += settled(r);
        return n;
    }
};

TEST_F(AmathTest, RowsNameTheStatisticsOfTheModeJustLeft) {
    const char *const fth[4] = {"DISEASES AND AILMENTS CURED", "LIMBS REGENERATED", "RESURRECTIONS",
                                "LIVES SAVED"};
    const char *const hom[4] = {"ACTUAL CURES CREATED", "DISEASES AND AILMENTS CURED",
                                "EPIMEDICS AND PANDEMICS THWARTED", "LIVES SAVED"};
    struct Case {
        const char *what;
        void (*goTo)();
        const char *const *rows, *const *other;
    };
    const Case cases[] = {{"faith healing", goToFaithHealing, fth, hom},
                          {"homeopathy", goToHomeopathy, hom, fth}};
    for (const Case &c : cases) {
        enterFrom(c.goTo);
        for (int r = 0; r < 4; r++) {
            EXPECT_TRUE(textAt(sfont, c.rows[r], 50, 50 + 30 * r, 2)) << c.what << " row " << r;
            if (r < 3) {
                EXPECT_FALSE(textAt(sfont, c.other[r], 50, 50 + 30 * r, 2)) << c.what;
            }
            EXPECT_GT(darkDigits(r), 0) << c.what << " row " << r << " rolls";
        }
        EXPECT_TRUE(textAt(lfont, "AFTERMATH", 160 - text_length(lfont, "AFTERMATH") / 2, 20, 1));
        EXPECT_TRUE(textAt(sfont, "PRESS SPACE TO CONTINUE",
                           160 - text_length(sfont, "PRESS SPACE TO CONTINUE") / 2, 208, 1));
    }
}

TEST_F(AmathTest, FromAnyOtherScreenNoRowsAreShown) {
    enterFrom(nullptr);
    EXPECT_EQ(prevProcGame, nullptr);
    EXPECT_EQ(countColour(2, 50, 50, 270, 160), 0);
    EXPECT_EQ(countColour(3, 50, 50, 270, 160), 0);
}

TEST_F(AmathTest, RowsSettleOneAfterAnotherAndTheScreenThenWaits) {
    enterFrom(goToFaithHealing);
    EXPECT_EQ(tc, 1) << "counted from the switch pass on";
    const struct {
        int tc, settled;
    } steps[] = {{179, 0}, {180, 1}, {229, 1}, {230, 2}, {279, 2}, {280, 3}, {329, 3}, {330, 4}};
    for (const auto &s : steps) {
        ASSERT_GE(ticksUntil([&] { return tc == s.tc; }, 400), 0);
        EXPECT_EQ(settledRows(), s.settled) << "at tc " << s.tc;
        for (int r = s.settled; r < 4; r++) EXPECT_GT(darkDigits(r), 0) << "row " << r;
    }
    ticks(1000);
    EXPECT_EQ(tc, 330);
    EXPECT_EQ(nextProcGame, procAftermath);
}

TEST_F(AmathTest, RollingDigitsChangeOnEveryPassAndSettledOnesStay) {
    enterFrom(goToFaithHealing);
    auto row0 = [this] {
        std::vector<int> px;
        for (int y = 56; y < 68; y++)
            for (int x = 90; x < 271; x++) px.push_back(pixel(x, y));
        return px;
    };
    pass();
    auto a = row0();
    pass(); // no tick between them
    EXPECT_NE(row0(), a);
    ticksUntil([] { return tc == 330; });
    a = row0();
    pass();
    EXPECT_EQ(row0(), a);
}

// The first press settles everything, whatever is still rolling; leaving takes a new press, never
// the same one however long it is held. Each key pair is one visit.
TEST_F(AmathTest, AFirstPressSettlesAndOnlyASecondPressLeaves) {
    const struct {
        int first, second;
    } pairs[] = {{KEY_SPACE, KEY_ENTER}, {KEY_ENTER, KEY_ESC}, {KEY_ESC, KEY_SPACE}};
    for (const auto &p : pairs) {
        enterFrom(goToFaithHealing);
        ASSERT_GE(untilInputAccepted(), 0);
        ASSERT_EQ(settledRows(), 0);
        keyDown(p.first);
        ticks(1);
        EXPECT_EQ(tc, 330);
        EXPECT_EQ(settledRows(), 4);
        EXPECT_EQ(key[p.first], 0);
        ticks(100); // still held
        EXPECT_EQ(nextProcGame, procAftermath) << "the settling press must not leave";
        keyUp(p.first);
        keyDown(p.second);
        ticks(1);
        EXPECT_EQ(nextProcGame, procTitlescreen);
        keyUp(p.second);
        ASSERT_GE(ticksUntil([] { return procGame == procTitlescreen; }, 1000), 0);
    }
}

TEST_F(AmathTest, KeysDuringTheFadeInAreIgnored) {
    enterFrom(goToFaithHealing);
    replay("+SPACE 5 -SPACE 5 +ENTER 5 -ENTER 5");
    ASSERT_EQ(acceptinput, 0);
    int t = tc;
    untilInputAccepted();
    EXPECT_GT(tc, t);
    EXPECT_LT(tc, 180);
    EXPECT_EQ(settledRows(), 0);
}

TEST_F(AmathTest, OnceSettledByTimeOnePressLeaves) {
    enterFrom(goToFaithHealing);
    ticksUntil([] { return tc == 330; });
    tap(KEY_ENTER);
    EXPECT_EQ(nextProcGame, procTitlescreen);
}

} // namespace
