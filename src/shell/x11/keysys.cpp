// The input layer's X part: plain key repeats, and which keys the X server says are held down.
#include "shell/keysys.h"

#include <allegro.h>
#include <xalleg.h> // _xwin: the library's connection to the X server and its keycode table
#include <X11/XKBlib.h>
#include <cstring>

void initKeySystem() {
    // Unless asked, the X server sends each auto-repeat as a release and a press at the same
    // instant. The library drops such a release only when the press has arrived with it; one
    // read alone, as happens on a busy machine, would let the key go and press it anew. Asked,
    // the server sends the repeated presses alone, and those the library drops.
    if (!_xwin.display) return;
    XLOCK();
    Bool supported;
    XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
    XUNLOCK();
}

// The library reads the X server's events on its background thread every 10 ms; a press that came
// just before a tick would wait there for up to 10 ms, most of a tick, before any tick pass could
// see it. The library's own reading is done here too, on the main thread, under its lock.
void takeKeyEvents() {
    if (_xwin.display) _xwin_handle_input();
}

bool keysDownNow(char *down) {
    if (!_xwin.display) return false;
    char map[32];
    XLOCK();
    XQueryKeymap(_xwin.display, map);
    XUNLOCK();
    std::memset(down, 0, KEY_MAX);
    for (int kc = 0; kc < 256; kc++) {
        int sc = _xwin.keycode_to_scancode[kc];
        if ((map[kc / 8] >> (kc % 8) & 1) && sc > 0 && sc < KEY_MAX) down[sc] = 1;
    }
    return true;
}
