// FAITH HEALING: hold space while a clock counts the chain; the longest chain is saved in
// "max.dat".
#include "screens/fth.h"

#include <allegro.h>
#include <cstdint>
#include <cstdio>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/modes.h"
#include "screens/screens.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/savefile.h"
#include "shell/tickclock.h"

int curYears = 0;
int curDays = 0;
int maxYears = 0;
int maxDays = 0;
int maxHours = 0;
int maxMinutes = 0;
int maxSeconds = 0;
int seccn = 0;
int zoomer = 0;
int newMaxChain = 0;
int maxkept = 0;

namespace {

const char *const MAX_FILE = "max.dat";

constexpr int CLOSEUP_TICKS = 5 * TICKS_PER_SECOND; // 300: zoom in 60, hold, zoom out 59
constexpr int ZOOM_TICKS = TICKS_PER_SECOND;        // 60: the zoom in and the zoom out
constexpr int FLASH_TICKS = TICKS_PER_SECOND;       // 60: "MAX CHAIN" flashes after a record
constexpr int FAST_SECONDS = 99999;                 // what one held tick adds at fast speed
constexpr int MAX_YEARS = 999;                      // the clock's years stop here

constexpr int SCENE_W = 133, SCENE_H = 67; // the composed glow and chair
constexpr int SCENE_CX = 160, SCENE_CY = 120;
// Picture slots: the glow and the chair as decoded, the scene composed of them, the close-up's
// scaled copy of the scene (the cursor's is CURSOR_SLOT).
constexpr int GLOW_SLOT = 0, CHAIR_SLOT = 1, SCENE_SLOT = 3, ZOOMED = 4;

// The chain clock's units from seconds up. A unit over its limit carries into the next and earns
// its achievement; the years carry nowhere and stop at MAX_YEARS instead.
struct ClockUnit {
    int *value;
    int size; // counts per unit of the next field
    int *next;
    int ache;
};
const ClockUnit clockUnits[] = {
    {&curSeconds, 60, &curMinutes, 9},
    {&curMinutes, 60, &curHours, 10},
    {&curHours, 24, &curDays, 11},
    {&curDays, 365, &curYears, 12},
};

// The record file's fields in file order, each 1 or 2 bytes, low byte first, and the largest
// value play gives each.
struct RecordField {
    int *value;
    int bytes;
    int largest;
};
const RecordField recordFields[] = {
    {&maxSeconds, 1, 59}, {&maxMinutes, 1, 59},      {&maxHours, 1, 23},
    {&maxDays, 2, 364},   {&maxYears, 2, MAX_YEARS},
};
constexpr int RECORD_BYTES = 7; // the size of "max.dat"
constexpr int RECORD_FIELDS = 5;

// The record fields in file order from bytes as far as got of them go: a field cut after its
// first byte takes that byte alone. Returns how many fields were set.
int decodeRecord(const unsigned char *bytes, int got, int *fields) {
    int at = 0, set = 0;
    for (const RecordField &r : recordFields) {
        if (at >= got) break;
        fields[set] = bytes[at++];
        if (r.bytes == 2 && at < got) fields[set] |= bytes[at++] << 8;
        set++;
    }
    return set;
}

// Whether the first set fields are a chain play could give. One that is not (random bytes, another
// program's file under the name) is no record, and would be drawn as garbage over the top bar.
bool recordInRange(const int *fields, int set) {
    for (int i = 0; i < set; i++)
        if (fields[i] > recordFields[i].largest) return false;
    return true;
}

const char *const hintLines[] = {
    "PRESS AND HOLD SPACE TO EXECUTE",
    "WHATEVER ACTIONS ARE CONSIDERED",
    "NECESSARY TO PERFORM FAITH HEALING",
    "IN THE FAITH OF YOUR CHOOSING",
};

// The instructions page; an empty string is a blank line.
const char *const infoLines[] = {
    "YOUR GOAL IS TO PERFORM WHATEVER ACTIONS",
    "ARE CONSIDERED NECESSARY TO PERFORM FAITH",
    "HEALING IN THE FAITH OF YOUR CHOOSING",
    "",
    "THE DISEASE AND AILMENT CAN ALSO BE FREELY",
    "CHOSEN",
    "",
    "WHEN THE DISEASE OR AILMENT HAS BEEN CURED",
    "THE PERSON CURED WILL WALK FORWARD AND SIT",
    "IN THAT CHAIR",
};

// Seconds in a chain below the year, as the record comparison sums them.
uint32_t daySeconds(int days, int hours, int minutes, int seconds) {
    return (uint32_t)seconds + 60u * (uint32_t)minutes + 3600u * (uint32_t)hours +
           86400u * (uint32_t)days;
}

// The bytes of a record, fields in file order, each field's low byte first.
void encodeRecord(const int *fields, unsigned char *bytes) {
    int n = 0;
    for (int i = 0; i < RECORD_FIELDS; i++)
        for (int b = 0; b < recordFields[i].bytes; b++)
            bytes[n++] = (unsigned char)((fields[i] >> (8 * b)) & 255);
}

// The record only grows: a longer one that another copy of the game saved meanwhile is kept.
// Chains rank as the game ranks them: years first, then the rest in seconds. A file out of range
// is left alone.
bool keepLongerRecord(const unsigned char *held, int got, unsigned char *bytes) {
    int theirs[RECORD_FIELDS] = {0, 0, 0, 0, 0}, ours[RECORD_FIELDS];
    int set = decodeRecord(held, got < RECORD_BYTES ? got : RECORD_BYTES, theirs);
    if (!recordInRange(theirs, set)) return false;
    decodeRecord(bytes, RECORD_BYTES, ours);
    auto rest = [](const int *f) { return daySeconds(f[3], f[2], f[1], f[0]); };
    if (theirs[4] > ours[4] || (theirs[4] == ours[4] && rest(theirs) > rest(ours)))
        encodeRecord(theirs, bytes);
    return true;
}

// Carries every unit over its limit into the next, seconds first. Dividing gives the same clock
// as carrying one unit at a time, without 1666 rounds for a fast tick.
void normalise() {
    for (const ClockUnit &u : clockUnits) {
        if (*u.value < u.size) continue;
        int carried = *u.value / u.size;
        *u.value %= u.size;
        raiseache(u.ache);
        if (u.value == &curSeconds && zoomer == 0) zoomer = CLOSEUP_TICKS; // no restart
        if (u.next == &curYears && curYears + carried > MAX_YEARS) {
            curYears = MAX_YEARS;
            raiseache(13);
        } else {
            *u.next += carried;
        }
    }
}

void advanceClock() {
    if (fastheal) {
        curSeconds += FAST_SECONDS;
        normalise();
        return;
    }
    // seccn starts from 0 with every chain, so a clock second is counted from the press.
    if (++seccn > TICKS_PER_SECOND - 1) {
        seccn -= TICKS_PER_SECOND;
        curSeconds++;
        normalise();
    }
}

void consume(int k) {
    key[k] = 0;
}

void tickLogic() {
    if (!menuOpen && zoomer > 0) zoomer--; // the close-up stands still behind the quit window
    if (newMaxChain > 0) newMaxChain--;
    // Once another screen or the end is requested, keys are left alone: a key taken now could
    // replace a close request with the Aftermath. A chain still held then (the close button, a
    // window lost) ends as a release would, so the hold is saved before the fade-out.
    if (switchPending()) {
        endChain();
        return;
    }
    if (!inputOpen()) return;
    if (juststarted) {
        showinfo = 1;
        juststarted = 0;
    }
    if (showinfo) {
        if (key[KEY_ENTER] || key[KEY_SPACE]) {
            showinfo = 0;
            consume(KEY_ENTER);
            consume(KEY_SPACE);
        }
        return;
    }
    if (menuOpen) {
        quitWindowKeys();
        return;
    }
    if (key[KEY_SPACE]) {
        raiseache(8);
        started = 1;
        advanceClock();
        return;
    }
    endChain();
    // Escape is left set: it means nothing inside the quit window, and a held space hides it.
    if (key[KEY_ESC]) openQuitWindow();
}

// The scene scaled to w x h, in its slot while that size lasts: the scale stands still through
// most of a close-up and behind the quit window, and scaling cost far more than drawing a copy.
// The scene is built once a visit and never changes, so the size and the scene's pointer tell
// whether the copy is still good. NULL if it cannot be made.
BITMAP *zoomedScene(BITMAP *scene, int w, int h) {
    static const BITMAP *from = NULL; // the scene the copy was scaled from
    BITMAP *&z = butnaps[ZOOMED];
    if (z && z->w == w && z->h == h && from == scene) return z;
    if (z) destroy_bitmap(z);
    z = create_bitmap_ex(8, w, h);
    if (!z) return NULL;
    clear_to_color(z, 0); // transparent where the scene is
    masked_stretch_blit(scene, z, 0, 0, scene->w, scene->h, 0, 0, w, h);
    from = scene;
    return z;
}

void drawScene() {
    BITMAP *scene = butnaps[SCENE_SLOT];
    if (!scene) return;
    if (zoomer == 0) {
        drawSprite(scene, SCENE_CX - scene->w / 2, SCENE_CY - scene->h / 2);
        return;
    }
    double z = zoomer, s;
    if (z > CLOSEUP_TICKS - ZOOM_TICKS)
        s = 2 - (z - (CLOSEUP_TICKS - ZOOM_TICKS)) / ZOOM_TICKS;
    else if (z >= ZOOM_TICKS)
        s = 2;
    else
        s = 1 + z / ZOOM_TICKS;
    int x = SCENE_CX - (int)(scene->w * 0.5 * s), y = SCENE_CY - (int)(scene->h * 0.5 * s);
    int w = (int)(scene->w * s), h = (int)(scene->h * s);
    BITMAP *zoomed = zoomedScene(scene, w, h);
    // The copy is the same picture only where nothing of it is clipped away, as on the screen.
    if (zoomed && x >= buffa->cl && y >= buffa->ct && x + w <= buffa->cr && y + h <= buffa->cb)
        drawSprite(zoomed, x, y);
    else
        masked_stretch_blit(scene, buffa, 0, 0, scene->w, scene->h, x, y, w, h);
    drawWindow(4, 30, 315, 38, 1, 0, 0);
    textout_centre_ex(buffa, sfont, "ACTION CLOSE UP", 160, 32, 2, -1);
}

void drawHint() {
    drawWindow(49, 174, 272, 200, 1, 1, 0);
    int step = text_height(sfont) + 1;
    for (int i = 0; i < 4; i++) textout_ex(buffa, sfont, hintLines[i], 68, 176 + i * step, 2, -1);
}

void drawInstructions() {
    drawWindow(30, 70, 290, 178, 1, 0, 0);
    drawShadowed(lfont, "FAITH HEALING", 160, 72, 1, ALIGN_CENTRE);
    int hs = text_height(sfont);
    int y = 82 + text_height(lfont);
    for (const char *line : infoLines) {
        textout_centre_ex(buffa, sfont, line, 160, y, 2, -1);
        y += hs + 2;
    }
    y -= hs + 2; // back to the last line
    drawShadowed(sfont, "PRESS SPACE TO CONTINUE", 160, y + 2 * hs + 4, 1, ALIGN_CENTRE);
}

// The glow and the chair in one picture, so the close-up scales them together.
void buildScene() {
    BITMAP *scene = create_bitmap_ex(8, SCENE_W, SCENE_H);
    butnaps[SCENE_SLOT] = scene;
    if (!scene) return;
    clear_to_color(scene, 0);
    if (butnaps[GLOW_SLOT]) draw_sprite(scene, butnaps[GLOW_SLOT], 0, 31);
    if (butnaps[CHAIR_SLOT]) draw_sprite(scene, butnaps[CHAIR_SLOT], 53, 0);
}

} // namespace

void resetFaithHealing() {
    maxYears = maxDays = maxHours = maxMinutes = maxSeconds = 0;
    maxkept = 0;
}

void goToFaithHealing() {
    requestScreen(FAITH_HEALING_SCREEN);
}

void initFaithHealing() {
    setPalState(6);
    setSndState(6);
    curYears = curDays = curHours = curMinutes = curSeconds = 0;
    maxYears = maxDays = maxHours = maxMinutes = maxSeconds = 0;
    seccn = menuOpen = started = newMaxChain = 0;
    butnaps[GLOW_SLOT] = (BITMAP *)smoothie(FL_FLOOR_GLOW);
    butnaps[CHAIR_SLOT] = (BITMAP *)smoothie(FL_ARMCHAIR);
    butnaps[CURSOR_SLOT] = (BITMAP *)smoothie(FL_MENU_CURSOR);
    buildScene();
    loadmax();
    juststarted = 1;
    showinfo = 0;
    zoomer = 0;
}

// The clock module has no event handler: its beat drifts from the displayed seconds.
void arrivedFaithHealing() {
    loadTrack(FL_MUSIC_CLOCK);
    asdf(NULL);
    startTrack();
}

void procFaithHealing() {
    drawBasicGameplay();
    textout_ex(buffa, sfont, "ELAPSED", 3, 3, 2, -1);
    bool flash = newMaxChain > 0 && newMaxChain % 4 == 0;
    textout_ex(buffa, sfont, "MAX CHAIN", 264, 3, flash ? 1 : 2, -1);
    textout_ex(buffa, sfont, "PROGRESS", 3, 219, 2, -1);

    if (timerblink) tickLogic();

    drawScene();
    if (!juststarted && !showinfo && !started) drawHint();
    drawBar(3, 316, 225, 0, 1, 0); // nothing is ever cured
    displaytime(3, 9, &curYears, &curDays, &curHours, &curMinutes, &curSeconds);
    displaytime(180, 9, &maxYears, &maxDays, &maxHours, &maxMinutes, &maxSeconds);
    if (menuOpen) drawQuitWindow();
    if (showinfo) drawInstructions();
}

void endChain() {
    if (!started) return;
    seccn = 0;
    started = 0;
    newResult();
}

// Years compare first: more years is a record even with fewer days. An equal chain is none.
void newResult() {
    bool record = false;
    if (curYears > maxYears) {
        maxYears = curYears;
        record = true;
    } else if (curYears == maxYears && daySeconds(curDays, curHours, curMinutes, curSeconds) >
                                           daySeconds(maxDays, maxHours, maxMinutes, maxSeconds)) {
        record = true;
    }
    if (record) {
        maxDays = curDays;
        maxHours = curHours;
        maxMinutes = curMinutes;
        maxSeconds = curSeconds;
        newMaxChain = FLASH_TICKS;
        savemax();
    }
    curYears = curDays = curHours = curMinutes = curSeconds = 0;
}

// A short file sets the fields it covers; a two-byte field cut after its first byte takes that
// byte alone. A field out of its range makes the file one that cannot be read: no field is set,
// and it is not written over.
void loadmax() {
    removeLeftTemporaries(MAX_FILE);
    FILE *f = openSave(MAX_FILE, &maxkept);
    if (!f) return;
    unsigned char bytes[RECORD_BYTES];
    int got = (int)std::fread(bytes, 1, RECORD_BYTES, f);
    std::fclose(f);
    int fields[RECORD_FIELDS];
    int set = decodeRecord(bytes, got, fields);
    if (!recordInRange(fields, set)) {
        maxkept = 1;
        return;
    }
    for (int i = 0; i < set; i++) *recordFields[i].value = fields[i];
}

// The record is saved whole: a write that fails part-way never costs the record already saved.
// A file that was there but could not be read may hold a longer record, so it is not written.
void savemax() {
    if (maxkept) return;
    int fields[RECORD_FIELDS];
    for (int i = 0; i < RECORD_FIELDS; i++) fields[i] = *recordFields[i].value;
    unsigned char bytes[RECORD_BYTES];
    encodeRecord(fields, bytes);
    if (!saveWhole(MAX_FILE, bytes, RECORD_BYTES, keepLongerRecord)) savefailed();
}
