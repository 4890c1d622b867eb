// The input layer's web part. The page reports each key going down and coming up, and leaves
// out the browser's repeats of a held key; which keys are held down now is the page's record.
#include "shell/keysys.h"

#include <alweb.h>

void initKeySystem() {} // nothing to ask: no repeats reach the library

void takeKeyEvents() {} // the page hands each key to the library as its event comes

bool keysDownNow(char *down) {
    web_keys_held(down);
    return true;
}
