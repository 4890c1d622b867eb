// Start-up and shutdown, the main loop with its 60 Hz ticks, fades and screen switching.
#include "shell/thegame.h"

#include <allegro.h>
#include <cstring>
#include <initializer_list>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/parts.h"
#include "screens/screens.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/desktop.h"
#include "shell/display.h"
#include "shell/drawkit.h"
#include "shell/hostos.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/tickclock.h"

ProcFn procInit = NULL;
std::atomic<ProcFn> nextProcGame{NULL};
ProcFn procGame = NULL;
ProcFn prevProcGame = NULL;
BITMAP *butnaps[30];

int dispfps = 0;
int timerblink = 0;
int transi = FADE_NONE;
int acceptinput = 0;
int transitionfinished = 0;
int drawseverypass = 0;

namespace {

// Ticks counted since the last fade step; a fade steps on the 11th counted tick.
int fadecounter = 10;
constexpr int FADE_STEP_TICKS = 10; // a step is taken once the counter passes this

// A window manager answers a size the game asks for a moment later; the window's size is followed
// only once it has been left alone this many ticks, so that an answer still on its way is not
// taken for the manager's own choice and asked back.
constexpr int WINDOW_SETTLE_TICKS = TICKS_PER_SECOND / 6;
int windowSettle = 0; // ticks until the window's size is looked at; 0: nothing to look at

// The macro checks the library against the version of the headers the game is built with. The
// 4.4 library refuses an older number (4.2.2 is refused outright, and a refused call leaves a
// second attempt failing too), so the headers' own version is the one to ask for.
int realInitLibrary() {
    return install_allegro(SYSTEM_AUTODETECT, &errno, atexit);
}
int realSetGraphicsMode() {
    set_color_depth(8);
    return openWindow();
}
BITMAP *realCreateBuffer() {
    return create_bitmap(320, 240);
}
int realInstallTick() {
    return install_int_ex(timan60proc, BPS_TO_TIMER(TICKS_PER_SECOND));
}
// What ALSA prints while it looks for a device is never shown: without one the game plays
// silently and its notice says so, and an output opened again while a sound server is away
// fails each time.
int soundResult = 0; // what the last start of the output gave: 0 started, -1 no sound
int startSoundNow() {
    soundResult = startSoundOutput();
    return 0;
}
int realInstallSound() {
    quietUnlessFailed(startSoundNow);
    return soundResult;
}
void realMessage(const char *s) {
    allegro_message("%s\n", s);
}

bool fail(const char *msg) {
    startupCalls.message(msg);
    return false;
}

void destroySlots(int upto) {
    for (int i = 0; i < upto; i++) {
        if (butnaps[i]) destroy_bitmap(butnaps[i]);
        butnaps[i] = NULL;
    }
}

// Fonts are grabbed from their decoded carrier picture, which goes at once.
bool loadFont(int flavour, FONT **dst, const char *noSmoothie, const char *tastesBad) {
    BITMAP *carrier = (BITMAP *)startupCalls.decode(flavour);
    if (!carrier) return fail(noSmoothie);
    *dst = startupCalls.grabFont(carrier);
    destroy_bitmap(carrier);
    if (!*dst) return fail(tastesBad);
    fastGlyphs(*dst);
    return true;
}

bool loadPicture(int flavour, BITMAP **dst, const char *tastesBad) {
    *dst = (BITMAP *)startupCalls.decode(flavour);
    return *dst ? true : fail(tastesBad);
}

// The table's entry of the screen whose per-frame routine is proc; NULL for one not in it.
const ScreenEntry *screenOf(ProcFn proc) {
    for (int i = 0; i < SCREENS; i++)
        if (screens[i].proc == proc) return &screens[i];
    return NULL;
}

// Returns 0 when the game has ended (a NULL screen was switched to).
int transitionStep() {
    if (transi != FADE_NONE) {
        if (achecounter == 0) fadecounter++; // a notice on screen holds the fade
        if (fadecounter <= FADE_STEP_TICKS) {
            acceptinput = 0;
            return 1;
        }
        fadecounter = 0;
        if (transi == FADE_IN) {
            if (palstate > 0) {
                acceptinput = 0;
                setSndState(palstate - 1);
                setPalState(palstate - 1);
            } else {
                acceptinput = 1;
                clear_keybuf(); // keys typed during the fade are dropped
                transitionfinished = 1;
                if (soundless) soundfailed(); // told once the first picture can be read
                transi = FADE_NONE;
            }
        } else {
            acceptinput = 0;
            if (palstate <= 5) {
                setSndState(palstate + 1);
                setPalState(palstate + 1);
            } else {
                transi = FADE_NONE;
            }
        }
    } else if (palstate == 6) {
        prevProcGame = procGame;
        procGame = nextProcGame;
        if (!procGame) {
            setSndState(6);
            setPalState(6);
            return 0;
        }
        destroySlots(10);
        fadecounter = FADE_STEP_TICKS; // the first fade-in step comes on the next tick
        if (procInit) procInit();
        transi = FADE_IN;
    } else if (nextProcGame != procGame) {
        if (!nextProcGame) raiseache(1); // "QUIT THE GAME"
        transi = FADE_OUT;
    }
    return 1;
}

int tickStep() {
    readKeys();
    if (key[KEY_TAB]) {
        dispfps = !dispfps;
        key[KEY_TAB] = 0;
    }
    checkache();
    pollTrack();
    timan60 = 0;
    int desktop = desktopStep();
    if (desktop & DESKTOP_GONE) requestEnd(); // nothing can be shown: end, as on close
    // After the reset above, so that ticks arriving during the mode change are not lost.
    if (key[KEY_F11]) {
        key[KEY_F11] = 0;
        toggleFullscreen();
    } else if ((desktop & DESKTOP_FULLSCREEN) && !fullscreen) {
        toggleFullscreen(); // the window manager's fullscreen, shown as F11 shows it
    } else if ((desktop & DESKTOP_WINDOWED) && fullscreen) {
        toggleFullscreen(); // back in the window, as a second F11 would be
    } else if (desktop & DESKTOP_RESIZED) {
        followScreenSize();
    }
    if (desktop & DESKTOP_RESHAPED) {
        windowSettle = WINDOW_SETTLE_TICKS;
    } else if (windowSettle > 0 && --windowSettle == 0) {
        followWindowSize();
    }
    if (displayLost()) requestEnd(); // nothing can be shown: end, as on close
    return transitionStep();
}

// What the last drawn pass drew from besides the state that moves on ticks. Screens run their
// logic on tick passes only, so a later pass without a tick would draw the same picture again
// unless one of these changed since; such a pass is not drawn. The pass right after a tick pass
// is drawn all the same: a screen may draw before its tick logic and show what the logic did
// only on the next pass.
struct DrawnFrom {
    bool settled = false; // drawn without a tick: it showed the state the last tick left
    ProcFn screen = NULL; // procGame
    ProcFn next = NULL;   // nextProcGame: the close button sets it between ticks; cursors go
    int notice = 0;       // achecounter
    int saveNotice = 0;   // savenotice
    int soundNotice = 0;  // soundnotice
    int fps = -1;         // the frame counter's value; -1 while it is hidden
    PALETTE palette;      // as applied
};
DrawnFrom drawnFrom;

bool pictureStands(ProcFn next, int fps) {
    if (timerblink || drawseverypass || !drawnFrom.settled || !pictureOnScreen()) return false;
    if (drawnFrom.screen != procGame || drawnFrom.next != next) return false;
    if (drawnFrom.notice != achecounter || drawnFrom.saveNotice != savenotice) return false;
    if (drawnFrom.soundNotice != soundnotice) return false;
    if (drawnFrom.fps != fps) return false;
    PALETTE pal;
    get_palette(pal);
    return std::memcmp(pal, drawnFrom.palette, sizeof(PALETTE)) == 0;
}

void drawStep() {
    // On every pass, drawn or not, as the player may type at any moment.
    if (acceptinput && keypressed()) raiseache(2); // "PRESSED A BUTTON"
    // Read once: the timer and the window system change these between ticks.
    ProcFn next = nextProcGame;
    int fps = dispfps ? cfps.load() : -1;
    if (pictureStands(next, fps)) return;
    clear_to_color(buffa, 4);
    drawseverypass = 0; // the screen sets it again as it draws
    // Here, after this pass's top-up of the music rather than where the fade ends: a track the
    // screen starts is first rendered on the next pass, after the frame that ends the fade-in.
    if (transitionfinished) {
        const ScreenEntry *s = screenOf(procGame);
        if (s && s->arrived) s->arrived();
    }
    if (procGame) procGame();
    transitionfinished = 0;
    if (achecounter > 0 || savenotice > 0 || soundnotice > 0) drawache();
    if (fps >= 0) {
        // Where the screen has it; top left on one the table does not know.
        const ScreenEntry *s = screenOf(procGame);
        const CounterPlace &at = s ? s->counter : COUNTER_TOP_LEFT;
        textprintf_ex(buffa, sfont, 3, at.y + 1, at.shadow, -1, "FPS %d", fps);
        textprintf_ex(buffa, sfont, 3, at.y, at.shade, -1, "FPS %d", fps);
    }
    present();
    drawnFrom.settled = !timerblink;
    drawnFrom.screen = procGame;
    drawnFrom.next = next;
    drawnFrom.notice = achecounter;
    drawnFrom.saveNotice = savenotice;
    drawnFrom.soundNotice = soundnotice;
    drawnFrom.fps = fps;
    get_palette(drawnFrom.palette);
}

// The loop's own state of a run, as at program start.
void resetLoop() {
    procInit = NULL;
    nextProcGame = NULL;
    procGame = NULL;
    prevProcGame = NULL;
    dispfps = 0;
    timerblink = 0;
    transi = FADE_NONE;
    fadecounter = FADE_STEP_TICKS;
    acceptinput = 0;
    transitionfinished = 0;
    drawseverypass = 0;
    drawnFrom.settled = false;
    windowSettle = 0;
}

} // namespace

StartupCalls startupCalls = {
    realInitLibrary,       install_keyboard, realSetGraphicsMode, realCreateBuffer,
    install_timer,         realInstallTick,  realInstallSound,    smoothie,
    grab_font_from_bitmap, realMessage,
};

int loadResources() {
    if (!loadFont(FL_SMALL_FONT, &sfont, "Could not make smoothie with flavour 0",
                  "Smoothie with flavour 0 tastes bad"))
        return 0;
    if (!loadFont(FL_LARGE_FONT, &lfont, "Could not make smoothie with flavour 1",
                  "Smoothie with flavour 1 tastes bad"))
        return 0;
    if (!loadPicture(FL_WINDOW_SHADOW, &wshadow, "Smoothie with flavour 13 tastes bad")) return 0;
    if (!loadPicture(FL_WINDOW_END, &obs, "Smoothie with flavour 14 tastes bad")) return 0;
    if (!loadPicture(FL_BAR_TRACK, &prg0, "Smoothie with flavour 18 tastes bad")) return 0;
    if (!loadPicture(FL_BAR_FILL, &prg1, "Smoothie with flavour 19 tastes bad")) return 0;
    if (!loadPicture(FL_CHECKER, &shade, "Smoothie with flavour 20 tastes bad")) return 0;
    return 1;
}

int initTheGame() {
    const StartupCalls &c = startupCalls;
    if (c.initLibrary() != 0) return fail("Could not init Allegro");
    initEndRequests(); // after the library, which sets handlers of its own
    // The library's keyboard drivers end the program on the spot at Ctrl+Alt+End (and, on
    // Windows, Ctrl+Alt with the number pad's End), unsaved: what a remote desktop's player
    // presses for Ctrl+Alt+Del. Those keys do nothing special here.
    three_finger_flag = FALSE;
    if (c.installKeyboard() != 0) return fail("Could not init keyboard");
    initInput();
    initDesktop(saveEarned);
    if (c.setGraphicsMode() != 0) return fail("Could not set graphics mode");
    set_window_title("Panacella");
    // The game starts fully faded out; showing that at once spares the player a black window
    // while the rest starts up.
    setPalState(6);
    if (screen) clear_to_color(screen, 4);
    if (!(buffa = c.createBuffer())) return fail("Could not create double buffer");
    if (c.installTimer() != 0) return fail("Could not init timers");
    if (c.installTick() != 0) return fail("Could not init timer");
    // No sound device is no reason not to play: the game goes on silently and says so once.
    soundless = c.installSound() != 0;
    if (!soundless && c.installSound == realInstallSound) watchSoundOutput(realInstallSound);
    if (!loadResources()) return fail("Could not load resources");
    initParts();
    initSound();
    set_display_switch_mode(SWITCH_BACKGROUND); // keep running behind other windows
    followFocus();
    set_close_button_callback(instaquit);
    return 1;
}

void uninitTheGame() {
    uninitSound();
    uninitParts();
    unloadTrack();
    for (BITMAP **b : {&wshadow, &shade, &obs, &prg0, &prg1}) {
        if (*b) destroy_bitmap(*b);
        *b = NULL;
    }
    for (FONT **f : {&lfont, &sfont}) {
        if (*f) destroy_font(*f);
        *f = NULL;
    }
    if (buffa) destroy_bitmap(buffa);
    buffa = NULL;
    uninitDisplay();
    uninitDesktop();
    allegro_exit();
    initEndRequests(); // the library put back the handlers it found; the saves are done anyway
}

void resetRun() {
    resetLoop();
    resetAche();
    resetPalette();
    resetMusic();
    resetParts();
    for (int i = 0; i < SCREENS; i++)
        if (screens[i].reset) screens[i].reset();
}

// The loop and the achievements start afresh; the rest of a run (the player's options) is left as
// it is, so that a test may set options before the game begins.
void beginTheGame() {
    resetLoop();
    resetAche();
    requestScreen(0); // the first screen
    setPalState(6);
    setSndState(6);
    destroySlots(30);
    resetTicks();
    loadache();
}

int gamePass() {
    // A logout, a hang-up or Ctrl+C: the game ends as the close button ends it.
    if (endRequested()) instaquit();
    // Any number of ticks since the last pass make one tick pass; none is made up later.
    if (tickDue()) timerblink = 1;
    if (timerblink && !tickStep()) return 0;
    topUpTrack();
    drawStep();
    timerblink = 0;
    tfps++;
    return 1;
}

void startTheGame() {
    beginTheGame();
    while (gamePass()) rest(1);
}

void instaquit() {
    requestEnd();
}

void requestScreen(int which) {
    procInit = screens[which].init;
    nextProcGame = screens[which].proc;
}

void requestEnd() {
    nextProcGame = NULL;
}

int switchPending() {
    return nextProcGame.load() != procGame;
}

int inputOpen() {
    return acceptinput && !switchPending();
}

void saveEarned() {
    const ScreenEntry *s = screenOf(procGame);
    if (s && s->cutShort) s->cutShort();
    raiseache(1); // "QUIT THE GAME"
    for (int j = 0; j < ACHE_SLOTS; j++)
        if (newachievements[j]) achievements[j] = 1;
    saveache();
}
