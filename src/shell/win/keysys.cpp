// The input layer's Windows part. DirectInput, which the library reads the keyboard through,
// reports each key going down and coming up, never the system's repeats of a held key; which keys
// are held down now comes from the system's own record of the keyboard, and of two keys it names
// alike (both Enters), from the window's messages.
//
// DirectInput tells nothing while it has the keyboard no more: during a change of screen mode,
// and for the 1.2 s the library waits after a switch to fullscreen before it takes the keyboard
// again. A key let go meanwhile would stay down for good, its next press dropped as a repeat. The
// window's own messages still tell of that release, so the game's window is watched for them.
#include "shell/keysys.h"

#include <allegro.h>
#include <allegro/internal/aintern.h> // _key[] and _handle_key_release, the driver's own
#include <winalleg.h>

#include <atomic>
#include <cstring>

namespace {

// The library's scancodes of the other keys, each with the system's virtual key.
const struct {
    int scancode, vk;
} keys[] = {
    {KEY_ESC, VK_ESCAPE},
    {KEY_TILDE, VK_OEM_3},
    {KEY_MINUS, VK_OEM_MINUS},
    {KEY_EQUALS, VK_OEM_PLUS},
    {KEY_BACKSPACE, VK_BACK},
    {KEY_TAB, VK_TAB},
    {KEY_OPENBRACE, VK_OEM_4},
    {KEY_CLOSEBRACE, VK_OEM_6},
    {KEY_ENTER, VK_RETURN},
    {KEY_COLON, VK_OEM_1},
    {KEY_QUOTE, VK_OEM_7},
    {KEY_BACKSLASH, VK_OEM_5},
    {KEY_BACKSLASH2, VK_OEM_102},
    {KEY_COMMA, VK_OEM_COMMA},
    {KEY_STOP, VK_OEM_PERIOD},
    {KEY_SLASH, VK_OEM_2},
    {KEY_SPACE, VK_SPACE},
    {KEY_INSERT, VK_INSERT},
    {KEY_DEL, VK_DELETE},
    {KEY_HOME, VK_HOME},
    {KEY_END, VK_END},
    {KEY_PGUP, VK_PRIOR},
    {KEY_PGDN, VK_NEXT},
    {KEY_LEFT, VK_LEFT},
    {KEY_RIGHT, VK_RIGHT},
    {KEY_UP, VK_UP},
    {KEY_DOWN, VK_DOWN},
    {KEY_SLASH_PAD, VK_DIVIDE},
    {KEY_ASTERISK, VK_MULTIPLY},
    {KEY_MINUS_PAD, VK_SUBTRACT},
    {KEY_PLUS_PAD, VK_ADD},
    {KEY_DEL_PAD, VK_DECIMAL},
    {KEY_PRTSCR, VK_SNAPSHOT},
    {KEY_PAUSE, VK_PAUSE},
    {KEY_LSHIFT, VK_LSHIFT},
    {KEY_RSHIFT, VK_RSHIFT},
    {KEY_LCONTROL, VK_LCONTROL},
    {KEY_RCONTROL, VK_RCONTROL},
    {KEY_ALT, VK_LMENU},
    {KEY_ALTGR, VK_RMENU},
    {KEY_LWIN, VK_LWIN},
    {KEY_RWIN, VK_RWIN},
    {KEY_MENU, VK_APPS},
    {KEY_SCRLOCK, VK_SCROLL},
    {KEY_NUMLOCK, VK_NUMLOCK},
    {KEY_CAPSLOCK, VK_CAPITAL},
};

// The number pad's keys with Num Lock off, which the system names as the keys they stand for.
const struct {
    int scancode, vk;
} padKeys[] = {
    {KEY_0_PAD, VK_INSERT}, {KEY_1_PAD, VK_END},   {KEY_2_PAD, VK_DOWN},     {KEY_3_PAD, VK_NEXT},
    {KEY_4_PAD, VK_LEFT},   {KEY_5_PAD, VK_CLEAR}, {KEY_6_PAD, VK_RIGHT},    {KEY_7_PAD, VK_HOME},
    {KEY_8_PAD, VK_UP},     {KEY_9_PAD, VK_PRIOR}, {KEY_DEL_PAD, VK_DELETE},
};

bool isPadKey(int vk) {
    for (const auto &k : padKeys)
        if (k.vk == vk) return true;
    return false;
}

bool held(int vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// The library's scancode of a key a message names by its virtual key; extended is the message's
// flag of the keys the older keyboards did not have (the right-hand Ctrl and Alt, the arrows and
// the keys above them, the number pad's Enter). 0 for a key the game does not know.
int scancodeOf(int vk, bool extended) {
    if (vk >= 'A' && vk <= 'Z') return KEY_A + vk - 'A';
    if (vk >= '0' && vk <= '9') return KEY_0 + vk - '0';
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return KEY_0_PAD + vk - VK_NUMPAD0;
    if (vk >= VK_F1 && vk <= VK_F12) return KEY_F1 + vk - VK_F1;
    switch (vk) {
    case VK_SHIFT: return KEY_LSHIFT; // both Shifts: see keyMessage
    case VK_CONTROL: return extended ? KEY_RCONTROL : KEY_LCONTROL;
    case VK_MENU: return extended ? KEY_ALTGR : KEY_ALT;
    case VK_RETURN: return extended ? KEY_ENTER_PAD : KEY_ENTER;
    }
    if (!extended)
        for (const auto &k : padKeys)
            if (k.vk == vk) return k.scancode;
    for (const auto &k : keys)
        if (k.vk == vk) return k.scancode;
    return 0;
}

// Which of the keys the window was last told of are down, by the library's scancode: what tells
// apart the two keys the system names alike (both Enters; with Num Lock off the number pad's keys
// and the arrows and the keys above them).
std::atomic<bool> toldDown[KEY_MAX];

// Lets go a key the window is told is up, where the driver still holds it down; one DirectInput
// let go already is left as it is. The message comes a moment after the release: a key pressed
// again within that moment is let go with it (its press still shows, the hold does not).
void letGo(int k) {
    if (k > 0 && k < KEY_MAX && _key[k]) _handle_key_release(k);
}

// The library's window procedure hands each message here first (on the window's thread); 1 lets
// it go on as usual.
int keyMessage(HWND, UINT msg, WPARAM wparam, LPARAM lparam, int *) {
    const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    if (!up && msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN) return 1;
    const int vk = (int)wparam;
    if (vk == VK_SHIFT) { // one message for either Shift: each one the system says is up
        if (up && !held(VK_LSHIFT)) letGo(KEY_LSHIFT);
        if (up && !held(VK_RSHIFT)) letGo(KEY_RSHIFT);
        return 1;
    }
    const int k = scancodeOf(vk, (lparam >> 24) & 1);
    if (k <= 0 || k >= KEY_MAX) return 1;
    toldDown[k] = !up;
    if (up) letGo(k);
    return 1;
}

// Where the system says the virtual key shared by main (0: none) and pad is held: which of the two
// it is, as the window was last told; the main one when it was told of neither.
void oneOfTwo(char *down, int main, int pad, int vk) {
    if (!held(vk)) return;
    const bool isPad = toldDown[pad];
    if (isPad) down[pad] = 1;
    if (main && (toldDown[main] || !isPad)) down[main] = 1;
}

} // namespace

// No repeats reach the library: only the window's messages are to be watched.
void initKeySystem() {
    win_set_msg_pre_proc(keyMessage);
}

// DirectInput hands the library each key as it comes, on a thread that waits on it: nothing waits
// to be read.
void takeKeyEvents() {}

bool keysDownNow(char *down) {
    std::memset(down, 0, KEY_MAX);
    for (int i = 0; i < 26; i++) down[KEY_A + i] = held('A' + i);
    for (int i = 0; i < 10; i++) {
        down[KEY_0 + i] = held('0' + i);
        down[KEY_0_PAD + i] = held(VK_NUMPAD0 + i);
    }
    for (int i = 0; i < 12; i++) down[KEY_F1 + i] = held(VK_F1 + i);
    for (const auto &k : keys)
        if (k.vk != VK_RETURN && !isPadKey(k.vk)) down[k.scancode] = held(k.vk);
    oneOfTwo(down, KEY_ENTER, KEY_ENTER_PAD, VK_RETURN);
    for (const auto &k : padKeys) oneOfTwo(down, scancodeOf(k.vk, true), k.scancode, k.vk);
    return true;
}

void followKeyboardFocus(void (*left)(), void (*came)()) {
    set_display_switch_callback(SWITCH_OUT, left);
    set_display_switch_callback(SWITCH_IN, came);
}

// The system keeps no record of the keyboard at the moment the focus came back: the keys held
// when the library tells of it stand for those.
bool keysDownAtFocus(char *down) {
    return keysDownNow(down);
}
