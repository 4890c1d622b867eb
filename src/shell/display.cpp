// The picture on the screen: the 640x480 window (a whole multiple of it on a screen scaled 150% or
// more, or the size a tiling window manager gives it), or fullscreen at the desktop's own
// resolution (F11), the 320x240 picture at the largest whole scale that fits, centred.
#include "shell/display.h"

#include <allegro.h>
#include <cstring>

#include "shell/desktop.h"
#include "shell/drawkit.h"
#include "shell/input.h"

int fullscreen = 0;
static int windowscale = 1; // the window's size in 640x480s: 1, more on a screen scaled 150% up
int picscale = 2;
int picx = 0;
int picy = 0;

namespace {

constexpr int PIC_W = 320, PIC_H = 240;       // the picture every screen draws, buffa
constexpr int WINDOW_W = 640, WINDOW_H = 480; // the window: the picture doubled

int realSetMode(int card, int w, int h) {
    return setScreenMode(card, w, h);
}
int realDesktopSize(int *w, int *h) {
    return screenSize(w, h);
}
int realWindowSize(int *w, int *h) {
    return windowSize(w, h);
}

// What the screen shows now: a copy of the picture last sent and its palette. Most passes draw
// the same picture as the one before (logic only moves on ticks), and sending it again would
// only cost the processor time of the stretch and of the window system's conversion.
BITMAP *shown = NULL;
BITMAP *shownOn = NULL; // the screen bitmap the copy was sent to; NULL: send the next picture
PALETTE shownPalette;

bool sameRow(int y) {
    return std::memcmp(buffa->line[y], shown->line[y], PIC_W) == 0;
}

int lost = 0; // 1 from a mode change that left no screen until displayLost told the loop

// A failed mode change leaves no screen at all, so the window is asked for twice, after a refused
// fullscreen as on the way back. Without it the game cannot be seen: that is reported to the loop,
// which ends the game through its fade-out and saves, as after the close button.
void backToWindow() {
    fullscreen = 0;
    for (int attempt = 0; attempt < 2; attempt++)
        if (openWindow() == 0) return;
    lost = 1;
}

// To fullscreen at w x h, or to the window: when w is 0 at its own size, when windowed is set at
// w x h.
void changeMode(int w, int h, bool windowed = false) {
    // A mode change puts the library's default palette on the new screen, and the window
    // system's focus leaves the old one, which the library takes for the release of every key.
    // Both are put back as they were, so a fade or a held key goes on as if nothing happened.
    // The close button's callback and the display-switch mode survive a mode change.
    PALETTE pal;
    get_palette(pal);
    saveHeldKeys();
    if (w == 0)
        backToWindow();
    else if (windowed && displayCalls.setMode(GFX_AUTODETECT_WINDOWED, w, h) == 0)
        fullscreen = 0;
    else if (!windowed && displayCalls.setMode(GFX_AUTODETECT_FULLSCREEN, w, h) == 0)
        fullscreen = 1;
    else
        backToWindow();
    shownOn = NULL; // a new screen, even where the library hands out the old address again
    if (screen) set_palette_range(pal, 0, PAL_SIZE - 1, FALSE); // no retrace wait: see setPalState
    restoreHeldKeys();
}

} // namespace

int openWindow() {
    windowscale = desktopScale(WINDOW_W, WINDOW_H);
    if (windowscale > 1 && displayCalls.setMode(GFX_AUTODETECT_WINDOWED, WINDOW_W * windowscale,
                                                WINDOW_H * windowscale) == 0)
        return 0;
    windowscale = 1;
    return displayCalls.setMode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H);
}

DisplayCalls displayCalls = {realSetMode, realDesktopSize, realWindowSize};

void placePicture(int w, int h) {
    picscale = w / PIC_W < h / PIC_H ? w / PIC_W : h / PIC_H;
    if (picscale < 1) picscale = 1;
    picx = (w - PIC_W * picscale) / 2;
    picy = (h - PIC_H * picscale) / 2;
}

void present() {
    if (!screen) return;
    PALETTE pal;
    get_palette(pal);
    int top = 0, bottom = PIC_H - 1; // the rows to send
    if (shown && shownOn == screen) {
        // Only the rows from the first to the last that changed are sent: most changes are a
        // cursor, a notice or a pulse, and the stretch and the window system's conversion cost
        // by the row. A new palette is sent whole, as every row shows it.
        while (top < PIC_H && sameRow(top)) top++;
        while (bottom > top && sameRow(bottom)) bottom--;
        if (std::memcmp(pal, shownPalette, sizeof(PALETTE)) != 0) {
            top = 0;
            bottom = PIC_H - 1;
        }
        if (top == PIC_H) return; // the same picture in the same colours
    } else {
        // A new screen: place the picture on it and lay the border once; the picture is sent
        // whole and never reaches the border.
        placePicture(screen->w, screen->h);
        clear_to_color(screen, 4);
    }
    int rows = bottom - top + 1;
    stretch_blit(buffa, screen, 0, top, PIC_W, rows, picx, picy + top * picscale, PIC_W * picscale,
                 rows * picscale);
    showSentPicture();
    if (!shown) shown = create_bitmap_ex(8, PIC_W, PIC_H);
    if (!shown) return;
    blit(buffa, shown, 0, top, 0, top, PIC_W, rows);
    std::memcpy(shownPalette, pal, sizeof(PALETTE));
    shownOn = screen;
}

int pictureOnScreen() {
    return !screen || (shown && shownOn == screen);
}

void toggleFullscreen() {
    // With its window gone the library would wait for ever for the new one to show.
    if (desktopGone()) return;
    // The screen's size as it is now, not as it was at start-up: the display keeps its mode.
    int w = 0, h = 0;
    if (!fullscreen && displayCalls.desktopSize(&w, &h) != 0) return;
    changeMode(w, h);
}

void followScreenSize() {
    if (!fullscreen || !screen || desktopGone()) return;
    int w = 0, h = 0;
    if (displayCalls.desktopSize(&w, &h) != 0 || (w == screen->w && h == screen->h)) return;
    changeMode(w, h);
}

void followWindowSize() {
    if (fullscreen || !screen || desktopGone()) return;
    int w = 0, h = 0;
    if (displayCalls.windowSize(&w, &h) != 0 || w < 1 || h < 1) return;
    if (w == screen->w && h == screen->h) return;
    changeMode(w, h, true);
}

int displayLost() {
    int was = lost;
    lost = 0;
    return was;
}

void uninitDisplay() {
    if (shown) destroy_bitmap(shown);
    shown = NULL;
    shownOn = NULL;
}
