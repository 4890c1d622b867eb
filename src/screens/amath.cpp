// TEMPORARY scaffold so the game links while this screen is being written.
#include "screens/amath.h"
#include "shell/thegame.h"
#include "shell/common.h"
#include "audio/sounds.h"
void initAftermath() {
    setPalState(6);
    setSndState(6);
}
void procAftermath() {}
void goToAftermath() {
    procInit = initAftermath;
    nextProcGame = procAftermath;
}
