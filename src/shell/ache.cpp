// Achievements: the 30 slots, "ache.dat", the recount and the sliding notices: the achievements',
// the one that says a save could not be written and the one that says the game plays silently.
#include "shell/ache.h"

#include <allegro.h>
#include <cstdio>

#include "shell/drawkit.h"
#include "shell/savefile.h"

int achievements[ACHE_SLOTS];
int newachievements[ACHE_SLOTS];
int achecounter = 0;
int achemastercount = 0;
int bonuslocked = 1;
int achekept = 0;
int savenotice = 0;
int savewarned = 0;
int soundnotice = 0;
int soundwarned = 0;

static const char *const achedesc[ACHE_DESCRIBED] = {
    "LAUNCHED THE GAME",
    "QUIT THE GAME",
    "PRESSED A BUTTON",
    "FIGURED OUT THE MENU SYSTEM",
    "DID NOT INTERRUPT THE TITLE SEQUENCE",
    "WAS CLEVER WITH THE BONUS CONTENT MENU ITEM",
    "STARTED A NEW GAME",
    "UNLOCKED BONUS CONTENT WITH 10 ACHIEVEMENTS",
    "FOLLOWED INSTRUCTIONS",
    "DID FAITH HEALING FOR ONE MINUTE",
    "DID FAITH HEALING FOR ONE HOUR",
    "DID FAITH HEALING FOR ONE DAY",
    "DID FAITH HEALING FOR ONE YEAR",
    "DID FAITH HEALING FOR 1000 YEARS",
    "COMPLETED 10 C POTENCY",
    "COMPLETED 20 C POTENCY",
    "COMPLETED 50 C POTENCY",
    "COMPLETED 100 C POTENCY",
    "COMPLETED 200 C POTENCY",
    "COMPLETED 500 C POTENCY",
    "COMPLETED 999 C POTENCY",
    "UNLOCKED BONUS CONTENT WITH 14 ACHIEVEMENTS",
    "UNLOCKED BONUS CONTENT WITH 18 ACHIEVEMENTS",
    "UNLOCKED BONUS CONTENT WITH 22 ACHIEVEMENTS",
};

namespace {

const char *const ACHE_FILE = "ache.dat";

constexpr int NOTICE_TICKS = 120; // a fresh notice: 19 ticks in, 81 at rest, 19 out
constexpr int NOTICE_REST = 100;  // counter value at which a notice comes to rest

// Unlock thresholds of the bonus content and the achievement each earns.
struct Threshold {
    int count, slot;
};
const Threshold thresholds[] = {{14, 21}, {18, 22}, {22, 23}};

// The notice of a save that could not be written: a title and one line.
const char *const SAVE_TITLE = "NOTHING COULD BE SAVED";
const char *const SAVE_LINE = "THIS RUN WILL BE DILUTED TO NOTHING AT EXIT";
// The notice of a game with no sound device: it plays on without sound.
const char *const SOUND_TITLE = "NO SOUND DEVICE";
const char *const SOUND_LINE = "SILENCE IS THE STRONGEST DILUTION OF ALL";

// Slots are only ever unlocked: one that another copy of the game saved meanwhile stays so. Any
// byte the file holds is a slot's value, so it never refuses one.
bool keepUnlocked(const unsigned char *held, int got, unsigned char *bytes) {
    for (int i = 0; i < got && i < ACHE_SLOTS; i++)
        if (held[i]) bytes[i] = 255;
    return true;
}

} // namespace

void resetAche() {
    for (int i = 0; i < ACHE_SLOTS; i++) achievements[i] = newachievements[i] = 0;
    achecounter = achemastercount = 0;
    bonuslocked = 1;
    achekept = 0;
    savenotice = savewarned = 0;
    soundnotice = soundwarned = 0;
}

void raiseache(int n) {
    if (!achievements[n]) newachievements[n] = 1;
}

// Recounts; raises 7, 21, 22, 23 at 10, 14, 18, 22 unlocked.
static void countache() {
    int n = 0;
    for (int i = 0; i < ACHE_SLOTS; i++)
        if (achievements[i]) n++;
    achemastercount = n;
    if (n >= 10 && bonuslocked) {
        bonuslocked = 0;
        raiseache(7);
    }
    for (const Threshold &t : thresholds)
        if (n >= t.count) raiseache(t.slot);
}

void loadache() {
    removeLeftTemporaries(ACHE_FILE);
    if (FILE *f = openSave(ACHE_FILE, &achekept)) {
        for (int i = 0; i < ACHE_SLOTS; i++) {
            int c = std::fgetc(f);
            if (c == EOF) break;
            achievements[i] = c != 0;
        }
        std::fclose(f);
    }
    countache();
}

// The whole set is saved at once: a write that fails part-way never costs achievements already
// saved, and the next commit tries again with the full set. A file that was there but could not
// be read may hold achievements this run never saw, so it is not written over.
void saveache() {
    if (achekept) return;
    unsigned char bytes[ACHE_SLOTS];
    for (int i = 0; i < ACHE_SLOTS; i++) bytes[i] = achievements[i] ? 255 : 0;
    if (!saveWhole(ACHE_FILE, bytes, ACHE_SLOTS, keepUnlocked)) savefailed();
}

// Said once a run: the game goes on, every later save tries again, and a player who has read it
// once needs no reminding at each achievement.
void savefailed() {
    if (savewarned) return;
    savewarned = 1;
    savenotice = NOTICE_TICKS;
}

// Said once a run, as the save's notice is.
void soundfailed() {
    if (soundwarned) return;
    soundwarned = 1;
    soundnotice = NOTICE_TICKS;
}

void checkache() {
    bool committed = false;
    for (int j = 0; j < ACHE_SLOTS; j++) {
        if (newachievements[j] && !achievements[j]) {
            achievements[j] = newachievements[j];
            // A commit during rest or slide-out brings the notice back to rest; one during the
            // slide-in starts the slide-in again.
            achecounter =
                (achecounter >= 1 && achecounter <= NOTICE_REST - 1) ? NOTICE_REST : NOTICE_TICKS;
            committed = true;
        }
    }
    if (achecounter > 0) achecounter--;
    if (savenotice > 0) savenotice--;
    if (soundnotice > 0) soundnotice--;
    if (achecounter == 0) {
        for (int j = 0; j < ACHE_SLOTS; j++) newachievements[j] = 0;
        countache();
    }
    if (committed) saveache();
}

namespace {

// A notice sliding up from the bottom, its counter c as achecounter's; lifted by lift pixels off
// its place at rest. Returns its height.
int drawNotice(int c, const char *title, const char *const *lines, int n, int lift) {
    int d = c > 100 ? c - 100 : c >= 20 ? 0 : 20 - c; // distance from rest; squared it eases
    int lh = text_height(sfont) + 1;
    int bottom = 217 + d * d - lift;
    int top = 205 + d * d - n * lh - lift;
    drawWindow(2, top, 317, bottom, 2, 1, 1);
    textout_centre_ex(buffa, sfont, title, 160, top + 2, c % 4 == 0 ? 1 : 2, -1);
    for (int k = 0; k < n; k++)
        if (lines[k]) textout_centre_ex(buffa, sfont, lines[k], 160, top + 12 + k * lh, 2, -1);
    return bottom - top + 1;
}

} // namespace

// The save notice stands above the achievements' when both are up, the sound's above them.
void drawache() {
    int lift = 0;
    if (achecounter > 0) {
        const char *lines[ACHE_SLOTS];
        int n = 0;
        for (int j = 0; j < ACHE_SLOTS; j++)
            if (newachievements[j] && achievements[j])
                // Slots 24..29 have no description and are never raised, but a file may unlock
                // them.
                lines[n++] = j < ACHE_DESCRIBED ? achedesc[j] : NULL;
        lift = drawNotice(achecounter, n == 1 ? "ACHIEVEMENT UNLOCKED" : "ACHIEVEMENTS UNLOCKED",
                          lines, n, 0) +
               1;
    }
    if (savenotice > 0) lift += drawNotice(savenotice, SAVE_TITLE, &SAVE_LINE, 1, lift) + 1;
    if (soundnotice > 0) drawNotice(soundnotice, SOUND_TITLE, &SOUND_LINE, 1, lift);
}
