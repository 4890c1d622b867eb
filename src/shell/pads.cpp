// Gamepads and joysticks on the desktop (the page has its own, gamepad.js): the library's
// joystick, polled once a tick pass and mapped onto the game's keys.
#include "shell/pads.h"

#include <allegro.h>

namespace {

struct ButtonKey {
    int button, scancode, ascii;
};
const ButtonKey buttonKeys[] = {
    {0, KEY_SPACE, ' '}, {1, KEY_ESC, 27}, {7, KEY_ENTER, 13}, {9, KEY_ENTER, 13}};

// One input of a pad: a button, or one way of a stick's axis.
struct Source {
    bool armed; // seen up since the pad was first read: only then does it press
    bool held;  // down at the last pass
};
Source buttons[MAX_JOYSTICKS][MAX_JOYSTICK_BUTTONS];
Source ways[MAX_JOYSTICKS][MAX_JOYSTICK_STICKS][2][2]; // [pad][stick][axis x, y][d1, d2]

// The key of one way of an axis: x d1 left, x d2 right, y d1 up, y d2 down.
int wayKey(int axis, int way) {
    static const int keys[2][2] = {{KEY_LEFT, KEY_RIGHT}, {KEY_UP, KEY_DOWN}};
    return keys[axis][way];
}

// Counts one source: sets down[] while it is held and armed, and queues a press as it goes down
// (unless the key is down already, held on the keyboard or by another of the pad's inputs).
void take(Source &s, bool now, int scancode, int ascii, char *down) {
    if (!now) s.armed = true;
    if (s.armed && now) {
        if (!s.held && !down[scancode]) simulate_ukeypress(ascii, scancode);
        down[scancode] = 1;
    }
    s.held = now && s.armed;
}

} // namespace

void initPads() {
#ifndef __EMSCRIPTEN__
    static bool installed = false;
    if (!installed && install_joystick(JOY_TYPE_AUTODETECT) != 0) num_joysticks = 0;
    installed = true;
#endif
    for (auto &pad : buttons)
        for (Source &s : pad) s = {false, false};
    for (auto &pad : ways)
        for (auto &stick : pad)
            for (auto &axis : stick)
                for (Source &s : axis) s = {false, false};
}

void readPads(char *down) {
    if (num_joysticks <= 0) return;
    poll_joystick();
    for (int j = 0; j < num_joysticks && j < MAX_JOYSTICKS; j++) {
        const JOYSTICK_INFO &pad = joy[j];
        for (const ButtonKey &b : buttonKeys)
            if (b.button < pad.num_buttons && b.button < MAX_JOYSTICK_BUTTONS)
                take(buttons[j][b.button], pad.button[b.button].b != 0, b.scancode, b.ascii, down);
        // The left stick is the first; a d-pad that reports as axes is the last (a hat's two
        // come after every other axis).
        for (int s = 0; s < pad.num_sticks && s < MAX_JOYSTICK_STICKS; s++) {
            if (s != 0 && s != pad.num_sticks - 1) continue;
            const JOYSTICK_STICK_INFO &stick = pad.stick[s];
            for (int a = 0; a < stick.num_axis && a < 2; a++) {
                take(ways[j][s][a][0], stick.axis[a].d1 != 0, wayKey(a, 0), 0, down);
                take(ways[j][s][a][1], stick.axis[a].d2 != 0, wayKey(a, 1), 0, down);
            }
        }
    }
}
