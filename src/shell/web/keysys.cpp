// The input layer's web part. The page reports each key going down and coming up, and leaves
// out the browser's repeats of a held key; which keys are held down now is the page's record.
#include "shell/keysys.h"

#include <allegro.h>
#include <alweb.h>

void initKeySystem() {} // nothing to ask: no repeats reach the library

void takeKeyEvents() {} // the page hands each key to the library as its event comes

bool keysDownNow(char *down) {
    web_keys_held(down);
    return true;
}

void followKeyboardFocus(void (*left)(), void (*came)()) {
    set_display_switch_callback(SWITCH_OUT, left);
    set_display_switch_callback(SWITCH_IN, came);
}

// The page's record follows its events in their order, and the library is told of the focus's
// return as its event comes: the record is then the keyboard as the focus came.
bool keysDownAtFocus(char *down) {
    return keysDownNow(down);
}
