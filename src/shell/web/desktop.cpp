// The game's picture in a browser page. The page's canvas is the window; the browser's
// fullscreen, begun by the browser itself, is the desktop's fullscreen, shown as F11 shows it;
// when the browser ends it by itself (Esc, its own F11), the game goes back to its window.
// The page never takes the program away mid-run, so nothing is ever to be saved at once.
#include "shell/desktop.h"
#include "shell/thegame.h"

#include <allegro.h>
#include <emscripten.h>

namespace {

int browserSaid = 0; // what the page told last since the last step: a DESKTOP_ flag, or 0
int ticksGiven = 0;  // 60 Hz ticks the library's clock has given since start-up, for the page

void countTick() {
    ticksGiven++;
}

} // namespace

// The page calls it (through the instance's panacellaBrowserFullscreen) when the browser's
// fullscreen began (1) or ended (0) other than at the game's asking.
extern "C" EMSCRIPTEN_KEEPALIVE void panacella_browser_fullscreen(int on) {
    browserSaid = on ? DESKTOP_FULLSCREEN : DESKTOP_WINDOWED;
}

// The page's tests and benchmarks read how many ticks the clock gave (a tab hidden and shown
// again must not get a burst of them); counted by a timer of the game's own rate.
extern "C" EMSCRIPTEN_KEEPALIVE int panacella_ticks() {
    return ticksGiven;
}

void initDesktop(void (*)()) {
    browserSaid = 0;
    ticksGiven = 0;
    install_int_ex(countTick, BPS_TO_TIMER(TICKS_PER_SECOND));
}

int desktopStep() {
    int flags = browserSaid;
    browserSaid = 0;
    return flags;
}

int desktopGone() {
    return 0; // the canvas stays as long as the page
}

void uninitDesktop() {
    remove_int(countTick);
}

// The page shows the 640x480 canvas at a whole scale of its own, with CSS: the game's mode stays.
int desktopScale(int, int) {
    return 1;
}

// The library's own modes serve as they are.
int setScreenMode(int card, int w, int h) {
    return set_gfx_mode(card, w, h, 0, 0);
}

// The browser's fullscreen is the same mode as the window (the library answers 640x480).
int screenSize(int *w, int *h) {
    return get_desktop_resolution(w, h);
}

// The canvas is the window and keeps the game's mode however the page sizes it: nothing to follow.
int windowSize(int *, int *) {
    return -1;
}

void showSentPicture() {} // the library puts the picture on the canvas at the display's refresh
