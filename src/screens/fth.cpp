// TEMPORARY scaffold so the game links while this screen is being written.
#include "screens/fth.h"
#include "shell/thegame.h"
#include "shell/common.h"
#include "audio/sounds.h"
void initFaithHealing() {
    setPalState(6);
    setSndState(6);
}
void procFaithHealing() {}
void goToFaithHealing() {
    procInit = initFaithHealing;
    nextProcGame = procFaithHealing;
}
int curYears, curDays, maxYears, maxDays, maxHours, maxMinutes, maxSeconds, seccn, zoomer,
    newMaxChain;
