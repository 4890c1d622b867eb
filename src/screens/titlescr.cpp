// Title screen: the title sequence with its pulse, the menu pages, bonus options and trivia.
#include "screens/titlescr.h"

#include <allegro.h>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/screens.h"
#include "screens/trivia.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"

int fx2i = 0;
int fx1i = 0;
int menupage = 0;
int interrupted = 0;
int maxtrivia = TRIVIA_PAGES - 1;
int curtrivia = 0;
int fastheal = 0;
int fastsuccuss = 0;

namespace {

// Who made the game, and for what; shown under every menu page.
const char *const CREDIT_LINE = "MADE FOR THE MIDWINTER REMEDY JAM BY ILSE BRANDWIK";

constexpr int SCREEN_CENTRE_X = 160;
constexpr int SEQUENCE_TICKS = 350;  // fx2i at which the sequence ends and the menu shows
constexpr int LOGO_HOLD_TICKS = 200; // the logo stays centred this long, then rises 1 px / 2 ticks
constexpr int LOGO_CENTRE_Y = 120;
constexpr int PULSE_START_X = 270; // where each beat's pulse enters, moving 5 px a tick leftwards
constexpr int PULSE_STEP = 5;
// The pulse is large from x = 160 up, small below, and hidden at 50 and less.
constexpr int PULSE_LARGE_FROM = 160;
constexpr int PULSE_HIDDEN_AT = 50;
constexpr int ROW_SPACING = 15; // menu rows, centre to centre

// Picture slots of this screen and the flavours decoded into them.
enum { LOGO_LEFT, LOGO_RIGHT, PULSE_LARGE, PULSE_SMALL, CURSOR, SLOTS_USED };
const int slotFlavours[SLOTS_USED] = {FL_LOGO_LEFT, FL_LOGO_RIGHT, FL_PULSE_LARGE, FL_PULSE_SMALL,
                                      FL_MENU_CURSOR};

enum { MAIN_PAGE, MODE_PAGE, BONUS_PAGE, TRIVIA_PAGE };

// One menu line. Options stand left-aligned with their ON/OFF state right-aligned; the others
// are centred. A line is locked while fewer achievements than `unlock` have been earned.
struct Item {
    const char *text;
    int unlock;
    int *flag; // the option this line toggles, or NULL
};

struct Page {
    const Item *items;
    int count;
    int firstRow;                // centre y of item 0; the others follow ROW_SPACING apart
    int cursorLeft, cursorRight; // centres x of the cursor pair
};

const Item mainItems[] = {{"NEW GAME", 0, NULL}, {"BONUS CONTENT", 10, NULL}, {"EXIT", 0, NULL}};
const Item modeItems[] = {{"HOMEOPATHY", 0, NULL}, {"FAITH HEALING", 0, NULL}, {"BACK", 0, NULL}};
const Item bonusItems[] = {
    {"FAST FAITH HEALING", 10, &fastheal},
    {"FAST SUCCUSSION", 14, &fastsuccuss},
    {"INVERTED PALETTE", 18, &invertpalette},
    {"TRIVIA", 22, NULL},
    {"BACK", 0, NULL},
};
const Item triviaItems[] = {{"BACK", 0, NULL}};

const Page pages[] = {
    {mainItems, (int)std::size(mainItems), 120, 90, 230},
    {modeItems, (int)std::size(modeItems), 120, 90, 230},
    {bonusItems, (int)std::size(bonusItems), 120, 48, 272},
    {triviaItems, (int)std::size(triviaItems), 200, 130, 190},
};

constexpr int OPTION_LEFT = 60, OPTION_RIGHT = 260; // edges of the bonus page's option lines

// Pages are left and entered with the selection on a chosen line.
void openPage(int page, int sel) {
    menupage = page;
    menusel = sel;
}

bool unlocked(const Item &it) {
    return achemastercount >= it.unlock;
}

// Large-font text centred vertically on a row centre.
int rowTop(int centre) {
    return centre - text_height(lfont) / 2;
}

void drawCentred(BITMAP *b, int cx, int cy) {
    if (b) drawSprite(b, cx - b->w / 2, cy - b->h / 2);
}

void drawLogoAndPulse() {
    BITMAP *left = butnaps[LOGO_LEFT], *right = butnaps[LOGO_RIGHT];
    if (!left || !right) return;
    int y = fx2i <= LOGO_HOLD_TICKS ? LOGO_CENTRE_Y : LOGO_CENTRE_Y - (fx2i - LOGO_HOLD_TICKS) / 2;
    int top = y - left->h / 2;
    drawSprite(left, SCREEN_CENTRE_X - left->w, top);
    drawSprite(right, SCREEN_CENTRE_X, top);
    if (fx1i <= PULSE_HIDDEN_AT) return;
    BITMAP *p = butnaps[fx1i >= PULSE_LARGE_FROM ? PULSE_LARGE : PULSE_SMALL];
    // The pulse's baseline rows land on the logo's rule, whose pixels its shade-4 parts cover.
    if (p) drawSprite(p, fx1i - p->w / 2, y + left->h / 2 - p->h / 2 - 1);
}

void drawTriviaText() {
    char heading[48]; // room for any two ints
    std::snprintf(heading, sizeof heading, "TRIVIA %02d OF %02d", curtrivia + 1, maxtrivia + 1);
    drawShadowed(sfont, heading, SCREEN_CENTRE_X, 90, 1, ALIGN_CENTRE);
    int y = 110;
    for (const char *const *line = trivia[curtrivia]; *line; line++) {
        textout_centre_ex(buffa, sfont, *line, SCREEN_CENTRE_X, y, 2, -1);
        y += text_height(sfont) + 2;
    }
    drawShadowed(sfont, "PRESS LEFT OR RIGHT TO CHANGE ITEM", SCREEN_CENTRE_X, 182, 1,
                 ALIGN_CENTRE);
}

void drawMenu() {
    const Page &pg = pages[menupage];
    if (menupage == TRIVIA_PAGE) drawTriviaText();
    for (int i = 0; i < pg.count; i++) {
        const Item &it = pg.items[i];
        int top = rowTop(pg.firstRow + ROW_SPACING * i);
        bool open = unlocked(it);
        if (it.flag) {
            drawShadowed(lfont, it.text, OPTION_LEFT, top, open ? 1 : 3, ALIGN_LEFT);
            drawShadowed(lfont, *it.flag ? "ON" : "OFF", OPTION_RIGHT, top, open ? 2 : 3,
                         ALIGN_RIGHT);
        } else {
            drawShadowed(lfont, it.text, SCREEN_CENTRE_X, top, open ? 1 : 3, ALIGN_CENTRE);
        }
    }
    // Once another screen or the end is requested the cursor goes, while the screen fades out.
    if (!switchPending()) {
        int cy = pg.firstRow + ROW_SPACING * menusel;
        drawCentred(butnaps[CURSOR], pg.cursorLeft, cy);
        drawCentred(butnaps[CURSOR], pg.cursorRight, cy);
    }
    drawShadowed(sfont, CREDIT_LINE, SCREEN_CENTRE_X, 226, 1, ALIGN_CENTRE);
}

void skipSequence() {
    fx2i = SEQUENCE_TICKS;
    clear_keybuf();
    for (int k : {KEY_UP, KEY_DOWN, KEY_ENTER, KEY_SPACE, KEY_ESC}) key[k] = 0;
    interrupted = 1;
}

// ENTER or SPACE on the selected line.
void choose() {
    const Item &it = pages[menupage].items[menusel];
    switch (menupage) {
    case MAIN_PAGE:
        if (menusel == 0) {
            openPage(MODE_PAGE, 2);
        } else if (menusel == 1) {
            if (unlocked(it))
                openPage(BONUS_PAGE, 4);
            else
                raiseache(5); // "WAS CLEVER WITH THE BONUS CONTENT MENU ITEM"
        } else {
            requestEnd();
        }
        break;
    case MODE_PAGE:
        if (menusel == 2) {
            openPage(MAIN_PAGE, 0);
            break;
        }
        raiseache(6); // "STARTED A NEW GAME"
        if (menusel == 0)
            goToHomeopathy();
        else
            goToFaithHealing();
        break;
    case BONUS_PAGE:
        if (it.flag) {
            if (!unlocked(it)) break;
            *it.flag = 1 - *it.flag;
            // The inversion shows at once, at whatever palette step is applied.
            if (it.flag == &invertpalette) setPalState(palstate);
        } else if (menusel == 3) {
            if (!unlocked(it)) break;
            curtrivia = 0;
            openPage(TRIVIA_PAGE, 0);
        } else {
            openPage(MAIN_PAGE, 1);
        }
        break;
    case TRIVIA_PAGE: openPage(BONUS_PAGE, 3); break;
    }
}

// The menu's keys, in this order, all on one tick; each handled flag is cleared so that a key
// acts once per press.
void menuKeys() {
    int last = pages[menupage].count - 1;
    if (key[KEY_UP]) {
        playSound(0);
        menusel = menusel <= 0 ? last : menusel - 1;
        raiseache(3); // "FIGURED OUT THE MENU SYSTEM"
        key[KEY_UP] = 0;
    }
    if (key[KEY_DOWN]) {
        playSound(0);
        menusel = menusel >= last ? 0 : menusel + 1;
        raiseache(3);
        key[KEY_DOWN] = 0;
    }
    if (key[KEY_LEFT]) {
        if (menupage == TRIVIA_PAGE) {
            playSound(0);
            curtrivia = curtrivia <= 0 ? maxtrivia : curtrivia - 1;
        }
        key[KEY_LEFT] = 0;
    }
    if (key[KEY_RIGHT]) {
        if (menupage == TRIVIA_PAGE) {
            playSound(0);
            curtrivia = curtrivia >= maxtrivia ? 0 : curtrivia + 1;
        }
        key[KEY_RIGHT] = 0;
    }
    if (key[KEY_A]) {
        playSound(4);
        key[KEY_A] = 0;
    }
    if (key[KEY_ENTER] || key[KEY_SPACE]) {
        playSound(1);
        raiseache(3);
        key[KEY_ENTER] = key[KEY_SPACE] = 0;
        choose();
    }
}

void tickLogic() {
    if (fx2i < SEQUENCE_TICKS) fx2i++;
    if (fx1i > 0) fx1i -= PULSE_STEP;
    // Input waits for the fade-in, and stops once a new screen or the end has been requested.
    if (inputOpen()) {
        if (key[KEY_ESC]) {
            // ESC skips a running sequence, and on the menu ends the game.
            if (fx2i < SEQUENCE_TICKS) {
                skipSequence();
            } else {
                key[KEY_ESC] = 0;
                requestEnd();
            }
        } else if (fx2i < SEQUENCE_TICKS) {
            if (keypressed()) skipSequence();
        } else {
            menuKeys();
        }
    }
    if (fx2i == SEQUENCE_TICKS && !interrupted) raiseache(4); // "DID NOT INTERRUPT ..."
}

} // namespace

// What lasts from one arrival to the next; the rest is set by initTitlescreen.
void resetTitlescreen() {
    interrupted = 0;
    curtrivia = 0;
    fastheal = fastsuccuss = 0;
}

void goToTitlescreen() {
    requestScreen(TITLE_SCREEN);
}

void initTitlescreen() {
    fx1i = 0;
    // Only the first arrival after start-up plays the sequence; later ones open on the menu.
    fx2i = prevProcGame ? SEQUENCE_TICKS : 0;
    openPage(MAIN_PAGE, 0);
    setPalState(6);
    setSndState(6);
    for (int i = 0; i < SLOTS_USED; i++) butnaps[i] = (BITMAP *)smoothie(slotFlavours[i]);
    maxtrivia = TRIVIA_PAGES - 1;
}

// Drawing comes before the tick's logic, so a frame shows the state the previous tick left: the
// menu first shows on the frame 350 ticks after the screen's first one.
void procTitlescreen() {
    drawLogoAndPulse();
    if (fx2i == SEQUENCE_TICKS) drawMenu();
    if (timerblink) tickLogic();
}

// The music starts only once the fade-in is over, from its beginning on every arrival.
void arrivedTitlescreen() {
    raiseache(0);              // "LAUNCHED THE GAME"
    loadTrack(FL_MUSIC_TITLE); // its beats drive the pulse
    asdf(alglehliaegil);
    startTrack();
}

int alglehliaegil() {
    fx1i = PULSE_START_X;
    return PULSE_START_X;
}
