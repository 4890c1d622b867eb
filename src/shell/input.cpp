// The keyboard between the library's driver and the screens: what key[] shows on each tick pass.
//
// The screens read key[] on tick passes and write 0 into a key once they have acted on it. Left
// to itself the driver breaks that on a real desktop: it writes key[] from its own thread, and the
// window system's auto-repeat reaches it as one more press after another, each setting key[]
// again; and a tap shorter than a tick is set and cleared before any tick pass sees it.
//
// So the library is put in its polling mode, where the driver only records: the state of every
// key in _key[] and each press in a queue. key[] is then written on the main thread alone: by
// readKeys() at the start of each tick pass, and by poll_keyboard(), which keypressed() and
// clear_keybuf() call, and whose every copy into key[] is undone at once here. With its repeat
// delay at zero the library drops a press of a key it already holds down, so each queued press
// is a real one: the key was up before it.
#include "shell/input.h"

#include <allegro.h>
#include <allegro/internal/aintern.h> // _key[]: the driver's own record of which keys are down

#include "shell/keysys.h"
#include "shell/pads.h"

namespace {

bool owned = false; // initInput() has run; before it key[] is left to whoever writes it
// Presses not yet shown. More than one come between two tick passes when the player taps faster
// than the ticks or a busy machine delays them; each is then shown on a tick of its own.
unsigned char pressed[KEY_MAX];
char gap[KEY_MAX];         // 1: the next tick shows the key up, between two queued presses
char heldBefore[KEY_MAX];  // 1: down at the last tick pass (only modifier keys need it)
char savedDown[KEY_MAX];   // the driver's record of keys down, kept across a mode change
char savedKey[KEY_MAX];    // key[] as the screens left it, kept across a mode change
bool switching = false;    // a mode change is under way: the focus it takes lets no key go
char downAtLeave[KEY_MAX]; // 1: down in the driver when the focus last left

// Keys the screens read as another as well: the number pad's Enter is Enter on every platform.
// The drivers of X11, Windows and the page all give it a scancode of its own (KEY_ENTER_PAD),
// which no screen reads; its presses and its holds count as Enter's too.
const struct { int scancode, actsAs; } sameKeys[] = {{KEY_ENTER_PAD, KEY_ENTER}};
// With Num Lock off the number pad's 8, 2, 4 and 6 are its arrows, as their labels say; the
// drivers name them by their digits whatever Num Lock's state.
const struct {
    int scancode, actsAs;
} padArrows[] = {
    {KEY_8_PAD, KEY_UP}, {KEY_2_PAD, KEY_DOWN}, {KEY_4_PAD, KEY_LEFT}, {KEY_6_PAD, KEY_RIGHT}};
bool padArrowsOn() {
    return !(_key_shifts & KB_NUMLOCK_FLAG);
}

// poll_keyboard() copies the driver's state into any entry of key[] that differs and reports the
// copy, with 0x80 added when it wrote 0. Both values key[] holds are known, so the copy is undone
// exactly: what it replaced is the other one.
void undoCopy(int scancode) {
    key[scancode & 0x7f] = (scancode & 0x80) ? -1 : 0;
}

// Every press the driver queued passes here when a poll moves it to the keyboard buffer. F11 is
// the display's key, not the game's: it is kept out of the buffer, where any key skips the title
// sequence and counts as a button pressed.
int notePress(int ascii, int *scancode) {
    int k = *scancode;
    if (k > 0 && k < KEY_MAX && pressed[k] < 255) pressed[k]++;
    for (const auto &s : sameKeys)
        if (k == s.scancode && pressed[s.actsAs] < 255) pressed[s.actsAs]++;
    for (const auto &s : padArrows)
        if (k == s.scancode && padArrowsOn() && pressed[s.actsAs] < 255) pressed[s.actsAs]++;
    if (k == KEY_F11) {
        *scancode = 0;
        return 0; // both 0: the library drops it
    }
    return ascii;
}

// The focus gone, the library lets go only the keys whose key[] entry is set, and the screens
// have written 0 into every key they used: such a key would stay down in the driver, and its next
// press, let go meanwhile in another window, be dropped as a repeat. So every key goes.
void focusLeft() {
    // What was down is kept until the focus comes back, through every word of its leaving (the
    // window system may tell more than one, and the library lets go of some keys itself first:
    // those key[] shows down).
    for (int k = 0; k < KEY_MAX; k++) downAtLeave[k] |= _key[k] != 0 || key[k] != 0;
    // A key held through a mode change (F11 itself, held a little long on a busy machine) stays
    // down, so that its auto-repeat is dropped as a repeat and not taken for a new press that
    // would switch straight back; restoreHeldKeys() then lets go what is up.
    if (switching) return;
    for (int k = 0; k < KEY_MAX; k++) _key[k] = 0;
}

// The focus back: a key let go while another window had it is let go here too. A key held all the
// while is down again, as used: the window system's repeats of it, which now come to this window,
// are repeats, not a press that would act again; it acts on its next press. (Only a key down when
// the focus left: one pressed as the focus comes has its press still to come, and it counts.)
// Which keys are held is asked as it was when the focus came, not as it is when the library tells
// of it: on a busy machine a key let go elsewhere may be pressed again in between, and taken for
// one held all the while, its press dropped as a repeat.
void focusCame() {
    char atFocus[KEY_MAX];
    if (!keysHeldAtFocus(atFocus)) return;
    for (int k = 0; k < KEY_MAX; k++) {
        if (!atFocus[k]) _key[k] = 0;
        if (atFocus[k] && downAtLeave[k] && !_key[k]) {
            _key[k] = -1; // as the driver marks a key down
            heldBefore[k] = 1;
        }
        downAtLeave[k] = 0;
    }
}

} // namespace

bool (*keysHeld)(char *down) = keysDownNow;
bool (*keysHeldAtFocus)(char *down) = keysDownAtFocus;

void initInput() {
    initKeySystem();
    set_keyboard_rate(0, 0);
    poll_keyboard(); // the first poll puts the library in its polling mode for good
    keyboard_lowlevel_callback = undoCopy;
    keyboard_ucallback = notePress;
    owned = true;
    clearKeys();
    initPads();
}

void readKeys() {
    if (!owned) return;
    takeKeyEvents();
    // Which keys are down is taken before the queue is emptied: a press that comes in between
    // is then seen as a tap now and as held from the next tick on, never as two presses.
    char down[KEY_MAX];
    for (int k = 0; k < KEY_MAX; k++) down[k] = _key[k] != 0;
    for (const auto &s : sameKeys) down[s.actsAs] |= down[s.scancode];
    for (const auto &s : padArrows) down[s.actsAs] |= down[s.scancode] && padArrowsOn();
    poll_keyboard();
    readPads(down); // the pads' buttons held and pressed, as keys
    for (int k = 1; k < KEY_MAX; k++) {
        // The driver queues no press of a modifier key: a modifier's press is its going down.
        if (k >= KEY_MODIFIERS && down[k] && !heldBefore[k]) pressed[k] = 1;
        heldBefore[k] = down[k];
        if (gap[k]) {
            key[k] = 0;
            gap[k] = 0;
        } else if (pressed[k]) {
            key[k] = -1;
            gap[k] = --pressed[k] > 0;
        } else if (!down[k]) {
            key[k] = 0;
        }
    }
}

void clearKeys() {
    poll_keyboard();
    for (int k = 0; k < KEY_MAX; k++) {
        pressed[k] = gap[k] = 0;
        heldBefore[k] = _key[k] != 0;
        key[k] = 0;
    }
}

void saveHeldKeys() {
    switching = true;
    for (int k = 0; k < KEY_MAX; k++) {
        savedDown[k] = _key[k];
        savedKey[k] = key[k];
    }
}

void restoreHeldKeys() {
    // The window system tells of the focus the change took away only after it: left to the
    // library's background thread, that word would come after the keys are put back and let every
    // key go. So it is taken now, while it lets none go.
    takeKeyEvents();
    // A key let go during the change, F11 itself most often, had its release sent to a window
    // that had lost the focus; left down, its next press would be taken for a repeat and lost.
    // So only the keys the window system still holds down are put back, and the others let go,
    // even those the library kept down.
    char now[KEY_MAX];
    bool known = keysHeld(now);
    for (int k = 0; k < KEY_MAX; k++) {
        if (known && !now[k]) {
            _key[k] = 0;
            continue;
        }
        if (!savedDown[k]) continue;
        _key[k] = savedDown[k];
        if (savedKey[k]) key[k] = savedKey[k];
    }
    switching = false;
}

void followFocus() {
    followKeyboardFocus(focusLeft, focusCame);
}

void focusChanged(int in) {
    if (in)
        focusCame();
    else
        focusLeft();
}
