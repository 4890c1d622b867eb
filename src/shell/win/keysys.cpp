// The input layer's Windows part. DirectInput, which the library reads the keyboard through,
// reports each key going down and coming up, never the system's repeats of a held key; which keys
// are held down now comes from the system's own record of the keyboard.
#include "shell/keysys.h"

#include <allegro.h>
#include <winalleg.h>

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

bool held(int vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

} // namespace

void initKeySystem() {} // nothing to ask: no repeats reach the library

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
    for (const auto &k : keys) down[k.scancode] = held(k.vk);
    // The number pad's Enter is the system's Enter too: it shows as both.
    down[KEY_ENTER_PAD] = down[KEY_ENTER];
    return true;
}
