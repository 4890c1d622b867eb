// The game's picture in a browser page. The page's canvas is the window; the browser's
// fullscreen, begun by the browser itself, is the desktop's fullscreen, shown as F11 shows it;
// when the browser ends it by itself (Esc, its own F11), the game goes back to its window.
// The page never takes the program away mid-run, so nothing is ever to be saved at once.
#include "screens/fth.h"
#include "shell/ache.h"
#include "shell/desktop.h"
#include "shell/tickclock.h"

#include <allegro.h>
#include <alweb.h>
#include <emscripten.h>

namespace {

int browserSaid = 0; // what the page told last since the last step: a DESKTOP_ flag, or 0

} // namespace

// The page calls it (through the instance's panacellaBrowserFullscreen) when the browser's
// fullscreen began (1) or ended (0) other than at the game's asking.
extern "C" EMSCRIPTEN_KEEPALIVE void panacella_browser_fullscreen(int on) {
    browserSaid = on ? DESKTOP_FULLSCREEN : DESKTOP_WINDOWED;
}

// The page stores a save in the browser only after the game's save has returned: when the
// browser refuses it (no database, a full quota, the store gone), the page tells the game here,
// as a save that could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE void panacella_save_failed() {
    savefailed();
}

// The store could not be read at start and now has been: its files are in the game's folder. The
// game saves again over them, each save merging them with what it holds, as it merges another
// copy's saves, and reads the merged whole back, as if it had been read at start: nothing of
// either is lost, and what the store held counts from now on.
extern "C" EMSCRIPTEN_KEEPALIVE void panacella_saves_read_late() {
    saveache();
    savemax();
    loadache();
    loadmax();
}

void initDesktop(void (*)()) {
    browserSaid = 0;
}

int desktopStep() {
    int flags = browserSaid;
    browserSaid = 0;
    return flags;
}

int desktopGone() {
    return 0; // the canvas stays as long as the page
}

void uninitDesktop() {}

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

// The picture goes on the canvas as soon as it is drawn, not at the display's next refresh: a key
// shows within the tick that took it.
void showSentPicture() {
    web_show_now();
}
