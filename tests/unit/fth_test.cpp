// Faith healing: the chain clock at both speeds, records, the screen's states, the quit window,
// the close-up and the record flash, driven by key replays.
#include "harness.h"
#include "textprobe.h"

#include <random>

#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/drawkit.h"
#include "shell/loop.h"

namespace {

// A text as the player reads it, wherever it stands: the top-left corners of every place where
// buffa shows exactly its glyph pixels in shade c.
struct Place {
    int x, y;
};
std::vector<Place> placesOf(FONT *f, const char *s, int c) {
    int w = text_length(f, s), h = text_height(f);
    BITMAP *glyphs = create_bitmap_ex(8, w, h);
    clear_to_color(glyphs, 0);
    textout_ex(glyphs, f, s, 0, 0, 1, -1);
    std::vector<Place> found;
    for (int y = 0; y + h <= 240; y++)
        for (int x = 0; x + w <= 320; x++) {
            bool same = true;
            for (int j = 0; j < h && same; j++)
                for (int i = 0; i < w && same; i++)
                    same = (glyphs->line[j][i] == 1) == (getpixel(buffa, x + i, y + j) == c);
            if (same) found.push_back({x, y});
        }
    destroy_bitmap(glyphs);
    return found;
}

// The hint box, by its first line.
bool hintShown() {
    return placesOf(sfont, "PRESS AND HOLD SPACE TO EXECUTE", 2).size() == 1;
}

// One line of a screen's text: its font, its words and its shade, and whether it has the
// heading's shadow of shade 3 one pixel lower.
struct Line {
    FONT *font;
    const char *text;
    int shade;
    bool shadow;
};

// Where the one place a line shows, after expecting it shows exactly once ({-1, -1} if not).
Place placeOf(const Line &l) {
    std::vector<Place> p = placesOf(l.font, l.text, l.shade);
    EXPECT_EQ(p.size(), 1u) << "\"" << l.text << "\" in shade " << l.shade;
    if (p.size() != 1) return {-1, -1};
    if (l.shadow) {
        EXPECT_TRUE(shadowShown(l.font, l.text, p[0].x, p[0].y, 3, AT_LEFT)) << l.text;
    }
    return p[0];
}

// A window's text as the player reads it: every line once, in the order written from the top
// down, each centred on the picture, on the window's light inside (any pixel of its box that is
// not its ink is shade 4, or shade 3 of a shadow).
void expectWindowText(const std::vector<Line> &lines) {
    int lastY = -1;
    for (const Line &l : lines) {
        Place p = placeOf(l);
        if (p.x < 0) continue;
        int w = text_length(l.font, l.text), h = text_height(l.font);
        EXPECT_GT(p.y, lastY) << l.text << ": out of order";
        lastY = p.y + h - 1;
        EXPECT_LE(std::abs(2 * p.x + w - 320), 2) << l.text << ": not centred";
        int dark = 0;
        for (int y = p.y; y < p.y + h; y++)
            for (int x = p.x; x < p.x + w; x++) {
                int c = getpixel(buffa, x, y);
                dark += c != l.shade && c != 4 && c != 3;
            }
        EXPECT_EQ(dark, 0) << l.text << ": not on the window's light";
    }
}

// One reading of the chain or the record, so a single EXPECT_EQ compares all five units at once.
// The order is years down to seconds, the opposite of max.dat, whose first byte holds the seconds.
struct Clock {
    int y, d, h, m, s;
    bool operator==(const Clock &o) const {
        return y == o.y && d == o.d && h == o.h && m == o.m && s == o.s;
    }
};

// Lets gtest print a clock in words when a comparison fails; it is found because it sits in the
// same namespace as Clock. Without it a failure would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &o, const Clock &c) {
    return o << c.y << "y " << c.d << "d " << c.h << "h " << c.m << "m " << c.s << "s";
}

class FthTest : public GameTest {
  protected:
    // On the screen, faded in, past the instructions: idle, with the hint box.
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        goToFaithHealing();
        ASSERT_GE(untilInputAccepted(), 0);
        ASSERT_EQ(procGame, procFaithHealing);
        ASSERT_EQ(showinfo, 1);
        tap(KEY_ENTER);
        ASSERT_EQ(showinfo, 0);
    }
    static bool raised(int n) { return newachievements[n] || achievements[n]; }
    static Clock chain() { return {curYears, curDays, curHours, curMinutes, curSeconds}; }
    static Clock record() { return {maxYears, maxDays, maxHours, maxMinutes, maxSeconds}; }
    // The "MAX CHAIN" label shows dark while it flashes.
    static bool labelDark() { return placesOf(sfont, "MAX CHAIN", 1).size() == 1; }
};

// A second takes 60 held ticks, so 59 is the longest hold that still reads zero. The chain has
// started all the same; on release, zero is compared with a zero record, which is no improvement,
// so nothing is saved.
TEST_F(FthTest, FiftyNineHeldTicksLeaveTheClockAtZeroAndSetNoRecord) {
    replay("+SPACE 59");
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 0}));
    replay("-SPACE 1");
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(record(), (Clock{0, 0, 0, 0, 0}));
    EXPECT_EQ(newMaxChain, 0);
    EXPECT_FALSE(fileExists("max.dat"));
    EXPECT_TRUE(raised(8)); // "FOLLOWED INSTRUCTIONS" comes with the first held tick
}

TEST_F(FthTest, TheSixtiethHeldTickShowsOneSecondAndTheReleaseSavesIt) {
    replay("+SPACE 60");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 1}));
    replay("60");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 2}));
    // The release does three things in one pass: the chain becomes the record, the chain clock
    // goes back to zero and the file is written. newMaxChain is then 60, the number of ticks the
    // label flashes.
    replay("-SPACE 1");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 0}));
    EXPECT_EQ(record(), (Clock{0, 0, 0, 0, 2}));
    EXPECT_EQ(newMaxChain, 60);
    EXPECT_EQ(readFile("max.dat"), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0}));
}

// The part of a second left over at a release must be dropped. If the 50 ticks were carried over,
// the second hold would show a second after only 10 ticks instead of 60.
TEST_F(FthTest, ReleaseAndPressAgainCountsAFreshSecond) {
    replay("+SPACE 50 -SPACE 1 +SPACE 59");
    EXPECT_EQ(curSeconds, 0) << "the 50 ticks of the first hold must not count";
    replay("1");
    EXPECT_EQ(curSeconds, 1);
}

TEST_F(FthTest, AHeldSpaceThatDismissedTheInstructionsStartsNoChain) {
    // The fixture's ENTER is gone; go back to the page and dismiss it with a held space.
    showinfo = 1;
    // A hold of 100 ticks is well past the 60 that make a second, so a chain started by mistake
    // would show on the clock as well as in started. Space has to be released and pressed again
    // before it counts.
    replay("+SPACE 100");
    EXPECT_EQ(showinfo, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 0}));
    replay("-SPACE 1 +SPACE 1");
    EXPECT_EQ(started, 1);
}

// 3599 ticks are 59 seconds and 59 ticks; the next one completes the minute and sets zoomer to its
// full 300 without counting it down yet. 3600 + 300 + 3300 = 7200 ticks then make exactly the
// second minute.
TEST_F(FthTest, EveryCompletedMinuteStartsACloseUpAndRaisesNine) {
    replay("+SPACE 3599");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 59}));
    EXPECT_EQ(zoomer, 0);
    EXPECT_FALSE(raised(9));
    replay("1");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 1, 0}));
    EXPECT_EQ(zoomer, 300);
    EXPECT_TRUE(raised(9));
    replay("300");
    EXPECT_EQ(zoomer, 0); // over well before the next minute
    replay("3300");
    EXPECT_EQ(chain(), (Clock{0, 0, 0, 2, 0}));
    EXPECT_EQ(zoomer, 300);
    EXPECT_FALSE(raised(10));
}

// The countdown does not depend on the chain: the release tick counts too, so 100 ticks from the
// release take zoomer from 300 to 200.
TEST_F(FthTest, ACloseUpStartedDuringAChainPlaysOutAfterTheRelease) {
    replay("+SPACE 3600 -SPACE 100");
    EXPECT_EQ(started, 0);
    EXPECT_EQ(zoomer, 200);
    replay("200");
    EXPECT_EQ(zoomer, 0);
}

// Fast speed: every held tick adds 99999 seconds. Expected clocks worked out from the total.
TEST_F(FthTest, FastSpeedAddsNinetyNineThousandSecondsAHeldTick) {
    fastheal = 1;
    struct Case {
        int ticks;
        Clock clock;
        bool year; // achievement 12
    };
    // A year is 365 days, 31536000 s. One tick: 99999 = 86400 + 3 * 3600 + 46 * 60 + 39, so 1d 3h
    // 46m 39s. After 316 ticks, 31599684 - 31536000 leaves 63684 s, which is 17h 41m 24s past the
    // first year; 315 ticks fall just short of it.
    const Case cases[] = {
        {1, {0, 1, 3, 46, 39}, false},
        {315, {0, 364, 13, 54, 45}, false}, // 31499685 s
        {316, {1, 0, 17, 41, 24}, true},    // 31599684 s: the first year
        {1000, {3, 62, 9, 30, 0}, true},    // 99999000 s
    };
    // The tick counts in the table are totals of one unbroken hold, so the loop runs only the
    // difference to the previous case: 1, 314, 1 and 684 ticks. The cases must therefore stay in
    // rising order.
    int held = 0;
    keyDown(KEY_SPACE);
    for (const Case &c : cases) {
        ticks(c.ticks - held);
        held = c.ticks;
        EXPECT_EQ(chain(), c.clock) << "after " << c.ticks << " held ticks";
        EXPECT_EQ(raised(12), c.year) << "after " << c.ticks << " held ticks";
        // The first tick's jump of more than a day already raises 8 to 11, while 12 has to wait
        // for the year.
        for (int k = 8; k <= 11; k++) EXPECT_TRUE(raised(k)) << k;
        EXPECT_EQ(seccn, 0);
    }
    EXPECT_FALSE(raised(13));
}

// At this speed each held tick passes a full minute, yet a running close-up is not restarted: 299
// ticks after the start zoomer is 1, not 300. On the tick that would bring it to 0 it begins again
// at 300, so no 0 is seen in between.
TEST_F(FthTest, FastSpeedRestartsTheCloseUpOnTheTickItEnds) {
    fastheal = 1;
    replay("+SPACE 1");
    EXPECT_EQ(zoomer, 300);
    replay("299");
    EXPECT_EQ(zoomer, 1);
    replay("1");
    EXPECT_EQ(zoomer, 300);
}

TEST_F(FthTest, YearsStopAtNineHundredNinetyNineAndTheDaysWrap) {
    struct Case {
        int years;
        int yearsAfter;
        bool cap; // achievement 13
    };
    const Case cases[] = {{998, 999, false}, {999, 999, true}};
    for (const Case &c : cases) {
        newachievements[12] = newachievements[13] = 0;
        // The chain is started first and its clock overwritten afterwards, so the next tick simply
        // carries on a hold in progress.
        replay("+SPACE 1");
        // One tick before the next year.
        curYears = c.years;
        curDays = 364;
        curHours = 23;
        curMinutes = 59;
        curSeconds = 59;
        seccn = 59;
        // With seccn at 59, this one tick carries through every unit: second, minute, hour, day
        // 365 and year. From 998 the year becomes 999 without the cap's achievement; from 999 it
        // stays there, the smaller units still go to zero, and 13 is raised.
        replay("1");
        EXPECT_EQ(chain(), (Clock{c.yearsAfter, 0, 0, 0, 0})) << "from " << c.years;
        EXPECT_TRUE(raised(12));
        EXPECT_EQ(raised(13), c.cap) << "from " << c.years;
        // Ends this chain, so that the next case begins with a new press.
        replay("-SPACE 1");
    }
}

// Escape goes down after 70 held ticks and stays down. The 100 ticks in all make one second, which
// the release pass must record before it looks at escape and opens the window; in the other order
// the window would open over an unfinished chain.
TEST_F(FthTest, EscapeWhileHoldingActsOnlyAfterTheReleaseAndAfterTheChainEnds) {
    replay("+SPACE 70 +ESC 30");
    EXPECT_EQ(menuOpen, 0);
    EXPECT_EQ(started, 1);
    replay("-SPACE 1");
    EXPECT_EQ(started, 0);
    EXPECT_EQ(record(), (Clock{0, 0, 0, 0, 1}));
    EXPECT_EQ(menuOpen, 1);
    EXPECT_EQ(menusel, 0);
}

TEST_F(FthTest, TheQuitWindowOpensOnNoAndItsChoicesWrap) {
    // The title menu and this window share menusel. Starting from 1 proves that opening the window
    // sets it to 0, "NO", rather than finding it there by luck.
    menusel = 1; // as the title menu may have left it
    replay("+ESC 1 -ESC 1");
    ASSERT_EQ(menuOpen, 1);
    EXPECT_EQ(menusel, 0);
    const struct {
        const char *keys;
        int sel;
    } moves[] = {
        {"+UP 1 -UP 1", 1}, {"+UP 1 -UP 1", 0}, {"+DOWN 1 -DOWN 1", 1}, {"+DOWN 1 -DOWN 1", 0}};
    for (const auto &m : moves) {
        replay(m.keys);
        EXPECT_EQ(menusel, m.sel) << m.keys;
    }
    // Space both confirms a choice and holds a chain. It stays down for the five further ticks
    // below, which must not turn the confirming press into a hold.
    replay("+SPACE 1"); // "NO"
    EXPECT_EQ(menuOpen, 0);
    EXPECT_EQ(started, 0) << "the space that closed the window starts no chain";
    replay("5");
    EXPECT_EQ(started, 0);
    EXPECT_EQ(curSeconds, 0);
}

TEST_F(FthTest, YesLeavesForTheAftermathWithoutTheCursor) {
    // A cursor of our own, so its place on the screen is plain to see.
    if (butnaps[2]) destroy_bitmap(butnaps[2]);
    // A solid 16x16 block of shade 1 makes the check exact: the cursor is at a place if all 256
    // pixels around it are dark. The block takes the old picture's slot in butnaps, so the test
    // does not free it itself.
    butnaps[2] = create_bitmap_ex(8, 16, 16);
    clear_to_color(butnaps[2], 1);
    auto cursorAt = [this](int cx, int cy) {
        return countColour(1, cx - 8, cy - 8, cx + 7, cy + 7) == 256;
    };
    replay("+ESC 1 -ESC 1 +DOWN 1 -DOWN 1");
    // The cursor is drawn on both sides of the chosen line, 30 pixels either way from the centre
    // column 160. The line for "YES" is centred on row 142 and the one for "NO" on row 127.
    EXPECT_TRUE(cursorAt(130, 142));
    EXPECT_TRUE(cursorAt(190, 142));
    EXPECT_FALSE(cursorAt(130, 127));
    // ENTER is released without a further tick, so the checks below see the very tick that chose
    // "YES": the next screen is set and the cursor is gone, but the window stays. The change
    // itself comes later, hence the wait of up to 1000 ticks.
    replay("+ENTER 1 -ENTER");
    EXPECT_EQ(nextProcGame, procAftermath);
    EXPECT_EQ(menuOpen, 1);
    EXPECT_FALSE(cursorAt(130, 142));
    EXPECT_EQ(countColour(4, 102, 81, 217, 150) > 0, true) << "the window stays up";
    ASSERT_GE(ticksUntil([] { return procGame == procAftermath; }, 1000), 0);
    EXPECT_EQ(prevProcGame, procFaithHealing);
}

TEST_F(FthTest, TheCloseUpStandsStillBehindTheQuitWindow) {
    replay("+SPACE 3600 -SPACE 10");
    ASSERT_EQ(zoomer, 290);
    replay("+ESC 1 -ESC 50");
    EXPECT_EQ(zoomer, 289) << "only the tick that opened the window counted down";
    // The ENTER tick and the ten after it take only ten off, 289 to 279: the tick that closes the
    // window does not count down yet.
    replay("+ENTER 1 -ENTER 10");
    EXPECT_EQ(menuOpen, 0);
    EXPECT_EQ(zoomer, 279);
}

// The scene picture, a one-pixel frame of shade 1 around a transparent inside, at the close-up's
// key counter values: where it lands and how big it is.
TEST_F(FthTest, TheCloseUpScalesTheSceneAroundTheCentre) {
    ASSERT_NE(butnaps[3], nullptr);
    EXPECT_EQ(butnaps[3]->w, 133);
    EXPECT_EQ(butnaps[3]->h, 67);
    destroy_bitmap(butnaps[3]);
    butnaps[3] = create_bitmap_ex(8, 133, 67);
    clear_to_color(butnaps[3], 0);
    rect(butnaps[3], 0, 0, 132, 66, 1);
    replay("+SPACE 1"); // no hint box over the scene
    struct Case {
        int zoomer;
        int x, y, w, h;
        bool banner;
    };
    // The scene grows to double size over 60 ticks, stays there from 240 to 60 and shrinks over
    // the last 60. At 270 it is halfway: 133 + 133 * 30 / 60 = 199 wide and 67 + 67 * 30 / 60 =
    // 100 high, truncated. Its corner is 160 - 199 / 2 = 61 and 120 - 100 / 2 = 70. Values 0 and
    // 300 give the same size and differ only in the banner.
    const Case cases[] = {
        {0, 94, 87, 133, 67, false},   {300, 94, 87, 133, 67, true},  {270, 61, 70, 199, 100, true},
        {241, 29, 54, 263, 132, true}, {240, 27, 53, 266, 134, true}, {60, 27, 53, 266, 134, true},
        {59, 29, 54, 263, 132, true},  {30, 61, 70, 199, 100, true},  {1, 93, 86, 135, 68, true},
    };
    for (const Case &c : cases) {
        zoomer = c.zoomer;
        redraw(); // drawn, not advanced
        // The box starts inside out, so the first dark pixel sets all four sides; with none found
        // it stays that way and the checks fail. Rows above 48 are left out because the banner
        // shows there, and the largest scene begins at row 53.
        int x1 = 320, y1 = 240, x2 = -1, y2 = -1;
        for (int y = 48; y <= 214; y++)
            for (int x = 0; x < 320; x++)
                if (pixel(x, y) == 1) {
                    x1 = std::min(x1, x), y1 = std::min(y1, y);
                    x2 = std::max(x2, x), y2 = std::max(y2, y);
                }
        EXPECT_EQ(x1, c.x) << "zoomer " << c.zoomer;
        EXPECT_EQ(y1, c.y) << "zoomer " << c.zoomer;
        EXPECT_EQ(x2 - x1 + 1, c.w) << "zoomer " << c.zoomer;
        EXPECT_EQ(y2 - y1 + 1, c.h) << "zoomer " << c.zoomer;
        EXPECT_EQ(pixel(160, 120), 2) << "the transparent inside shows the play area";
        EXPECT_EQ(pixel(10, 34) == 4, c.banner) << "banner at zoomer " << c.zoomer;
    }
}

// The close-up keeps a scaled copy of the scene while its size lasts. What shows must be the scene
// scaled straight onto the play area, at every size, also when a size comes back after another,
// and for a new scene picture of the same size.
TEST_F(FthTest, TheCloseUpShowsTheSceneScaledStraightOntoThePlayArea) {
    std::mt19937 rng(5);
    // Random shades with 0 among them, the transparent one, so that a wrong column, row or mask
    // shows up. The fixed seed gives the same pictures on each run.
    auto noisyScene = [&rng] {
        BITMAP *b = create_bitmap_ex(8, 133, 67);
        for (int y = 0; y < 67; y++)
            for (int x = 0; x < 133; x++) b->line[y][x] = (unsigned char)(rng() % 5);
        return b;
    };
    destroy_bitmap(butnaps[3]);
    butnaps[3] = noisyScene();
    replay("+SPACE 1"); // no hint box over the scene
    struct Case {
        int zoomer;
        int x, y, w, h;
        bool newScene;
    };
    // The double size comes at 240, gives way to another at 59 and returns at 100. The second 100
    // keeps the size but changes the picture, so a copy remembered by its size alone would still
    // show the old scene.
    const Case cases[] = {
        {300, 94, 87, 133, 67, false},  {270, 61, 70, 199, 100, false},
        {240, 27, 53, 266, 134, false}, {59, 29, 54, 263, 132, false},
        {100, 27, 53, 266, 134, false}, {100, 27, 53, 266, 134, true},
        {1, 93, 86, 135, 68, false},
    };
    for (const Case &c : cases) {
        if (c.newScene) {
            // The new scene is created while the old one still exists, so the two cannot have the
            // same address. The change can thus be told from the pointer.
            BITMAP *old = butnaps[3];
            butnaps[3] = noisyScene();
            destroy_bitmap(old);
        }
        zoomer = c.zoomer;
        redraw();
        // The expected picture starts as plain play area, shade 2, and Allegro's masked stretch
        // leaves that shade wherever the scene is transparent.
        BITMAP *want = create_bitmap_ex(8, c.w, c.h);
        clear_to_color(want, 2);
        masked_stretch_blit(butnaps[3], want, 0, 0, 133, 67, 0, 0, c.w, c.h);
        int wrong = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) wrong += pixel(c.x + x, c.y + y) != getpixel(want, x, y);
        destroy_bitmap(want);
        EXPECT_EQ(wrong, 0) << "zoomer " << c.zoomer << (c.newScene ? ", new scene" : "");
    }
}

TEST_F(FthTest, ANewRecordFlashesTheLabelFifteenTimes) {
    replay("+SPACE 60 -SPACE 1");
    ASSERT_EQ(newMaxChain, 60);
    EXPECT_FALSE(labelDark()) << "the release pass drew the label before the record";
    int flashes = 0;
    for (int i = 0; i < 60; i++) {
        ticks(1);
        if (labelDark()) flashes++;
    }
    EXPECT_EQ(flashes, 15);
    ticks(1);
    EXPECT_FALSE(labelDark());
}

// newResult on its own: what counts as a record, and what is saved.
TEST_F(FthTest, RecordsCompareYearsFirstAndNeverOnEquality) {
    struct Case {
        const char *what;
        Clock rec, run;
        bool isRecord;
    };
    // The first unit that differs, from years down, decides. 2y 1d beats 1y 300d although its days
    // are fewer, and 23h 59m 59s does not beat one day. A check of each unit by itself would get
    // these wrong.
    const Case cases[] = {
        {"equal", {1, 10, 2, 3, 4}, {1, 10, 2, 3, 4}, false},
        {"more years, fewer days", {1, 300, 0, 0, 0}, {2, 1, 0, 0, 0}, true},
        {"fewer years, more days", {2, 1, 0, 0, 0}, {1, 300, 0, 0, 0}, false},
        {"one second longer", {0, 0, 0, 0, 59}, {0, 0, 0, 1, 0}, true},
        {"a day against the hours", {0, 1, 0, 0, 0}, {0, 0, 23, 59, 59}, false},
        {"zero against zero", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        // Removed before each case, so that a file found afterwards can only come from this call
        // of newResult.
        std::remove("max.dat");
        maxYears = c.rec.y, maxDays = c.rec.d, maxHours = c.rec.h, maxMinutes = c.rec.m,
        maxSeconds = c.rec.s;
        curYears = c.run.y, curDays = c.run.d, curHours = c.run.h, curMinutes = c.run.m,
        curSeconds = c.run.s;
        newMaxChain = 0;
        // The running clock is cleared whether or not it was a record; the record, newMaxChain and
        // the file change only for a better run.
        newResult();
        EXPECT_EQ(chain(), (Clock{0, 0, 0, 0, 0})) << c.what;
        EXPECT_EQ(record(), c.isRecord ? c.run : c.rec) << c.what;
        EXPECT_EQ(newMaxChain, c.isRecord ? 60 : 0) << c.what;
        EXPECT_EQ(fileExists("max.dat"), c.isRecord) << c.what;
    }
}

TEST_F(FthTest, ARecordShorterChainLeavesTheFileAlone) {
    replay("+SPACE 120 -SPACE 1");
    ASSERT_EQ(readFile("max.dat"), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0}));
    // The eighth byte shows whether the file was written again. Without it, saving the same two
    // seconds once more would leave identical bytes and go unnoticed. The runs that follow are one
    // shorter than the record and one equal to it.
    writeFile("max.dat", {2, 0, 0, 0, 0, 0, 0, 99}); // a mark the game would not write
    replay("+SPACE 60 -SPACE 1 +SPACE 120 -SPACE 1");
    EXPECT_EQ(readFile("max.dat"), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0, 99}));
    EXPECT_EQ(record(), (Clock{0, 0, 0, 0, 2}));
}

// ---- the layout ------------------------------------------------------------------------------

// The labels on the strips, the chain clock under "ELAPSED" flush left with it, the record under
// "MAX CHAIN" flush right with it, and the hint's lines one under the other on the hint box.
TEST_F(FthTest, IdleShowsTheLabelsTheHintAndBothClocksInPlace) {
    maxHours = 1, maxMinutes = 2, maxSeconds = 3;
    pass();
    Place elapsed = placeOf({sfont, "ELAPSED", 2, false});
    Place maxChain = placeOf({sfont, "MAX CHAIN", 2, false});
    Place progress = placeOf({sfont, "PROGRESS", 2, false});
    EXPECT_EQ(maxChain.y, elapsed.y) << "one row along the top";
    EXPECT_GT(maxChain.x, elapsed.x);
    EXPECT_LT(elapsed.y, 24) << "on the top strip";
    EXPECT_GT(progress.y, 216) << "on the bottom strip";
    EXPECT_EQ(progress.x, elapsed.x);

    const char *hint[] = {"PRESS AND HOLD SPACE TO EXECUTE", "WHATEVER ACTIONS ARE CONSIDERED",
                          "NECESSARY TO PERFORM FAITH HEALING", "IN THE FAITH OF YOUR CHOOSING"};
    std::vector<Place> lines;
    for (const char *l : hint) lines.push_back(placeOf({sfont, l, 2, false}));
    for (size_t i = 1; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].x, lines[0].x) << hint[i] << ": flush left with the first line";
        EXPECT_EQ(lines[i].y - lines[i - 1].y, lines[1].y - lines[0].y) << hint[i];
        EXPECT_GT(lines[i].y - lines[i - 1].y, text_height(sfont)) << hint[i];
    }
    EXPECT_EQ(pixel(lines[0].x - 1, lines[0].y), 4) << "the hint on its light box";

    // The chain clock, all zero: dim but for the seconds. Its groups are 3, 3, 2, 2 and 2 digits
    // of the large font, each followed by its letter in the small one.
    int clockWidth = 12 * text_length(lfont, "0") + text_length(sfont, "YDHMS");
    int under = elapsed.y + text_height(sfont) + 1;
    expectClock(elapsed.x, under,
                {{"000", "0", "Y", 3, 3, 3},
                 {"000", "0", "D", 3, 3, 3},
                 {"00", "0", "H", 3, 3, 3},
                 {"00", "0", "M", 3, 3, 3},
                 {"00", "0", "S", 3, 2, 2}});
    // The record, 1h 2m 3s: dark from the hours on, its leading zeros too.
    expectClock(maxChain.x + text_length(sfont, "MAX CHAIN") - clockWidth, under,
                {{"000", "0", "Y", 3, 3, 3},
                 {"000", "0", "D", 3, 3, 3},
                 {"00", "1", "H", 3, 2, 2},
                 {"00", "2", "M", 2, 2, 2},
                 {"00", "3", "S", 2, 2, 2}});
}

// The instructions and the quit window: headings and choices dark with their shadows, the rest
// lighter, every line centred and in the order written.
TEST_F(FthTest, TheInstructionsAndTheQuitWindowReadAsWrittenInPlace) {
    showinfo = 1;
    pass();
    expectWindowText({
        {lfont, "FAITH HEALING", 1, true},
        {sfont, "YOUR GOAL IS TO PERFORM WHATEVER ACTIONS", 2, false},
        {sfont, "ARE CONSIDERED NECESSARY TO PERFORM FAITH", 2, false},
        {sfont, "HEALING IN THE FAITH OF YOUR CHOOSING", 2, false},
        {sfont, "THE DISEASE AND AILMENT CAN ALSO BE FREELY", 2, false},
        {sfont, "CHOSEN", 2, false},
        {sfont, "WHEN THE DISEASE OR AILMENT HAS BEEN CURED", 2, false},
        {sfont, "THE PERSON CURED WILL WALK FORWARD AND SIT", 2, false},
        {sfont, "IN THAT CHAIR", 2, false},
        {sfont, "PRESS SPACE TO CONTINUE", 1, true},
    });
    showinfo = 0;
    replay("+ESC 1 -ESC 1");
    ASSERT_EQ(menuOpen, 1);
    pass();
    expectWindowText({
        {lfont, "REALLY QUIT", 2, false},
        {sfont, "LIVES DEPEND ON YOU", 2, false},
        {sfont, "DO NOT BE A QUITTER", 2, false},
        {lfont, "NO", 1, true},
        {lfont, "YES", 1, true},
    });
}

// The way in: arriving, the instructions on the first tick that takes input, music with them.
class FthArrivalTest : public GameTest {};

TEST_F(FthArrivalTest, InstructionsComeWithTheFirstTickThatTakesInput) {
    writeFile("max.dat", {7, 6, 5, 100, 0, 2, 0});
    startGame();
    goToFaithHealing();
    ticksUntil([] { return procGame == procFaithHealing; });
    EXPECT_EQ(juststarted, 1);
    EXPECT_EQ(maxYears, 2);
    EXPECT_EQ(maxDays, 100);
    ticks(30); // fading in
    EXPECT_EQ(showinfo, 0);
    EXPECT_TRUE(placesOf(lfont, "FAITH HEALING", 1).empty()) << "no instructions yet";
    EXPECT_FALSE(hintShown()) << "no hint box while arriving";
    untilInputAccepted();
    EXPECT_EQ(juststarted, 0);
    EXPECT_EQ(showinfo, 1);
    EXPECT_EQ(transitionfinished, 0) << "the music started on the same pass";
    EXPECT_EQ(placesOf(lfont, "FAITH HEALING", 1).size(), 1u) << "the instructions";
}

// The chair stands on the far half of the glow: glow at (0, 31), chair over it at (53, 0), the
// rest transparent.
TEST_F(FthArrivalTest, TheScenePictureStandsTheChairOnTheGlow) {
    startGame();
    goToFaithHealing();
    ticks(1);
    BITMAP *glow = butnaps[0], *chair = butnaps[1], *scene = butnaps[3];
    ASSERT_TRUE(glow && chair && scene);
    ASSERT_EQ(glow->w, 133);
    ASSERT_EQ(chair->w, 25);
    int wrong = 0;
    for (int y = 0; y < 67; y++)
        for (int x = 0; x < 133; x++) {
            // The expected pixel is built in layers: transparent, then the glow from row 31 down,
            // then the chair in columns 53 to 77 wherever its own pixel is not 0. Without that
            // last condition the chair's transparent parts would cut holes in the glow.
            int want = 0;
            if (y >= 31 && y < 31 + glow->h) want = getpixel(glow, x, y - 31);
            if (x >= 53 && x < 53 + chair->w && y < chair->h && getpixel(chair, x - 53, y))
                want = getpixel(chair, x - 53, y);
            wrong += getpixel(scene, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FthArrivalTest, AnEnterHeldThroughTheFadeDismissesThePageOnTheFirstTick) {
    startGame();
    goToFaithHealing();
    ticks(20);
    keyDown(KEY_ENTER);
    untilInputAccepted();
    EXPECT_EQ(juststarted, 0);
    EXPECT_EQ(showinfo, 0);
    EXPECT_EQ(key[KEY_ENTER], 0);
    EXPECT_TRUE(hintShown()) << "idle: the hint box";
}

TEST_F(FthArrivalTest, EnteringAgainStartsFromAFreshState) {
    startGame();
    goToFaithHealing();
    untilInputAccepted();
    // Leaves as much behind as possible: 90 held ticks are one second plus 30 in seccn, the chain
    // is still running, and zoomer is set by hand. Space is not released, so leaving in the middle
    // of a chain is covered as well.
    replay("+ENTER 1 -ENTER 1 +SPACE 90");
    zoomer = 100;
    goToAftermath();
    ticksUntil([] { return procGame == procAftermath; });
    goToFaithHealing();
    ticksUntil([] { return procGame == procFaithHealing; });
    EXPECT_EQ(curSeconds, 0);
    EXPECT_EQ(seccn, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(zoomer, 0);
    EXPECT_EQ(menuOpen, 0);
    EXPECT_EQ(juststarted, 1);
}

} // namespace
