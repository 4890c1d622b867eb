// TEMPORARY scaffold so the game links while this screen is being written.
#include "screens/titlescr.h"
#include "shell/thegame.h"
#include "shell/common.h"
#include "audio/sounds.h"
void initTitlescreen() {
    setPalState(6);
    setSndState(6);
}
void procTitlescreen() {}
void goToTitlescreen() {
    procInit = initTitlescreen;
    nextProcGame = procTitlescreen;
}
int fx2i, fx1i, menupage, interrupted, maxtrivia, curtrivia, fastheal, fastsuccuss;
int alglehliaegil() {
    fx1i = 270;
    return 270;
}
