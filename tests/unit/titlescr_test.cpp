// Title screen: the sequence clock and its skipping, the pulse, the menu pages and their keys,
// the bonus options with their unlock counts, the trivia pages, and leaving the game.
#include "harness.h"
#include "textprobe.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "audio/sounds.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "screens/trivia.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"

namespace {

// Achievement sets for "ache.dat" that start no notice of their own: each already holds the
// slots the title screen and the recount would raise, except where a test wants one raised.
const std::initializer_list<int> NINE = {0, 1, 2, 3, 4, 6, 8, 9, 10}; // 5 and 7 not yet earned
const std::initializer_list<int> THIRTEEN = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::initializer_list<int> TWENTYTWO = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23};
// Each side of each unlock count: the counts themselves and one below them.
const std::initializer_list<int> TEN = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::initializer_list<int> FOURTEEN = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21};
const std::initializer_list<int> SEVENTEEN = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                              9, 10, 11, 12, 13, 14, 15, 21};
const std::initializer_list<int> EIGHTEEN = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                             9, 10, 11, 12, 13, 14, 15, 21, 22};
const std::initializer_list<int> TWENTYONE = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                              11, 12, 13, 14, 15, 16, 17, 18, 21, 22};

using Sounds = std::vector<const SAMPLE *>;

const char *const BONUS_TEXTS[] = {"FAST FAITH HEALING", "FAST SUCCUSSION", "INVERTED PALETTE"};

// Raised, committed or unlocked.
bool earned(int n) {
    return achievements[n] || newachievements[n];
}

BITMAP *filled(int w, int h, int colour) {
    BITMAP *b = create_bitmap_ex(8, w, h);
    clear_to_color(b, colour);
    return b;
}

void replaceSlot(int i, BITMAP *b) {
    if (butnaps[i]) destroy_bitmap(butnaps[i]);
    butnaps[i] = b;
}

class TitleTest : public GameTest {
  protected:
    void startWith(std::initializer_list<int> slots) {
        std::vector<unsigned char> bytes(30, 0);
        for (int s : slots) bytes[s] = 255;
        writeFile("ache.dat", bytes);
        startGame();
    }
    // Faded in, the sequence skipped with ESC, the notices gone: the main page, "NEW GAME".
    void toMenu(std::initializer_list<int> slots) {
        startWith(slots);
        ASSERT_GE(untilInputAccepted(), 0);
        replay("+ESC 1 -ESC 1");
        ASSERT_GE(ticksUntil([] { return achecounter == 0; }), 0);
        ASSERT_EQ(fx2i, 350);
    }
    // The sound effects a key script starts.
    std::vector<const SAMPLE *> soundsOf(const char *script) {
        playedSamples.clear();
        replay(script);
        return playedSamples;
    }
    // A cursor of 16x16 pixels of shade 1, so that its place can be read off the picture.
    void solidCursor() { replaceSlot(4, filled(16, 16, 1)); }
    // Frames drawn from the title's first frame until the one that first shows the menu.
    int framesUntilMenu(bool pulse) {
        startGame();
        ticks(1); // the switch: the title screen's first frame
        EXPECT_EQ(procGame, procTitlescreen);
        int frames = 0;
        while (!textShown(lfont, "NEW GAME", 160, 114, 1) && frames < 1000) {
            if (pulse && frames % 40 == 0) alglehliaegil();
            ticks(1);
            frames++;
        }
        return frames;
    }
    bool cursorAt(int cx, int cy) const {
        return countColour(1, cx - 8, cy - 8, cx + 7, cy + 7) == 256;
    }
};

// ---- the sequence ------------------------------------------------------------------------------

TEST_F(TitleTest, AFreshStartShowsTheMenuExactly350TicksAfterTheFirstFrame) {
    EXPECT_EQ(framesUntilMenu(false), 350);
    EXPECT_EQ(interrupted, 0);
    EXPECT_TRUE(earned(4)); // "DID NOT INTERRUPT THE TITLE SEQUENCE"
}

TEST_F(TitleTest, ABeatingPulseDoesNotChangeWhenTheMenuShows) {
    EXPECT_EQ(framesUntilMenu(true), 350);
}

TEST_F(TitleTest, KeysDuringTheFadeInDoNothing) {
    startWith(THIRTEEN);
    ticks(30);
    replay("+SPACE 2 -SPACE 1 +ESC 2 -ESC 1");
    untilInputAccepted();
    ticks(5);
    EXPECT_LT(fx2i, 350);
    EXPECT_EQ(interrupted, 0);
    EXPECT_FALSE(ended);
}

// The key that skips is cleared and does not act on the menu, even while it is still held; ESC
// skips rather than quits.
TEST_F(TitleTest, TheSkippingKeyDoesNotActOnTheMenu) {
    for (const char *k : {"ENTER", "SPACE", "UP", "DOWN", "ESC", "A"}) {
        SCOPED_TRACE(k);
        interrupted = 0;
        startWith(THIRTEEN);
        untilInputAccepted();
        ticks(10);
        ASSERT_LT(fx2i, 350);
        replay(std::string("+") + k + " 20 -" + k + " 200");
        EXPECT_EQ(fx2i, 350);
        EXPECT_EQ(interrupted, 1);
        EXPECT_EQ(menupage, 0);
        EXPECT_EQ(menusel, 0);
        EXPECT_EQ(nextProcGame.load(), procTitlescreen);
        EXPECT_EQ(transi, 0);
        EXPECT_FALSE(ended);
    }
}

TEST_F(TitleTest, ASkippedSequenceEarnsNothingForPatience) {
    startWith({0, 2, 3});
    untilInputAccepted();
    replay("+ENTER 1 -ENTER 400");
    EXPECT_FALSE(earned(4));
}

// ---- the pulse ---------------------------------------------------------------------------------

// Stand-ins of the catalogue's sizes: a logo that is only its rule (rows 56, 57 in shade 2) and
// pulses that are only their shade-4 baselines, with a marker in the top-left corner (shade 1 on
// the large pulse, shade 3 on the small one).
class PulseTest : public TitleTest {
  protected:
    void SetUp() override {
        TitleTest::SetUp();
        startWith(THIRTEEN);
        untilInputAccepted();
        for (int half = 0; half < 2; half++) {
            BITMAP *logo = filled(156, 58, 0);
            hline(logo, 0, 56, 155, 2);
            hline(logo, 0, 57, 155, 2);
            replaceSlot(half, logo);
        }
        BITMAP *large = filled(33, 34, 0), *small = filled(25, 18, 0);
        rectfill(large, 0, 16, 32, 17, 4);
        putpixel(large, 0, 0, 1);
        rectfill(small, 0, 8, 24, 9, 4);
        putpixel(small, 0, 0, 3);
        replaceSlot(2, large);
        replaceSlot(3, small);
    }
    // Which pulse the last frame shows on the rule of a logo centred on row y: 'L', 'S' or '-'.
    // Fails the test when the rule, or the pulse's place around x = centre or its baseline, is off.
    char pulseOnRule(int y, int centre) {
        int markL = -1, markS = -1;
        for (int x = 0; x < 320; x++) {
            if (pixel(x, y + 11) == 1) markL = x; // large pulse: top at y + 29 - 17 - 1
            if (pixel(x, y + 19) == 3) markS = x; // small pulse: top at y + 29 - 9 - 1
        }
        int from = markL >= 0 ? markL : markS, w = markL >= 0 ? 33 : 25;
        for (int x = 4; x <= 315; x++)
            for (int r = y + 27; r <= y + 28; r++) {
                bool underPulse = from >= 0 && x >= from && x < from + w;
                EXPECT_EQ(pixel(x, r), underPulse ? 4 : 2) << "x " << x << " row " << r;
            }
        if (markL >= 0) {
            EXPECT_EQ(markL, centre - 16);
            return 'L';
        }
        if (markS >= 0) {
            EXPECT_EQ(markS, centre - 12);
            return 'S';
        }
        return '-';
    }
};

TEST_F(PulseTest, BaselinesLieOnTheRuleOfTheHeldRisingAndRaisedLogo) {
    struct Case {
        int fx2i, logoY;
    } cases[] = {{0, 120}, {200, 120}, {201, 120}, {202, 119}, {275, 83}, {350, 45}};
    struct Pulse {
        int fx1i;
        char shown;
    } pulses[] = {{270, 'L'}, {160, 'L'}, {155, 'S'}, {55, 'S'}, {50, '-'}, {0, '-'}};
    for (const Case &c : cases)
        for (const Pulse &p : pulses) {
            SCOPED_TRACE("fx2i " + std::to_string(c.fx2i) + " fx1i " + std::to_string(p.fx1i));
            fx2i = c.fx2i;
            fx1i = p.fx1i;
            redraw(); // drawn, not advanced
            EXPECT_EQ(pulseOnRule(c.logoY, p.fx1i), p.shown);
        }
}

TEST_F(PulseTest, EachBeatShowsTheLargePulseThenTheSmallOneThenNothing) {
    fx2i = 350;
    std::string seen;
    alglehliaegil();
    alglehliaegil(); // several events within one tick are one beat
    for (int t = 0; t < 60; t++) {
        ticks(1); // drawn, then moved on by 5
        seen += pulseOnRule(45, fx1i + 5);
    }
    EXPECT_EQ(seen, std::string(23, 'L') + std::string(21, 'S') + std::string(16, '-'));
    EXPECT_EQ(fx1i, 0);
}

TEST_F(PulseTest, TheMusicHookStartsABeatOnlyWhileTheMusicIsAudible) {
    ASSERT_EQ(sndstate, 0); // the title registered its trigger when the fade-in ended
    EXPECT_EQ(durka(NULL, 4, 0xF0), 270);
    EXPECT_EQ(fx1i, 270);
    fx1i = 0;
    setSndState(6);
    EXPECT_EQ(durka(NULL, 4, 0xF0), 1);
    EXPECT_EQ(fx1i, 0);
    setSndState(0);
}

// ---- the menu machinery ------------------------------------------------------------------------

TEST_F(TitleTest, MainAndModePagesWrapAndChangePages) {
    toMenu(THIRTEEN);
    solidCursor();
    pass();
    EXPECT_TRUE(textShown(lfont, "NEW GAME", 160, 114, 1));
    EXPECT_TRUE(textShown(lfont, "EXIT", 160, 144, 1));
    EXPECT_TRUE(cursorAt(90, 120) && cursorAt(230, 120));

    EXPECT_EQ(soundsOf("+UP 1 -UP 1"), Sounds{plonk});
    EXPECT_EQ(menusel, 2); // NEW GAME -> EXIT
    pass();
    EXPECT_TRUE(cursorAt(90, 150) && cursorAt(230, 150));
    EXPECT_EQ(soundsOf("+DOWN 1 -DOWN 1"), Sounds{plonk});
    EXPECT_EQ(menusel, 0);                      // EXIT -> NEW GAME
    EXPECT_EQ(soundsOf("+A 1"), Sounds{plink}); // a sound and nothing else
    EXPECT_EQ(key[KEY_A], 0);
    replay("-A 1");
    EXPECT_EQ(menupage, 0);
    EXPECT_EQ(menusel, 0);

    EXPECT_EQ(soundsOf("+ENTER 1 -ENTER 1"), Sounds{plimplom});
    EXPECT_EQ(menupage, 1);
    EXPECT_EQ(menusel, 2); // the mode page opens on "BACK"
    pass();
    EXPECT_TRUE(textShown(lfont, "HOMEOPATHY", 160, 114, 1));
    EXPECT_TRUE(textShown(lfont, "FAITH HEALING", 160, 129, 1));
    EXPECT_TRUE(textShown(lfont, "BACK", 160, 144, 1));
    replay("+SPACE 1 -SPACE 1");
    EXPECT_EQ(menupage, 0);
    EXPECT_EQ(menusel, 0);
    EXPECT_TRUE(earned(3));
}

TEST_F(TitleTest, MenuTextsHaveAShadowAndTheCreditLineStandsAtTheBottom) {
    toMenu(THIRTEEN);
    pass();
    // The shadow is the same text one pixel lower in shade 3, under the text itself.
    int below = 0;
    for (int x = 100; x < 220; x++)
        for (int y = 114; y < 127; y++)
            below += pixel(x, y) == 1 && pixel(x, y + 1) != 1 ? pixel(x, y + 1) == 3 : 0;
    EXPECT_GT(below, 20);
    EXPECT_GT(countColour(1, 0, 226, 319, 230), 50);
    EXPECT_GT(countColour(3, 0, 227, 319, 231), 0);
    EXPECT_EQ(countColour(1, 0, 221, 319, 225), 0);
}

TEST_F(TitleTest, TheCursorStandsOnTheSelectedLineOfEveryPage) {
    toMenu(TWENTYTWO);
    solidCursor();
    struct Step {
        const char *keys;
        int left, right, y;
    } steps[] = {
        {"+DOWN 1 -DOWN 1", 90, 230, 135},
        {"+ENTER 1 -ENTER 1", 48, 272, 180},  // bonus page, "BACK"
        {"+UP 1 -UP 1", 48, 272, 165},        // "TRIVIA"
        {"+ENTER 1 -ENTER 1", 130, 190, 200}, // trivia page
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.keys);
        replay(s.keys);
        pass();
        EXPECT_TRUE(cursorAt(s.left, s.y));
        EXPECT_TRUE(cursorAt(s.right, s.y));
    }
}

TEST_F(TitleTest, BonusContentIsLockedWithNineAchievements) {
    toMenu(NINE);
    pass();
    EXPECT_EQ(colourInText(lfont, "BONUS CONTENT", 160, 129, 1), 0); // greyed out
    EXPECT_GT(colourInText(lfont, "BONUS CONTENT", 160, 129, 3), 0);
    EXPECT_EQ(soundsOf("+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1"), (Sounds{plonk, plimplom}));
    EXPECT_EQ(menupage, 0);
    EXPECT_EQ(menusel, 1);
    EXPECT_TRUE(earned(5)); // "WAS CLEVER WITH THE BONUS CONTENT MENU ITEM"
}

TEST_F(TitleTest, BonusContentOpensOnBackWithTenAndBackSelectsIt) {
    toMenu(TEN);
    ASSERT_EQ(achemastercount, 10);
    pass();
    EXPECT_TRUE(textShown(lfont, "BONUS CONTENT", 160, 129, 1));
    replay("+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1");
    EXPECT_EQ(menupage, 2);
    EXPECT_EQ(menusel, 4);
    EXPECT_EQ(newachievements[5], 0);
    EXPECT_EQ(soundsOf("+LEFT 1 -LEFT 1 +RIGHT 1 -RIGHT 1"), Sounds{}); // no effect here
    EXPECT_EQ(menupage, 2);
    EXPECT_EQ(menusel, 4);
    replay("+ENTER 1 -ENTER 1");
    EXPECT_EQ(menupage, 0);
    EXPECT_EQ(menusel, 1);
}

// Each bonus line toggles (or opens the trivia) only from its count on, and looks greyed out
// before it.
TEST_F(TitleTest, TheUnlockTableOfTheBonusPage) {
    struct Case {
        std::initializer_list<int> seed;
        bool open[4];
    } cases[] = {{TEN, {true, false, false, false}},     {THIRTEEN, {true, false, false, false}},
                 {FOURTEEN, {true, true, false, false}}, {SEVENTEEN, {true, true, false, false}},
                 {EIGHTEEN, {true, true, true, false}},  {TWENTYONE, {true, true, true, false}},
                 {TWENTYTWO, {true, true, true, true}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed.size());
        invertpalette = fastheal = fastsuccuss = 0;
        toMenu(c.seed);
        ASSERT_EQ(achemastercount, (int)c.seed.size()) << "the seed earned nothing more";
        replay("+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1");
        pass();
        for (int i = 0; i < 3; i++) {
            int top = 114 + 15 * i;
            EXPECT_EQ(textShown(lfont, BONUS_TEXTS[i], 60, top, 1, AT_LEFT), c.open[i]) << i;
            EXPECT_EQ(textShown(lfont, "OFF", 260, top, 2, AT_RIGHT), c.open[i]) << i;
            EXPECT_EQ(colourInText(lfont, BONUS_TEXTS[i], 60, top, 1, AT_LEFT) == 0, !c.open[i]);
        }
        EXPECT_EQ(textShown(lfont, "TRIVIA", 160, 159, 1), c.open[3]);
        EXPECT_TRUE(textShown(lfont, "BACK", 160, 174, 1));

        int *flags[3] = {&fastheal, &fastsuccuss, &invertpalette};
        for (int i = 0; i < 3; i++) {
            menusel = i;
            EXPECT_EQ(soundsOf("+SPACE 1 -SPACE 1"), Sounds{plimplom});
            EXPECT_EQ(*flags[i], c.open[i] ? 1 : 0) << i;
            EXPECT_EQ(menupage, 2);
        }
        pass();
        EXPECT_EQ(textShown(lfont, "ON", 260, 114, 2, AT_RIGHT), c.open[0]);
        menusel = 3;
        replay("+ENTER 1 -ENTER 1");
        EXPECT_EQ(menupage, c.open[3] ? 3 : 2);
        invertpalette = 0;
        setPalState(palstate);
    }
}

TEST_F(TitleTest, InvertingThePaletteShowsOnTheSameTick) {
    toMenu(TWENTYTWO);
    replay("+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1 +UP 1 -UP 1 +UP 1 -UP 1");
    ASSERT_EQ(menusel, 2);
    RGB bg = paletteEntry(4);
    keyDown(KEY_ENTER);
    ticks(1);
    EXPECT_EQ(invertpalette, 1);
    EXPECT_EQ(palstate, 0);
    RGB now = paletteEntry(4), dark = paletteEntry(1);
    EXPECT_EQ(now.r, 14); // the background is the darkest shade
    EXPECT_EQ(dark.r, bg.r);
    keyUp(KEY_ENTER);
    replay("+ENTER 1 -ENTER 1");
    EXPECT_EQ(invertpalette, 0);
    EXPECT_EQ(paletteEntry(4).r, bg.r);
}

// ---- trivia ------------------------------------------------------------------------------------

TEST_F(TitleTest, TriviaPagesWrapAroundAndShowTheirHeading) {
    toMenu(TWENTYTWO);
    curtrivia = 7;
    replay("+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1 +UP 1 -UP 1 +ENTER 1 -ENTER 1");
    ASSERT_EQ(menupage, 3);
    EXPECT_EQ(curtrivia, 0); // always opens on the first page
    pass();
    EXPECT_TRUE(textShown(sfont, "TRIVIA 01 OF 12", 160, 90, 1));
    EXPECT_TRUE(textShown(sfont, trivia[0][0], 160, 110, 2));
    EXPECT_TRUE(textShown(sfont, "PRESS LEFT OR RIGHT TO CHANGE ITEM", 160, 182, 1));
    EXPECT_TRUE(textShown(lfont, "BACK", 160, 194, 1));

    EXPECT_EQ(soundsOf("+LEFT 1 -LEFT 1"), Sounds{plonk});
    EXPECT_EQ(curtrivia, 11);
    pass();
    EXPECT_TRUE(textShown(sfont, "TRIVIA 12 OF 12", 160, 90, 1));
    EXPECT_TRUE(textShown(sfont, trivia[11][3], 160, 110 + 3 * 7, 2));
    EXPECT_EQ(soundsOf("+RIGHT 1 -RIGHT 1"), Sounds{plonk});
    EXPECT_EQ(curtrivia, 0);
    EXPECT_EQ(soundsOf("+A 1 -A 1"), Sounds{plink});
    EXPECT_EQ(curtrivia, 0);
    replay("+RIGHT 1 -RIGHT 1 +RIGHT 1 -RIGHT 1 +RIGHT 1 -RIGHT 1 +RIGHT 1 -RIGHT 1 "
           "+RIGHT 1 -RIGHT 1");
    EXPECT_EQ(curtrivia, 5);
    pass();
    EXPECT_TRUE(textShown(sfont, trivia[5][8], 160, 166, 2)); // the longest page's last line

    replay("+UP 1 -UP 1 +DOWN 1 -DOWN 1");
    EXPECT_EQ(menusel, 0);
    replay("+ENTER 1 -ENTER 1");
    EXPECT_EQ(menupage, 2);
    EXPECT_EQ(menusel, 3); // back on "TRIVIA"
}

// The layout of every page: text lines (T) and blank lines (.), and what the fonts can show.
TEST(TriviaData, PagesKeepTheirShapeAndFitTheSmallFont) {
    const char *const shapes[TRIVIA_PAGES] = {"T.T",     "TTT.T",     "TTTT",  "TTTT.TT",
                                              "TTTTT.T", "TTTTTT.TT", "TT.T",  "TT.T",
                                              "TTT.T",   "TTT.T.TT",  "T.T.T", "TT.T"};
    for (int p = 0; p < TRIVIA_PAGES; p++) {
        std::string shape;
        for (const char *const *l = trivia[p]; *l; l++) {
            shape += **l ? 'T' : '.';
            EXPECT_LE(std::strlen(*l), 50u) << *l;
            for (const char *c = *l; *c; c++)
                EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == ' ')
                    << "page " << p + 1 << ": " << *l;
        }
        EXPECT_EQ(shape, shapes[p]) << "page " << p + 1;
    }
    // Page 11's two phrases use the title's letters.
    for (const char *phrase : {trivia[10][2], trivia[10][4]}) {
        std::string letters(phrase), title = "PANACELLA";
        letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
        std::sort(letters.begin(), letters.end());
        std::sort(title.begin(), title.end());
        EXPECT_EQ(letters, title) << phrase;
    }
}

// The pages whose wording is given, word for word.
TEST(TriviaData, TheQuotedPagesReadExactly) {
    const struct {
        int page;
        std::vector<std::string> lines;
    } pages[] = {
        {2,
         {"ONE OF THE FIRST RANDOMIZED DOUBLEBLIND TESTS",
          "WAS CONDUCTED IN 1835 JUST FOR THE SAKE OF TESTING", "THE CLAIMS OF HOMEOPATHY", "",
          "HOMEOPATHY FAILED TO PROVE EFFICACY BEYOND PLACEBO"}},
        {3,
         {"POST HOC ERGO PROPTER HOC IS A LOGICAL FALLACY",
          "IN WHICH A LATER EVENT IS SAID TO BE CAUSED BY",
          "AN EARLIER EVENT SIMPLY BECAUSE THE EARLIER", "EVENT TOOK PLACE"}},
        {4,
         {"APPEAL TO NATURE IS A LOGICAL FALLACY IN WHICH",
          "SOMETHING THAT COMES FROM THE NATURE IS",
          "CONSIDERED GOOD AND SAFE BY DEFAULT OR UNNATURAL",
          "THINGS ARE CONSIDERED BAD BY DEFAULT", "", "ANTIBIOTICS BAD",
          "POISONOUS MUSHROOMS GOOD"}},
        {6,
         {"INSTEAD OF HAVING AN OPEN DISCUSSION OF PEER",
          "REVIEWED MEDICAL LITERATURE OR A PUBLIC DEBATE",
          "IN MAINSTREAM MEDIA THE BRITISH CHIROPRACTIC",
          "ASSOCIATION FILED A LAWSUIT IN 2009 AGAINST",
          "A DOCTOR WHO WROTE AN ARTICLE SAYING THAT", "CHIROPRACTICE IS BOGUS", "",
          "BECAUSE OBVIOUSLY THAT IS HOW ONE DEFENDS", "AGAINST SUSPICIONS OF EFFICACY"}},
        {7,
         {"THE FAITH HEALING PART OF THIS GAME IS", "INHERENTLY IMPOSSIBLE TO BEAT", "",
          "AS ONE WOULD EXPECT"}},
        {8,
         {"THE AFTERMATH SCREEN WILL ALWAYS DISPLAY", "ZEROES FOR EVERYTHING", "",
          "AS ONE WOULD EXPECT"}},
        {12,
         {"THE CLOCK IN THE FAITH HEALING PART OF THIS", "GAME IS OFF FROM THE AUDIBLE CLOCK BEAT",
          "", "THIS IS DONE ON PURPOSE TO ANNOY PLAYERS"}},
    };
    for (const auto &p : pages) {
        std::vector<std::string> shown;
        for (const char *const *l = trivia[p.page - 1]; *l; l++) shown.push_back(*l);
        EXPECT_EQ(shown, p.lines) << "page " << p.page;
    }
}

// ---- leaving -----------------------------------------------------------------------------------

TEST_F(TitleTest, EscapeOnAnyPageEndsTheGame) {
    const char *const ways[] = {
        "",
        "+ENTER 1 -ENTER 1",
        "+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1",
        "+DOWN 1 -DOWN 1 +ENTER 1 -ENTER 1 +UP 1 -UP 1 +ENTER 1 -ENTER 1",
    };
    for (int page = 0; page < 4; page++) {
        SCOPED_TRACE(page);
        toMenu(TWENTYTWO);
        replay(ways[page]);
        ASSERT_EQ(menupage, page);
        replay("+ESC 1 -ESC 1");
        EXPECT_EQ(nextProcGame.load(), nullptr);
    }
}

TEST_F(TitleTest, EscapeOnTheMenuShowsTheQuitNoticeThenFadesOutAndEnds) {
    toMenu({0, 2, 3});
    solidCursor();
    replay("+ESC 1 -ESC 1"); // the request, then the loop raises "QUIT THE GAME"
    ticks(1);                // committed and saved: the notice starts
    EXPECT_EQ(countColour(1, 82, 112, 97, 127), 0); // the cursor has gone
    EXPECT_EQ(achievements[1], 1);
    EXPECT_EQ(readFile("ache.dat")[1], 255);
    EXPECT_EQ(ticksUntil([] { return achecounter == 0; }), 119);
    EXPECT_EQ(palstate, 0); // held while the notice showed
    EXPECT_EQ(ticksUntil([this] { return ended; }), 77);
}

TEST_F(TitleTest, ExitEndsTheGame) {
    toMenu(THIRTEEN);
    replay("+UP 1 -UP 1 +ENTER 1 -ENTER 1");
    EXPECT_EQ(nextProcGame.load(), nullptr);
    EXPECT_GE(ticksUntil([this] { return ended; }), 0);
}

TEST_F(TitleTest, AModeStartsAGameAndTheReturnOpensOnTheMenu) {
    struct Case {
        const char *keys;
        ProcFn mode;
        bool patient; // the sequence ran to its end
    } cases[] = {{"+DOWN 1 -DOWN 1", procHomeopathy, false},
                 {"+UP 1 -UP 1", procFaithHealing, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        interrupted = 0;
        startWith({0, 2, 3, 6});
        untilInputAccepted();
        if (c.patient)
            ticksUntil([] { return fx2i == 350; });
        else
            replay("+SPACE 1 -SPACE 1");
        // Clear the pending "patience" before leaving, to see whether the return raises it.
        ticksUntil([] { return achecounter == 0; });
        achievements[4] = newachievements[4] = 0;
        replay("+ENTER 1 -ENTER 1");
        replay(c.keys);
        replay("+ENTER 1 -ENTER 1");
        EXPECT_EQ(nextProcGame.load(), c.mode);
        ASSERT_GE(ticksUntil([&c] { return procGame == c.mode; }), 0);
        goToTitlescreen(); // as the Aftermath screen does
        ASSERT_GE(ticksUntil([] { return procGame == procTitlescreen; }), 0);
        EXPECT_EQ(fx2i, 350);
        EXPECT_EQ(menupage, 0);
        EXPECT_EQ(menusel, 0);
        EXPECT_TRUE(textShown(lfont, "NEW GAME", 160, 114, 1)); // on the first frame
        ticks(1);
        EXPECT_EQ(earned(4), c.patient);
    }
}

} // namespace
