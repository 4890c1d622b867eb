// AFTERMATH: the closing statistics screen, whose rolling counters always settle on zero.
#include "screens/amath.h"

#include <allegro.h>
#include <cstdlib>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/screens.h"
#include "screens/titlescr.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/tickclock.h"

int tc = 0;

static void showcounter(int y, int rolling); // one counter row with its top at y

namespace {

constexpr int ROWS = 4;
constexpr int FIRST_SETTLE = 3 * TICKS_PER_SECOND; // 180: the first row stops rolling
constexpr int SETTLE_STEP = 50;                    // each further row stops this much later
constexpr int ALL_SETTLED = FIRST_SETTLE + (ROWS - 1) * SETTLE_STEP; // 330
constexpr int DIGITS = 20;
constexpr int COUNTER_RIGHT = 270; // right edge of every counter

// The statistics of each mode, top row first.
struct ModeRows {
    ProcFn mode; // the per-frame routine of the screen just left
    const char *labels[ROWS];
};
const ModeRows modeRows[] = {
    {procFaithHealing,
     {"DISEASES AND AILMENTS CURED", "LIMBS REGENERATED", "RESURRECTIONS", "LIVES SAVED"}},
    {procHomeopathy,
     {"ACTUAL CURES CREATED", "DISEASES AND AILMENTS CURED", "EPIMEDICS AND PANDEMICS THWARTED",
      "LIVES SAVED"}},
};

void tickLogic() {
    // Keys count only while nothing else is requested: one taken on the tick a close request is
    // seen would replace it with the title screen.
    if (inputOpen() && (key[KEY_SPACE] || key[KEY_ENTER] || key[KEY_ESC])) {
        // Cleared, so the press that settles the rows cannot also leave: that takes a new one.
        key[KEY_SPACE] = key[KEY_ENTER] = key[KEY_ESC] = 0;
        if (tc >= ALL_SETTLED)
            goToTitlescreen();
        else
            tc = ALL_SETTLED;
    }
    if (tc < ALL_SETTLED) tc++;
}

} // namespace

void goToAftermath() {
    requestScreen(AFTERMATH_SCREEN);
}

void initAftermath() {
    setPalState(6);
    setSndState(6);
    tc = 0;
}

void arrivedAftermath() {
    loadTrack(FL_MUSIC_AFTERMATH);
    asdf(NULL);
    startTrack();
}

void procAftermath() {
    if (timerblink) tickLogic();

    drawWindow(10, 10, 309, 223, 2, 0, 0);
    drawShadowed(lfont, "AFTERMATH", 160, 20, 1, ALIGN_CENTRE);
    for (const ModeRows &m : modeRows) {
        if (prevProcGame != m.mode) continue;
        for (int r = 0; r < ROWS; r++) {
            textout_ex(buffa, sfont, m.labels[r], 50, 50 + 30 * r, 2, -1);
            bool rolling = tc < FIRST_SETTLE + SETTLE_STEP * r;
            if (rolling) drawseverypass = 1; // new digits on every pass
            showcounter(56 + 30 * r, rolling);
        }
    }
    drawShadowed(sfont, "PRESS SPACE TO CONTINUE", 160, 213 - text_height(sfont), 1, ALIGN_CENTRE);
}

// Rolling digits are drawn anew on every pass, ticks or not; a settled row is zero, padded with
// dim zeros.
static void showcounter(int y, int rolling) {
    if (rolling) {
        int w = text_length(lfont, "0");
        for (int k = 0; k < DIGITS; k++)
            textprintf_right_ex(buffa, lfont, COUNTER_RIGHT - k * w, y, 2, -1, "%d",
                                std::rand() % 10);
        return;
    }
    textout_right_ex(buffa, lfont, "00000000000000000000", COUNTER_RIGHT, y, 3, -1);
    textout_right_ex(buffa, lfont, "0", COUNTER_RIGHT, y, 2, -1);
}
