// Passes without a tick draw only when the picture may have changed. One play through every kind
// of screen is run twice from the same start: once as the loop runs it, and once with every pass
// drawn in full. The window and the palette after each pass must be the same in both.
#include "harness.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/display.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/thegame.h"
#include "shell/tickclock.h"

namespace {

// Unlocked at the start: every bonus line open, and slots 0, 1, 2, 3, 4, 6, 8 and 9 left to earn
// on the way, each with its notice.
const int UNLOCKED[] = {5,  7,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                        19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

constexpr int BEAT_TICKS = 40; // the title music's beats, as its event handler would start them
constexpr unsigned char MARK = 255; // a colour nothing draws: left in buffa, it shows no pass drew

class StillPassTest : public GameTest {
  protected:
    void TearDown() override {
        screen = NULL;
        for (BITMAP *b : windows) destroy_bitmap(b);
        uninitDisplay();
        GameTest::TearDown();
    }

    struct Run {
        std::vector<uint64_t> pictures; // the window and palette after each pass
        std::vector<std::string> where;
        int passes = 0, stood = 0; // passes without a tick, and those of them that drew nothing
    };

    // Plays the whole game once; full: every pass is drawn.
    Run play(bool full) {
        run = Run();
        drawAll = full;
        resetProgramState();
        std::remove("max.dat");
        std::vector<unsigned char> bytes(ACHE_SLOTS, 0);
        for (int s : UNLOCKED) bytes[s] = 255;
        writeFile("ache.dat", bytes);
        uninitDisplay();
        newWindow();
        tfps = cfps = tcx = 0;
        std::srand(1);
        beats = beatClock = tickNo = 0;
        startGame();
        script();
        EXPECT_TRUE(ended) << "the play ends with the close button";
        return run;
    }

    // ---- passes ------------------------------------------------------------------------------

    // A window of its own for each run and each mode change; none is freed before the test ends,
    // so no new one can take an old one's address.
    void newWindow() {
        windows.push_back(create_bitmap_ex(8, 640, 480));
        clear_to_color(windows.back(), 0);
        screen = windows.back();
    }

    void onePass(bool tick) {
        if (ended) return;
        if (drawAll) drawseverypass = 1;
        if (tick) timan60 = 1;
        buffa->line[0][0] = MARK;
        pass();
        if (!tick) {
            run.passes++;
            run.stood += buffa->line[0][0] == MARK;
        }
        run.pictures.push_back(picture());
        run.where.push_back(phase + ", tick " + std::to_string(tickNo) + (tick ? "" : ", after"));
    }

    uint64_t picture() const {
        uint64_t h = 14695981039346656037ULL;
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x + 8 <= screen->w; x += 8) {
                uint64_t w;
                std::memcpy(&w, screen->line[y] + x, 8);
                h = (h ^ w) * 1099511628211ULL;
            }
        PALETTE pal;
        get_palette(pal);
        for (const RGB &c : pal)
            h = (h ^ (uint64_t)(c.r | c.g << 8 | c.b << 16)) * 1099511628211ULL;
        return h;
    }

    // n ticks, each followed by two passes without one: the first after a tick always draws, the
    // second only if something changed.
    void rounds(int n = 1) {
        for (int i = 0; i < n && !ended; i++) {
            if (beats && ++beatClock % BEAT_TICKS == 0) alglehliaegil();
            tickNo++;
            onePass(true);
            onePass(false);
            onePass(false);
        }
    }

    // Something that happens between ticks, then two passes without a tick.
    void between(const std::function<void()> &change) {
        change();
        onePass(false);
        onePass(false);
    }

    // A key pressed between ticks, held for one tick, and let go.
    void press(int k) {
        between([this, k] { keyDown(k); });
        rounds();
        keyUp(k);
        rounds();
    }

    template <class P> bool until(P pred, int limit = 2000) {
        for (int t = 0; t < limit && !ended; t++) {
            if (pred()) return true;
            rounds();
        }
        return pred();
    }

    static bool fadedIn() { return acceptinput == 1 && transi == 0; }

    // ---- the play ----------------------------------------------------------------------------

    void script() {
        phase = "title sequence";
        beats = 1;
        rounds(); // the first tick switches to the title screen
        ASSERT_TRUE(until([] { return fx2i == 350; })); // fade-in, pulses, two notices

        phase = "main page";
        rounds(10);
        ASSERT_TRUE(achievements[0] && achievements[4]);
        between([this] { newWindow(); }); // a mode change while the picture stands
        rounds(5);
        press(KEY_TAB); // the key raises "PRESSED A BUTTON" on the pass that sees it
        ASSERT_EQ(dispfps, 1);
        ASSERT_TRUE(achievements[2]);
        between([] { cfps = 57; }); // the timer's count, written after the tick was taken
        rounds(3);
        press(KEY_DOWN);
        press(KEY_ENTER); // BONUS CONTENT

        phase = "bonus page";
        ASSERT_EQ(menupage, 2);
        press(KEY_UP);
        press(KEY_UP);
        press(KEY_ENTER); // INVERTED PALETTE on
        ASSERT_EQ(invertpalette, 1);
        rounds(20);
        press(KEY_ENTER); // and off
        press(KEY_UP);
        press(KEY_UP);
        press(KEY_ENTER); // FAST FAITH HEALING
        ASSERT_EQ(fastheal, 1);
        for (int i = 0; i < 3; i++) press(KEY_DOWN);
        press(KEY_ENTER); // TRIVIA

        phase = "trivia page";
        ASSERT_EQ(menupage, 3);
        press(KEY_RIGHT);
        press(KEY_RIGHT);
        press(KEY_LEFT);
        press(KEY_ENTER); // BACK, on TRIVIA
        press(KEY_DOWN);
        press(KEY_ENTER); // BACK, on BONUS CONTENT
        press(KEY_UP);
        press(KEY_ENTER); // NEW GAME

        phase = "mode page";
        ASSERT_EQ(menupage, 1);
        press(KEY_UP);
        press(KEY_ENTER); // FAITH HEALING: "STARTED A NEW GAME" holds the fade-out

        phase = "faith healing";
        ASSERT_TRUE(until([] { return procGame == procFaithHealing && fadedIn(); }));
        rounds(3);
        ASSERT_EQ(showinfo, 1);
        press(KEY_ENTER); // past the instructions
        between([this] { keyDown(KEY_SPACE); });
        rounds(40); // a chain of weeks: the close-up and its notices
        keyUp(KEY_SPACE);
        rounds(30); // a record: "MAX CHAIN" flashes
        ASSERT_GT(zoomer, 0);
        ASSERT_GT(newMaxChain, 0);
        press(KEY_ESC);
        ASSERT_EQ(menuOpen, 1);
        press(KEY_DOWN);
        press(KEY_UP);
        press(KEY_DOWN);
        press(KEY_ENTER); // YES

        phase = "aftermath";
        ASSERT_TRUE(until([] { return procGame == procAftermath && fadedIn(); }));
        ASSERT_TRUE(until([] { return tc >= 200; })); // the first row settled
        between([] { cfps = 58; });
        press(KEY_SPACE); // all settled
        ASSERT_EQ(tc, 330);
        rounds(10);
        between([] { cfps = 59; });
        rounds(3);
        press(KEY_SPACE); // back to the title

        phase = "title";
        ASSERT_TRUE(until([] { return procGame == procTitlescreen && fadedIn(); }));
        press(KEY_TAB);   // the counter off
        press(KEY_ENTER); // NEW GAME
        press(KEY_UP);
        press(KEY_UP);
        press(KEY_ENTER); // HOMEOPATHY

        phase = "homeopathy";
        ASSERT_TRUE(until([] { return procGame == procHomeopathy && fadedIn(); }));
        rounds(3);
        ASSERT_EQ(showinfo, 1);
        press(KEY_ESC); // the quit window over the instructions
        ASSERT_EQ(menuOpen, 1);
        press(KEY_ENTER); // NO
        press(KEY_SPACE); // the countdown
        ASSERT_TRUE(until([] { return started == 1; }));
        succussions = 9; // as if the next tick had counted nine: one more press ends the level
        rounds();
        press(KEY_SPACE);
        ASSERT_TRUE(until([] { return levelending == 1; }));
        ASSERT_TRUE(until([] { return started == 1; })); // the level's end, the next countdown
        fastsuccuss = 1;                                 // one press completes the goal
        press(KEY_SPACE);
        ASSERT_TRUE(until([] { return dilutionending && dilutionendingcnt >= 63; }));
        ASSERT_EQ(invertpalette, 1) << "in a flash of the show";
        // The close button: the mode puts the player's palette back on the very pass.
        between([] { instaquit(); });
        ASSERT_EQ(invertpalette, 0);
        ASSERT_TRUE(until([this] { return ended; }, 1000));
    }

    Run run;
    bool drawAll = false;
    int beats = 0, beatClock = 0, tickNo = 0;
    std::string phase;
    std::vector<BITMAP *> windows;
};

TEST_F(StillPassTest, EveryPassShowsWhatAFullDrawWouldShow) {
    Run full = play(true);
    Run lazy = play(false);
    ASSERT_EQ(lazy.pictures.size(), full.pictures.size());
    int wrong = 0;
    for (size_t i = 0; i < full.pictures.size(); i++)
        if (lazy.pictures[i] != full.pictures[i] && wrong++ < 5)
            ADD_FAILURE() << "pass " << i << " (" << lazy.where[i] << ") differs";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(full.stood, 0);
    // The first pass after each tick draws; most of the others stand.
    EXPECT_GT(lazy.stood, lazy.passes / 3) << "of " << lazy.passes << " passes without a tick";
}

} // namespace
