// The input layer's X part: plain key repeats, the main block's keys by where they stand, and
// which keys the X server says are held down.
#include "shell/keysys.h"

#include <allegro.h>
#include <xalleg.h> // _xwin: the library's connection to the X server and its keycode table
#include <X11/XKBlib.h>
#include <X11/extensions/XKBstr.h>
#include <cstring>

namespace {

// The library names each key by the letter or sign the keyboard layout's first group gives it, and
// hands out the keys it cannot name (every letter of a Cyrillic or Greek layout) to scancodes
// at random: the A key of the game would be another key, or none. The keys of the main block are
// named by their place on the keyboard instead (the X keyboard extension's names for places), so
// that the A key is the one where A stands on a US keyboard, under any layout.
const struct {
    char place[5];
    int scancode;
} places[] = {
    {"TLDE", KEY_TILDE},      {"AE01", KEY_1},          {"AE02", KEY_2},
    {"AE03", KEY_3},          {"AE04", KEY_4},          {"AE05", KEY_5},
    {"AE06", KEY_6},          {"AE07", KEY_7},          {"AE08", KEY_8},
    {"AE09", KEY_9},          {"AE10", KEY_0},          {"AE11", KEY_MINUS},
    {"AE12", KEY_EQUALS},     {"AD01", KEY_Q},          {"AD02", KEY_W},
    {"AD03", KEY_E},          {"AD04", KEY_R},          {"AD05", KEY_T},
    {"AD06", KEY_Y},          {"AD07", KEY_U},          {"AD08", KEY_I},
    {"AD09", KEY_O},          {"AD10", KEY_P},          {"AD11", KEY_OPENBRACE},
    {"AD12", KEY_CLOSEBRACE}, {"AC01", KEY_A},          {"AC02", KEY_S},
    {"AC03", KEY_D},          {"AC04", KEY_F},          {"AC05", KEY_G},
    {"AC06", KEY_H},          {"AC07", KEY_J},          {"AC08", KEY_K},
    {"AC09", KEY_L},          {"AC10", KEY_COLON},      {"AC11", KEY_QUOTE},
    {"BKSL", KEY_BACKSLASH},  {"LSGT", KEY_BACKSLASH2}, {"AB01", KEY_Z},
    {"AB02", KEY_X},          {"AB03", KEY_C},          {"AB04", KEY_V},
    {"AB05", KEY_B},          {"AB06", KEY_N},          {"AB07", KEY_M},
    {"AB08", KEY_COMMA},      {"AB09", KEY_STOP},       {"AB10", KEY_SLASH},
};
const int PLACES = sizeof places / sizeof places[0];
int placeKeycode[PLACES]; // the X keycode of each place; 0 where the keyboard has none

// Reads which keycode stands at each place, once the keyboard's names are known to the server.
void findPlaces(Display *d) {
    std::memset(placeKeycode, 0, sizeof placeKeycode);
    XkbDescPtr xkb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!xkb) return;
    if (XkbGetNames(d, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys)
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && kc < 256; kc++)
            for (int i = 0; i < PLACES; i++)
                if (std::strncmp(xkb->names->keys[kc].name, places[i].place, XkbKeyNameLength) == 0)
                    placeKeycode[i] = kc;
    XkbFreeKeyboard(xkb, 0, True);
}

// The library's table has the places' scancodes (it makes it anew when the layout changes).
bool placesKept() {
    for (int i = 0; i < PLACES; i++)
        if (placeKeycode[i] && _xwin.keycode_to_scancode[placeKeycode[i]] != places[i].scancode)
            return false;
    return true;
}

// Puts the places' scancodes in the library's table, and takes them from any other key the
// library gave one of them: that key then has no scancode of its own.
void keepPlaces() {
    bool placed[KEY_MAX] = {false};
    for (int i = 0; i < PLACES; i++) placed[places[i].scancode] = placeKeycode[i] != 0;
    for (int kc = 0; kc < 256; kc++) {
        int sc = _xwin.keycode_to_scancode[kc];
        if (sc > 0 && sc < KEY_MAX && placed[sc]) _xwin.keycode_to_scancode[kc] = 0;
    }
    for (int i = 0; i < PLACES; i++)
        if (placeKeycode[i]) _xwin.keycode_to_scancode[placeKeycode[i]] = places[i].scancode;
}

} // namespace

void initKeySystem() {
    // Unless asked, the X server sends each auto-repeat as a release and a press at the same
    // instant. The library drops such a release only when the press has arrived with it; one
    // read alone, as happens on a busy machine, would let the key go and press it anew. Asked,
    // the server sends the repeated presses alone, and those the library drops.
    if (!_xwin.display) return;
    XLOCK();
    Bool supported;
    XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
    findPlaces(_xwin.display);
    keepPlaces();
    XUNLOCK();
}

// The library reads the X server's events on its background thread every 10 ms; a press that came
// just before a tick would wait there for up to 10 ms, most of a tick, before any tick pass could
// see it. The library's own reading is done here too, on the main thread, under its lock.
void takeKeyEvents() {
    if (!_xwin.display) return;
    _xwin_handle_input();
    if (placesKept()) return;
    // A new layout (setxkbmap meanwhile): the library made its table anew, by the letters.
    XLOCK();
    findPlaces(_xwin.display);
    keepPlaces();
    XUNLOCK();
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
