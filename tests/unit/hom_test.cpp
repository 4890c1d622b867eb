// HOMEOPATHY: whole games, the succuss key rules, countdowns, the quit window, the vial's
// level-end slide, the completion flashes and the clock, played through the real main loop.
#include "harness.h"
#include "textprobe.h"

#include <algorithm>
#include <cmath>

#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/parts.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/thegame.h"

namespace {

constexpr int VIAL = 7; // colour of the stand-in vial: no other drawing uses it

struct Box {
    int x1, y1, x2, y2;
    bool operator==(const Box &o) const {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};
std::ostream &operator<<(std::ostream &os, const Box &b) {
    return os << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
}

// The smallest box holding every pixel of colour c in the buffer; x1 = -1 if there is none.
Box boxOf(int c) {
    Box b = {-1, -1, -1, -1};
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            if (getpixel(buffa, x, y) != c) continue;
            if (b.x1 < 0) b = {x, y, x, y};
            b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
        }
    return b;
}

// True when text s in font f, centred on x with its top at y, shows in colour c: every pixel of
// its glyphs is c and no other pixel of its box is.
bool showsText(FONT *f, const char *s, int x, int y, int c) {
    int w = text_length(f, s), h = text_height(f);
    x -= w / 2;
    BITMAP *t = create_bitmap_ex(8, w, h);
    clear_to_color(t, 0);
    textout_ex(t, f, s, 0, 0, 1, -1);
    bool ok = true;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            ok = ok && (getpixel(t, i, j) == 1) == (getpixel(buffa, x + i, y + j) == c);
    destroy_bitmap(t);
    return ok;
}

int timesPlayed(const SAMPLE *s) {
    return (int)std::count(playedSamples.begin(), playedSamples.end(), s);
}

class HomTest : public GameTest {
  protected:
    // Straight into the mode (in place of the title screen) until the instructions open.
    void enter() {
        startGame();
        goToHomeopathy();
        ASSERT_GE(untilInputAccepted(), 0);
        ticks(1);
        ASSERT_EQ(showinfo, 1);
    }
    // Space dismisses the instructions or congratulations; run the countdown out.
    void beginGoal() {
        tap(KEY_SPACE);
        ASSERT_GE(ticksUntil([] { return started == 1; }), 0);
    }
    // Presses space whenever a press would count, until pred holds.
    template <class P> void playUntil(P pred, int limit = 100000) {
        for (int t = 0; t < limit && !pred(); t++) {
            if (started && succusstimer == 0)
                tap(KEY_SPACE);
            else
                ticks(1);
        }
        ASSERT_TRUE(pred());
    }
    // Replaces the vial with a solid rectangle of its size in a colour of its own.
    void standInVial() {
        if (butnaps[0]) destroy_bitmap(butnaps[0]);
        butnaps[0] = create_bitmap_ex(8, 81, 105);
        clear_to_color(butnaps[0], VIAL);
    }
};

// ---- whole games -------------------------------------------------------------------------------

// A whole game is millions of ticks: it is played into a one-pixel buffer, where drawing costs
// next to nothing. The other tests look at the picture.
class WholeGame : public HomTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        HomTest::SetUp();
        full = buffa;
        buffa = create_bitmap_ex(8, 1, 1);
    }
    void TearDown() override {
        destroy_bitmap(buffa);
        buffa = full;
        HomTest::TearDown();
    }
    BITMAP *full = NULL;
};

TEST_P(WholeGame, SevenGoalsScore18790AndEndOnTheAftermath) {
    fastsuccuss = GetParam();
    enter();
    const int goalSeq[] = {10, 20, 50, 100, 200, 500, 999};
    long before = 0;
    for (int i = 0; i < 7; i++) {
        beginGoal();
        EXPECT_EQ(curGoal, goalSeq[i]);
        playUntil([] { return showcongrats == 1; }, 3000000);
        EXPECT_EQ(curLevel, goalSeq[i]);
        EXPECT_EQ(score - before, 10L * goalSeq[i]) << "ten points a level";
        before = score;
        EXPECT_EQ(achievements[14 + i], 1) << "the goal's achievement";
    }
    EXPECT_EQ(score, 18790);
    tap(KEY_SPACE); // after 999 C: no new goal, the Aftermath screen
    EXPECT_EQ(nextProcGame, procAftermath);
    EXPECT_EQ(startingtimer, 0);
    EXPECT_EQ(curGoal, 999);
    std::vector<unsigned char> saved = readFile("ache.dat");
    ASSERT_EQ(saved.size(), 30u);
    for (int n = 14; n <= 20; n++) EXPECT_EQ(saved[n], 255) << n;
}

INSTANTIATE_TEST_SUITE_P(FastSuccussion, WholeGame, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &p) {
                             return p.param ? "On" : "Off";
                         });

// ---- the succuss key ---------------------------------------------------------------------------

TEST_F(HomTest, APressDuringTheShakingIsLostEvenIfHeldPastIt) {
    enter();
    beginGoal();
    tap(KEY_SPACE);
    ASSERT_EQ(succussions, 1);
    ticks(30);
    keyDown(KEY_SPACE); // while the vial still shakes
    ASSERT_GE(ticksUntil([] { return succusstimer == 0; }), 0);
    ticks(20);
    EXPECT_EQ(succussions, 1);
    keyUp(KEY_SPACE);
    ticks(1);
    tap(KEY_SPACE);
    EXPECT_EQ(succussions, 2);
    EXPECT_EQ(score, 2);
    EXPECT_EQ(timesPlayed(bewm), 2) << "only counted presses make the sound";
}

TEST_F(HomTest, SpaceHeldThroughACountdownCountsOnlyOnceLetGo) {
    enter();
    // The press that dismisses the instructions, held and auto-repeating: the game cleared it, so
    // it never counts.
    keyDown(KEY_SPACE);
    for (int t = 0; t < 400 && !started; t++) {
        if (t % 2) repeatKey(KEY_SPACE);
        ticks(1);
    }
    ASSERT_EQ(started, 1);
    replay("*SPACE 5 *SPACE 5");
    EXPECT_EQ(succussions, 0);
    keyUp(KEY_SPACE);
    // The next level's countdown, with a fresh press held through its end.
    playUntil([] { return levelending == 1; });
    ASSERT_GE(ticksUntil([] { return startingtimer > 0; }), 0);
    ticks(20);
    keyDown(KEY_SPACE);
    ASSERT_GE(ticksUntil([] { return started == 1; }), 0);
    ticks(10);
    EXPECT_EQ(curLevel, 2);
    EXPECT_EQ(succussions, 0);
    keyUp(KEY_SPACE);
    ticks(1);
    tap(KEY_ENTER); // enter succusses too
    EXPECT_EQ(succussions, 1);
}

// ---- countdown and quit window -----------------------------------------------------------------

TEST_F(HomTest, TheCountdownReadsReadySetGoWithAPlinkForEachWord) {
    enter();
    tap(KEY_SPACE);
    struct Case {
        int timer;
        const char *word;
        int plinks; // plinks heard so far
    };
    const Case cases[] = {{89, "READY", 1}, {61, "READY", 1}, {60, "SET", 2},
                          {31, "SET", 2},   {30, "GO", 3},    {1, "GO", 3}};
    for (const Case &c : cases) {
        ASSERT_GE(ticksUntil([&] { return startingtimer == c.timer; }), 0);
        EXPECT_TRUE(showsText(sfont, c.word, 160, 125, 2)) << c.timer;
        EXPECT_TRUE(showsText(lfont, "LEVEL 001", 160, 111, 2));
        EXPECT_EQ(timesPlayed(plink), c.plinks) << c.timer;
    }
    ticks(1);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(showsText(sfont, "GO", 160, 125, 2)) << "the countdown window is gone";
    EXPECT_EQ(timesPlayed(plink), 3);
}

TEST_F(HomTest, EscapeFreezesTheCountdownAndNoResumesIt) {
    enter();
    tap(KEY_SPACE);
    ticks(40);
    tap(KEY_ESC);
    int frozenAt = startingtimer;
    ASSERT_EQ(menuOpen, 1);
    EXPECT_EQ(menusel, 0);
    ticks(200);
    EXPECT_EQ(startingtimer, frozenAt);
    EXPECT_TRUE(showsText(lfont, "REALLY QUIT", 160, 82, 2));
    tap(KEY_UP); // wraps to YES
    EXPECT_EQ(menusel, 1);
    tap(KEY_DOWN); // and back to NO
    EXPECT_EQ(menusel, 0);
    EXPECT_EQ(timesPlayed(plonk), 2);
    tap(KEY_SPACE);
    EXPECT_EQ(menuOpen, 0);
    EXPECT_EQ(timesPlayed(plimplom), 1);
    ticks(1);
    EXPECT_EQ(startingtimer, frozenAt - 1) << "resumes where it stopped";
    EXPECT_EQ(nextProcGame, procHomeopathy);
}

TEST_F(HomTest, ReenteringAfterQuittingDuringACountdownStartsClean) {
    enter();
    tap(KEY_SPACE);
    ticks(40);
    replay("+ESC 1 -ESC 1 +DOWN 1 -DOWN 1 +SPACE 1 -SPACE 1");
    ASSERT_EQ(nextProcGame, procAftermath);
    ASSERT_GE(ticksUntil([] { return procGame == procAftermath; }), 0);
    goToHomeopathy();
    ASSERT_GE(ticksUntil([] { return procGame == procHomeopathy; }), 0);
    EXPECT_EQ(startingtimer, 0);
    EXPECT_EQ(menuOpen, 0);
    ASSERT_GE(untilInputAccepted(), 0);
    ticks(1);
    EXPECT_EQ(showinfo, 1);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(showsText(lfont, "HOMEOPATHY", 160, 76, 1));
}

// ---- the vial ----------------------------------------------------------------------------------

TEST_F(HomTest, TheVialShakesThenSlidesOutGrowingAndBackInShrinking) {
    enter();
    standInVial();
    beginGoal();
    for (int i = 0; i < 9; i++) {
        tap(KEY_SPACE);
        ASSERT_GE(ticksUntil([] { return succusstimer == 0; }), 0);
    }
    pass();
    EXPECT_EQ(boxOf(VIAL), (Box{120, 68, 200, 172})) << "at rest in the middle";
    tap(KEY_SPACE); // the tenth
    ticks(1);
    EXPECT_EQ(boxOf(VIAL), (Box{120 + xdev, 68 + ydev, 200 + xdev, 172 + ydev})) << "shaking";
    // Counter values at which the dilution notice is hidden; boxes clipped to the buffer.
    struct Case {
        int cnt;
        Box box;
    };
    const Case cases[] = {
        {15, {60, 68, 140, 172}},   // sliding left at full size
        {35, {0, 59, 75, 182}},     // 1.1875 times: 96 by 124 from x -20
        {60, {0, 42, 0, 198}},      // 1.5 times: 121 by 157, only its last column still in
        {75, {300, 52, 319, 188}},  // back in from the right, 106 by 137
        {95, {220, 65, 305, 175}},  // 1.0625 times: 86 by 111
        {119, {124, 68, 204, 172}}, // full size, one step from the middle
    };
    for (const Case &c : cases) {
        ASSERT_GE(ticksUntil([&] { return levelendingcnt == c.cnt; }), 0);
        EXPECT_EQ(boxOf(VIAL), c.box) << "counter " << c.cnt;
    }
    ticks(1);
    EXPECT_EQ(levelending, 0);
    EXPECT_EQ(curLevel, 2);
    EXPECT_EQ(boxOf(VIAL), (Box{120, 68, 200, 172}));
}

TEST_F(HomTest, TheBarDrainsDuringTheLevelEndAndTheNoticeBlinks) {
    enter();
    beginGoal();
    playUntil([] { return levelending == 1; });
    ASSERT_GE(ticksUntil([] { return levelendingcnt == 1; }), 0);
    EXPECT_EQ(succussions, 10);
    EXPECT_TRUE(showsText(sfont, "DILUTING TO", 160, 111, 2));
    EXPECT_TRUE(showsText(lfont, "2 C", 160, 118, 2));
    ticks(9); // 10: one off the bar, and the notice hides for ten ticks
    EXPECT_EQ(succussions, 9);
    EXPECT_FALSE(showsText(sfont, "DILUTING TO", 160, 111, 2));
    ticks(10);
    EXPECT_TRUE(showsText(sfont, "DILUTING TO", 160, 111, 2));
    ASSERT_GE(ticksUntil([] { return levelendingcnt == 100; }), 0);
    EXPECT_EQ(succussions, 0);
}

// ---- the completion show -----------------------------------------------------------------------

// The palette entries 1..4 as they are now.
std::vector<int> paletteNow() {
    PALETTE pal;
    get_palette(pal);
    std::vector<int> v;
    for (int i = 1; i <= 4; i++) v.push_back(pal[i].r << 12 | pal[i].g << 6 | pal[i].b);
    return v;
}

TEST_F(HomTest, TheShowFlashesAndLeavesThePaletteAsThePlayerSetIt) {
    invertpalette = 1; // the player's choice
    fastsuccuss = 1;
    enter();
    std::vector<int> players = paletteNow();
    beginGoal();
    tap(KEY_SPACE);
    ASSERT_GE(ticksUntil([] { return succusstimer == 0; }), 0);
    struct Case {
        int cnt, invert, step;
    };
    const Case cases[] = {{1, 0, 0},  {9, 0, 0},  {10, 1, 0}, {31, 1, 3}, {49, 1, 3},
                          {50, 1, 0}, {61, 0, 0}, {69, 0, 0}, {91, 1, 3}, {119, 1, 0}};
    for (const Case &c : cases) {
        ASSERT_GE(ticksUntil([&] { return dilutionendingcnt == c.cnt; }), 0);
        EXPECT_EQ(invertpalette, c.invert) << c.cnt;
        EXPECT_EQ(palstate, c.step) << c.cnt;
    }
    EXPECT_EQ(timesPlayed(zappo), 2) << "a zap at the start of each inverted flash";
    ticks(1);
    EXPECT_EQ(showcongrats, 1);
    EXPECT_EQ(invertpalette, 1);
    EXPECT_EQ(paletteNow(), players);
    EXPECT_TRUE(showsText(lfont, "CONGRATULATIONS", 160, 98, 1));
    EXPECT_TRUE(showsText(sfont, "YOU HAVE COMPLETED A DILUTION OF 10 C", 160, 120, 2));
    EXPECT_TRUE(showsText(sfont, "YOUR NEXT GOAL IS A DILUTION OF 20 C", 160, 134, 2));
    EXPECT_TRUE(showsText(sfont, "PRESS SPACE TO CONTINUE", 160, 148, 1));
}

TEST_F(HomTest, SparklesFlyFromAllOverTowardsTheCentre) {
    fastsuccuss = 1;
    enter();
    beginGoal();
    tap(KEY_SPACE);
    ASSERT_GE(ticksUntil([] { return dilutionendingcnt == 99; }), 0);
    // One sparkle per show tick below 100, in the slot of its tick, still young for the last.
    for (int slot = 60; slot < 100; slot++) {
        const Particle &p = partsy[slot];
        EXPECT_EQ(p.maxlife, 40);
        EXPECT_EQ(p.life, 40 - (99 - slot)) << slot;
    }
    float before = std::hypot(partsy[99].x - 160, partsy[99].y - 120);
    ticks(20);
    EXPECT_LT(std::hypot(partsy[99].x - 160, partsy[99].y - 120), before);
}

TEST_F(HomTest, LeavingDuringAFlashRestoresThePlayersPaletteForTheFadeOut) {
    fastsuccuss = 1;
    enter();
    std::vector<int> players = paletteNow();
    beginGoal();
    tap(KEY_SPACE);
    ASSERT_GE(ticksUntil([] { return dilutionendingcnt == 2; }), 0);
    ASSERT_EQ(invertpalette, 1); // inverted flash under way
    instaquit();                 // the window's close button
    for (int t = 0; t < 400 && !ended; t++) {
        ticks(1);
        ASSERT_EQ(invertpalette, 0) << "tick " << t;
        if (palstate == 0) {
            ASSERT_EQ(paletteNow(), players);
        }
    }
    EXPECT_TRUE(ended);
}

// ---- the clock ---------------------------------------------------------------------------------

// The numbers stand right-aligned over their dim zeros, which show as leading zeros.
TEST_F(HomTest, TheHeadUpDisplayStandsInPlace) {
    enter();
    score = 4021, curLevel = 7, curGoal = 10;
    curHours = 0, curMinutes = 5, curSeconds = 9;
    pass();
    int scoreEnd = 3 + text_length(lfont, "000000000000"), threeZeros = text_length(lfont, "000");
    expectTexts({
        {sfont, "SCORE", 3, 3, 2, AT_LEFT, 0},
        {lfont, "00000000", 3, 9, 3, AT_LEFT, 0},
        {lfont, "4021", scoreEnd, 9, 2, AT_RIGHT, 0},
        {sfont, "LEVEL", 150, 3, 2, AT_CENTRE, 0},
        {lfont, "00", 133, 9, 3, AT_LEFT, 0},
        {lfont, "7", 133 + threeZeros, 9, 2, AT_RIGHT, 0},
        {sfont, "C", 160, 16, 2, AT_LEFT, 0},
        {sfont, "GOAL", 210, 3, 2, AT_CENTRE, 0},
        {lfont, "0", 193, 9, 3, AT_LEFT, 0},
        {lfont, "10", 193 + threeZeros, 9, 2, AT_RIGHT, 0},
        {sfont, "C", 220, 16, 2, AT_LEFT, 0},
        {sfont, "ELAPSED", 318, 3, 2, AT_RIGHT, 0},
        {sfont, "PROGRESS", 3, 219, 2, AT_LEFT, 0},
    });
    expectClock(246, 9,
                {{"00", "0", "H", 3, 3, 3}, {"00", "5", "M", 3, 2, 2}, {"00", "9", "S", 2, 2, 2}});
}

TEST_F(HomTest, TheElapsedClockCarriesAndStopsAt99Hours) {
    enter();
    beginGoal();
    struct Case {
        int h, m, s;    // the clock one tick before a second is complete
        int eh, em, es; // after that tick
    };
    const Case cases[] = {{0, 0, 0, 0, 0, 1},
                          {0, 0, 59, 0, 1, 0},
                          {0, 59, 59, 1, 0, 0},
                          {99, 59, 59, 99, 0, 0},
                          {99, 0, 5, 99, 0, 6}};
    for (const Case &c : cases) {
        curHours = c.h, curMinutes = c.m, curSeconds = c.s;
        seccounter = 59;
        ticks(1);
        EXPECT_EQ(curHours, c.eh);
        EXPECT_EQ(curMinutes, c.em);
        EXPECT_EQ(curSeconds, c.es);
    }
    ticks(60);
    EXPECT_EQ(curSeconds, 7) << "sixty ticks of play make a second";
}

} // namespace

// ---- music -------------------------------------------------------------------------------------

TEST_F(HomTest, SilentUntilTheFirstCountdownEndsThenThePlayAndCompletionModules) {
    fastsuccuss = 1;
    enter();
    EXPECT_EQ(playingTrack(), -1) << "the mode arrives in silence";
    tap(KEY_SPACE);
    EXPECT_EQ(loadedTrack(), 24);
    EXPECT_EQ(playingTrack(), -1) << "nothing plays during the first countdown";
    ASSERT_GE(ticksUntil([] { return started == 1; }), 0);
    EXPECT_EQ(playingTrack(), 24);
    tap(KEY_SPACE); // fast succussion: the goal is complete at once
    EXPECT_EQ(playingTrack(), 23);
    ASSERT_GE(ticksUntil([] { return showcongrats == 1; }), 0);
    tap(KEY_SPACE); // the next goal loads the play module again, silent until its countdown ends
    EXPECT_EQ(loadedTrack(), 24);
    EXPECT_EQ(playingTrack(), -1);
    ASSERT_GE(ticksUntil([] { return started == 1; }), 0);
    EXPECT_EQ(playingTrack(), 24);
}
