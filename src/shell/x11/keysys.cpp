// The input layer's X part: plain key repeats, the main block's keys by where they stand, and
// which keys the X server says are held down, now and when the focus came back.
#include "shell/keysys.h"

#include <cstring>
#include <initializer_list>
#include <pthread.h>

#include <allegro.h>
#include <xalleg.h> // _xwin: the library's connection to the X server and its keycode table
#include <X11/XKBlib.h>
#include <X11/extensions/XKBstr.h>
// XESetWireToEvent: events seen as the connection reads them. It defines min and max as macros,
// which the standard headers above would not survive.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

// The keyboard at each return of the focus that the library has read and not yet told of, oldest
// first. The X server follows every focus-in with the keymap of that moment, to a client that
// asks; the library drops that event unread, so the two are taken here as the connection reads
// them, in their order, before the library handles either. Each came() takes the oldest.
struct FocusKeymap {
    char map[32];
    bool known; // false: no keymap followed the focus-in (another client sent it)
};
// A record of the last focus-ins, oldest first: a full one forgets its oldest, which before
// followKeyboardFocus() is taken by nobody anyway. Plain arrays and a POSIX lock, as the rest of
// the game uses: the standard library's containers and locks would add its runtime to the game's
// dependencies.
constexpr int KEPT_FOCUS_INS = 64;
struct FocusKeymaps {
    FocusKeymap at[KEPT_FOCUS_INS];
    int first = 0, count = 0;
    void push(const FocusKeymap &m) {
        if (count == KEPT_FOCUS_INS) dropOldest();
        at[(first + count++) % KEPT_FOCUS_INS] = m;
    }
    FocusKeymap &newest() { return at[(first + count - 1) % KEPT_FOCUS_INS]; }
    FocusKeymap oldest() const { return at[first]; }
    void dropOldest() {
        first = (first + 1) % KEPT_FOCUS_INS;
        count--;
    }
};
FocusKeymaps focusKeymaps;
// The connection is read on the library's thread and the main one.
pthread_mutex_t focusLock = PTHREAD_MUTEX_INITIALIZER;
struct Hold {
    Hold() { pthread_mutex_lock(&focusLock); }
    ~Hold() { pthread_mutex_unlock(&focusLock); }
};
bool keymapNext = false; // the last focus-in read was to a window of the game's: its keymap is next
Bool (*readFocusIn)(Display *, XEvent *, xEvent *) = NULL;
Bool (*readKeymap)(Display *, XEvent *, xEvent *) = NULL;

Bool focusInRead(Display *d, XEvent *ev, xEvent *wire) {
    Bool queued = readFocusIn(d, ev, wire);
    Hold hold;
    if (queued) focusKeymaps.push({{0}, false});
    keymapNext = queued && !ev->xfocus.send_event &&
                 (ev->xfocus.window == _xwin.wm_window || ev->xfocus.window == _xwin.window);
    return queued;
}

// A keymap also follows the pointer into the window: only one right after a focus-in is kept.
Bool keymapRead(Display *d, XEvent *ev, xEvent *wire) {
    Bool queued = readKeymap(d, ev, wire);
    Hold hold;
    if (keymapNext && focusKeymaps.count > 0) {
        FocusKeymap &m = focusKeymaps.newest();
        std::memcpy(m.map, ev->xkeymap.key_vector, sizeof m.map);
        m.map[0] = 0; // keycodes 0 to 7, which no key has and the event leaves out
        m.known = true;
    }
    keymapNext = false;
    return queued;
}

// Counts the focus-ins waiting in the connection's queue, taking none.
Bool countFocusIn(Display *, XEvent *ev, XPointer count) {
    if (ev->type == FocusIn) ++*(int *)count;
    return False;
}

// The library's scancodes of the keys an X keymap (a bit for each keycode) has down.
void toScancodes(const char *map, char *down) {
    std::memset(down, 0, KEY_MAX);
    for (int kc = 0; kc < 256; kc++) {
        int sc = _xwin.keycode_to_scancode[kc];
        if ((map[kc / 8] >> (kc % 8) & 1) && sc > 0 && sc < KEY_MAX) down[sc] = 1;
    }
}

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
    // The keymap after each focus-in, asked for before the window is shown, so that no focus-in
    // comes without it: on the window the window manager manages and on the library's drawing
    // window inside it, which the library has told of the focus too (as the pointer's).
    Display *d = _xwin.display;
    for (Window w : {_xwin.wm_window, _xwin.window}) {
        XWindowAttributes a;
        if (w != None && XGetWindowAttributes(d, w, &a))
            XSelectInput(d, w, a.your_event_mask | KeymapStateMask);
    }
    auto focusIn = XESetWireToEvent(d, FocusIn, focusInRead);
    auto keymap = XESetWireToEvent(d, KeymapNotify, keymapRead);
    if (focusIn != focusInRead) readFocusIn = focusIn; // not already ours, on this connection
    if (keymap != keymapRead) readKeymap = keymap;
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
    toScancodes(map, down);
    return true;
}

// Each came() takes the keymap of the oldest focus-in not yet told of, so the record must hold
// none the library told of before the callbacks were set (the window shown, focused, at start).
// Under the library's lock no event is being handled: every focus-in read is either told of or
// still in the queue, and only those in the queue are kept.
void followKeyboardFocus(void (*left)(), void (*came)()) {
    XLOCK();
    set_display_switch_callback(SWITCH_OUT, left);
    set_display_switch_callback(SWITCH_IN, came);
    if (_xwin.display) {
        int waiting = 0;
        XEvent ev;
        XCheckIfEvent(_xwin.display, &ev, countFocusIn, (XPointer)&waiting);
        Hold hold;
        while (focusKeymaps.count > waiting) focusKeymaps.dropOldest();
    }
    XUNLOCK();
}

bool keysDownAtFocus(char *down) {
    FocusKeymap told = {{0}, false};
    {
        Hold hold;
        if (focusKeymaps.count > 0) {
            told = focusKeymaps.oldest();
            focusKeymaps.dropOldest();
        }
    }
    if (!told.known) return keysDownNow(down);
    toScancodes(told.map, down);
    return true;
}
