// HOMEOPATHY: succuss the vial with space through the potency goals 10 to 999 C.
#include "screens/hom.h"

#include <allegro.h>
#include <cmath>
#include <cstdlib>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/modes.h"
#include "screens/parts.h"
#include "screens/screens.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/tickclock.h"

int curLevel = 1;
int curGoal = 10;
int succussions = 0;
long score = 0;
int succusstimer = 0;
int xdev = 0, ydev = 0;
int startingtimer = 0;
int levelending = 0;
int levelendingcnt = 0;
int dilutionending = 0;
int dilutionendingcnt = 0;
int showcongrats = 0;
int released = 1;
int seccounter = 0;
static int goingout = 0;          // 1 once the mode has seen that another screen was requested
static int originvert = 0;        // the player's invertpalette option as it was at entry, 0 or 1
static int getNextGoal(int goal); // 10 -> 20 -> 50 -> 100 -> 200 -> 500 -> 999; else -> 10

namespace {

constexpr int PER_LEVEL = 10;                             // succussions that dilute a level
constexpr int SHAKE_TICKS = 2 * TICKS_PER_SECOND;         // shaking (and locked presses) a press
constexpr int COUNTDOWN_TICKS = 3 * TICKS_PER_SECOND / 2; // READY, SET, GO
constexpr int ANIM_TICKS = 2 * TICKS_PER_SECOND;          // level-end animation, completion show
constexpr int DRAIN_TICKS = 10;   // an animation takes one succussion off the bar this often
constexpr int GLINT_TICKS = 30;   // play may put a glint on the vial this often
constexpr int GLINT_LIFE = 40;    // ticks a glint or a sparkle lives
constexpr int BLINK_TICKS = 10;   // the dilution notice shows and hides for this long
constexpr int MAX_HOURS = 99;     // the ELAPSED clock stops here
constexpr int CX = 160, CY = 120; // the vial's centre, and where the sparkles fly
constexpr int VIAL_SLOT = 0;      // picture slot of the vial (the cursor's is CURSOR_SLOT)

// The goals in order, each with the achievement its completion earns.
struct Goal {
    int potency, achievement;
};
const Goal goals[] = {{10, 14}, {20, 15}, {50, 16}, {100, 17}, {200, 18}, {500, 19}, {999, 20}};
constexpr int GOALS = sizeof goals / sizeof goals[0];
constexpr int LAST_GOAL = 999; // completing it ends the game

// The countdown's words, each shown from its first tick value down to the next word's.
struct CountdownWord {
    int from;
    const char *word;
};
const CountdownWord countdownWords[] = {{90, "READY"}, {60, "SET"}, {30, "GO"}};

// The completion show's palette flashes by show tick; every other tick shows the normal picture.
struct Flash {
    int from, to;
    int inverted; // 1: the opposite orientation at step 0, with a zap on its first tick
                  // 0: the player's orientation washed out at step 3
};
const Flash flashes[] = {{1, 9, 1}, {31, 49, 0}, {61, 69, 1}, {91, 99, 0}};

const char *const instructions[] = {
    "YOUR GOAL IS TO PREPARE HOMEOPATHIC DILUTIONS",
    "BY REACHING A PREDETERMINED POTENCY THAT",
    "INCREASES WHEN EACH DILUTION HAS BEEN COMPLETED",
    "",
    "THE DILUTION IS AUTOMATICALLY DILUTED TO",
    "NEXT POTENCY AFTER 10 SUCCUSSIONS",
    "",
    "THE ACTIVE INGREDIENT AND THE DISEASE OR",
    "AILMENT TO BE CURED CAN BE FREELY CHOSEN",
};

// Head-up display labels, all in the small font in shade 2.
struct Label {
    const char *text;
    int x, y;
    Alignment align;
};
const Label labels[] = {
    {"SCORE", 3, 3, ALIGN_LEFT},      {"LEVEL", 150, 3, ALIGN_CENTRE},
    {"C", 160, 16, ALIGN_LEFT},       {"GOAL", 210, 3, ALIGN_CENTRE},
    {"C", 220, 16, ALIGN_LEFT},       {"ELAPSED", 318, 3, ALIGN_RIGHT},
    {"PROGRESS", 3, 219, ALIGN_LEFT},
};

int shownShowTick = -1; // completion show tick whose sparkle and flash have been done
int beeped = 0;         // countdown value whose sound has been played

// ---- drawing helpers ---------------------------------------------------------------------------

void centred(FONT *f, const char *s, int y, int colour) {
    textout_centre_ex(buffa, f, s, CX, y, colour, -1);
}

// A number over dim placeholder zeros: its own digits hide the zeros beneath them.
void counter(const char *zeros, int x, long v) {
    textout_ex(buffa, lfont, zeros, x, 9, 3, -1);
    textprintf_right_ex(buffa, lfont, x + text_length(lfont, zeros), 9, 2, 4, "%ld", v);
}

void drawHud() {
    for (const Label &l : labels) {
        if (l.align == ALIGN_LEFT) textout_ex(buffa, sfont, l.text, l.x, l.y, 2, -1);
        if (l.align == ALIGN_CENTRE) textout_centre_ex(buffa, sfont, l.text, l.x, l.y, 2, -1);
        if (l.align == ALIGN_RIGHT) textout_right_ex(buffa, sfont, l.text, l.x, l.y, 2, -1);
    }
    counter("000000000000", 3, score);
    counter("000", 133, curLevel);
    counter("000", 193, curGoal);
}

// Pictures that failed to decode are left out rather than drawn.
void sprite(BITMAP *b, int x, int y) {
    if (b) drawSprite(b, x, y);
}

// ---- the completion show -----------------------------------------------------------------------

// Once per show tick c: a sparkle from a random spot towards the centre, and the palette flash.
void showStep(int c) {
    if (c < PARTICLES) {
        int x = std::rand() % 320;
        int y = std::rand() % 175 + 35;
        int dx = CX - x, dy = CY - y;
        // Four fifths of the way to the centre in a sparkle's life.
        setData(c, (float)x, (float)y, (float)std::atan2(dy, dx),
                (float)(std::sqrt((double)(dx * dx + dy * dy)) / 50), GLINT_LIFE, GLINT_LIFE);
    }
    if (goingout) return; // leaving: the player's palette has been put back for the fade
    for (const Flash &f : flashes) {
        if (c < f.from || c > f.to) continue;
        invertpalette = f.inverted ? !originvert : originvert;
        setPalState(f.inverted ? 0 : 3);
        if (f.inverted && c == f.from) playSound(3);
        return;
    }
    invertpalette = originvert;
    setPalState(0);
}

// The completion show's step of its current tick, once, on the first pass that shows the vial at
// rest in it.
void showOnce() {
    if (succusstimer > 0 || !dilutionending || dilutionendingcnt == shownShowTick) return;
    shownShowTick = dilutionendingcnt;
    showStep(dilutionendingcnt);
}

// The vial: shaken after a press, slid and stretched at a level's end, else at rest.
void drawVial() {
    BITMAP *vial = butnaps[VIAL_SLOT];
    int w = vial ? vial->w : 0, h = vial ? vial->h : 0;
    if (succusstimer > 0) {
        sprite(vial, CX + xdev - w / 2, CY + ydev - h / 2);
        return;
    }
    int c = levelendingcnt;
    if (c < 1) {
        sprite(vial, CX - w / 2, CY - h / 2);
        return;
    }
    // Out to the left growing to 1.5 times its size, then back in from the right shrinking.
    float f = 1;
    if (c >= 20 && c <= 60) f = (c - 20) / 40.0f * 0.5f + 1;
    if (c >= 61 && c <= 100) f = (100 - c) / 40.0f * 0.5f + 1;
    int x = c <= 60 ? CX - w / 2 - 4 * c : CX - w / 2 + 4 * (ANIM_TICKS - c);
    int y = CY - (int)((h / 2) * f);
    if (vial) masked_stretch_blit(vial, buffa, 0, 0, w, h, x, y, (int)(w * f), (int)(h * f));
}

// ---- windows -----------------------------------------------------------------------------------

void drawInstructions() {
    int ls = text_height(sfont) + 2;
    drawWindow(19, 74, 301, 178, 1, 0, 0);
    drawShadowed(lfont, "HOMEOPATHY", CX, 76, 1, ALIGN_CENTRE);
    int y = 86 + text_height(lfont), last = y;
    for (const char *line : instructions) {
        centred(sfont, line, y, 2);
        last = y;
        y += ls;
    }
    drawShadowed(sfont, "PRESS SPACE TO CONTINUE", CX, last + 2 * text_height(sfont) + 4, 1,
                 ALIGN_CENTRE);
}

void drawCongratulations() {
    int gap = 2 * text_height(sfont) + 4;
    int y = text_height(lfont) + 108;
    drawWindow(19, 96, 301, 155, 1, 0, 0);
    drawShadowed(lfont, "CONGRATULATIONS", CX, 98, 1, ALIGN_CENTRE);
    textprintf_centre_ex(buffa, sfont, CX, y, 2, -1, "YOU HAVE COMPLETED A DILUTION OF %d C",
                         curGoal);
    if (curGoal == LAST_GOAL)
        centred(sfont, "YOU HAVE BEAT THE GAME", y + gap, 2);
    else
        textprintf_centre_ex(buffa, sfont, CX, y + gap, 2, -1,
                             "YOUR NEXT GOAL IS A DILUTION OF %d C", getNextGoal(curGoal));
    drawShadowed(sfont, "PRESS SPACE TO CONTINUE", CX, y + 2 * gap, 1, ALIGN_CENTRE);
}

// Each word of the countdown comes with a plink, once, on the tick it first shows.
void beepOnce() {
    if (startingtimer <= 0) return;
    for (const CountdownWord &cw : countdownWords) {
        if (startingtimer == cw.from && beeped != cw.from) {
            beeped = cw.from;
            playSound(4);
        }
    }
}

void drawCountdown() {
    drawWindow(118, 109, 201, 131, 1, 0, 0);
    textprintf_centre_ex(buffa, lfont, CX, 111, 2, -1, "LEVEL %03d", curLevel);
    const char *word = "";
    for (const CountdownWord &cw : countdownWords)
        if (startingtimer <= cw.from) word = cw.word;
    centred(sfont, word, text_height(lfont) + 113, 2);
}

void drawDilutionNotice() {
    drawWindow(125, 109, 193, 131, 1, 0, 0);
    centred(sfont, "DILUTING TO", 111, 2);
    textprintf_centre_ex(buffa, lfont, CX, text_height(sfont) + 113, 2, -1, "%d C", curLevel + 1);
}

void drawWindows() {
    if (showinfo) drawInstructions();
    if (showcongrats) drawCongratulations();
    if (startingtimer > 0) drawCountdown();
    if (levelendingcnt > 0 && (levelendingcnt / BLINK_TICKS) % 2 == 0) drawDilutionNotice();
    if (started && succusstimer == 0) {
        drawWindow(84, 180, 237, 198, 1, 1, 0);
        textout_ex(buffa, sfont, "PRESS SPACE TO SUCCUSS", 103, 187, 2, -1);
    }
    if (menuOpen) drawQuitWindow();
}

// ---- logic -------------------------------------------------------------------------------------

void addSecond() {
    if (++curSeconds < 60) return;
    curSeconds -= 60;
    if (++curMinutes < 60) return;
    curMinutes -= 60;
    if (curHours < MAX_HOURS) curHours++;
}

// Advances an animation counter to ANIM_TICKS, draining the bar on the way; true at its end.
bool animate(int &cnt) {
    if (cnt < ANIM_TICKS) {
        cnt++;
        if (cnt % DRAIN_TICKS == 0 && succussions > 0) succussions--;
    }
    return cnt > ANIM_TICKS - 1;
}

void tickStep() {
    updateParticles();
    if (startingtimer > 0 && --startingtimer == 0) {
        started = 1;
        // The goal's music, loaded when it began, starts with its first level only.
        if (curLevel == 1) startTrack();
    }
    if (started) {
        seccounter++;
        if (seccounter % GLINT_TICKS == 0 && std::rand() % 3 == 0) {
            int r1 = std::rand();
            int r2 = std::rand();
            setData(0, (float)(r2 % 30 - (r1 % 64) / 2 + 151), (float)(r1 % 64 + 83), 0, 0,
                    GLINT_LIFE, GLINT_LIFE);
        }
        while (seccounter > TICKS_PER_SECOND - 1) {
            seccounter -= TICKS_PER_SECOND;
            addSecond();
        }
    }
    if (!started && !levelending && !dilutionending) return;
    if (succusstimer > 0) {
        // The jitter shrinks with the shaking left: up to -5..6 pixels, down to none.
        int q = --succusstimer / 10;
        xdev = std::rand() % (q + 1) - q / 2;
        ydev = std::rand() % (q + 1) - q / 2;
    } else if (levelending) {
        if (animate(levelendingcnt)) {
            curLevel++;
            levelendingcnt = 0;
            levelending = 0;
            startingtimer = COUNTDOWN_TICKS;
            succussions = 0;
        }
    } else if (dilutionending) {
        if (animate(dilutionendingcnt)) {
            dilutionendingcnt = 0;
            dilutionending = 0;
            showcongrats = 1;
            succussions = 0;
            // A key held through the show must not dismiss the congratulations at once.
            key[KEY_ENTER] = key[KEY_SPACE] = 0;
        }
    }
}

void completeGoal() {
    loadTrack(FL_MUSIC_COMPLETE);
    asdf(NULL);
    startTrack();
    dilutionendingcnt = 0;
    dilutionending = 1;
    shownShowTick = -1;
    for (const Goal &g : goals)
        if (g.potency == curGoal) raiseache(g.achievement);
}

void succuss() {
    playSound(2);
    if (fastsuccuss) {
        succussions = PER_LEVEL;
        score += curGoal * PER_LEVEL; // the points of every level of the goal at once
        curLevel = curGoal;
    } else {
        succussions++;
        score++;
    }
    succusstimer = SHAKE_TICKS;
    if (succussions < PER_LEVEL) return;
    started = 0;
    if (curLevel == curGoal) {
        completeGoal();
    } else {
        levelending = 1;
        levelendingcnt = 0;
    }
}

void inputStep() {
    bool confirm = key[KEY_ENTER] || key[KEY_SPACE];
    if (juststarted) {
        juststarted = 0;
        showinfo = 1;
    }
    if (menuOpen) {
        quitWindowKeys();
    } else if (showinfo || showcongrats) {
        if (confirm) {
            if (curGoal == LAST_GOAL) {
                goToAftermath();
            } else {
                curGoal = showinfo ? goals[0].potency : getNextGoal(curGoal);
                curLevel = 1;
                showinfo = showcongrats = 0;
                startingtimer = COUNTDOWN_TICKS;
                loadTrack(FL_MUSIC_PLAY);
                asdf(NULL);
            }
            key[KEY_ENTER] = key[KEY_SPACE] = 0;
        }
        if (key[KEY_ESC]) openQuitWindow(); // escape is left set: it is not a toggle
    } else {
        if (key[KEY_ESC]) openQuitWindow(); // and this frame's press still counts below
        if (!started) return;
        if (!confirm) {
            released = 1;
        } else if (released) {
            // A press while the vial still shakes is used up without counting.
            released = 0;
            if (succusstimer == 0) succuss();
        }
    }
}

} // namespace

void goToHomeopathy() {
    requestScreen(HOMEOPATHY_SCREEN);
}

void initHomeopathy() {
    goingout = 0;
    setPalState(6);
    setSndState(6);
    curLevel = 1;
    curGoal = goals[0].potency;
    succussions = 0;
    score = 0;
    succusstimer = 0;
    xdev = ydev = 0;
    started = 0;
    released = 1;
    startingtimer = 0;
    levelending = levelendingcnt = 0;
    dilutionending = dilutionendingcnt = 0;
    showinfo = showcongrats = 0;
    juststarted = 1;
    menuOpen = 0;
    seccounter = 0;
    curSeconds = curMinutes = curHours = 0;
    originvert = invertpalette;
    shownShowTick = -1;
    beeped = 0;
    butnaps[VIAL_SLOT] = (BITMAP *)smoothie(FL_VIAL);
    butnaps[CURSOR_SLOT] = (BITMAP *)smoothie(FL_MENU_CURSOR);
}

void arrivedHomeopathy() {
    stopTrack(); // silent until the first countdown ends
}

void procHomeopathy() {
    drawBasicGameplay();
    drawHud();
    if (switchPending() && !goingout) {
        // Leaving: undo any flash of the completion show before the loop fades out.
        goingout = 1;
        invertpalette = originvert;
        setPalState(0);
    }
    if (timerblink && acceptinput) {
        if (!menuOpen) tickStep(); // the quit window freezes the mode
        // Once another screen has been requested, keys are left alone.
        if (inputOpen()) inputStep();
    }
    drawBar(3, 316, 225, 0, PER_LEVEL, succussions);
    displaytime(246, 9, NULL, NULL, &curHours, &curMinutes, &curSeconds);
    // The show's step and the countdown's plink, once a tick each, in the pass's order: the
    // show's sparkle and palette before the vial is drawn.
    showOnce();
    drawVial();
    drawParticles();
    beepOnce();
    drawWindows();
}

static int getNextGoal(int goal) {
    for (int i = 0; i + 1 < GOALS; i++)
        if (goals[i].potency == goal) return goals[i + 1].potency;
    return goals[0].potency;
}
