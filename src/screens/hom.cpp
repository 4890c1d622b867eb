// TEMPORARY scaffold so the game links while this screen is being written.
#include "screens/hom.h"
#include "shell/thegame.h"
#include "shell/common.h"
#include "audio/sounds.h"
void initHomeopathy() {
    setPalState(6);
    setSndState(6);
}
void procHomeopathy() {}
void goToHomeopathy() {
    procInit = initHomeopathy;
    nextProcGame = procHomeopathy;
}
int getNextGoal(int g) {
    return g;
}
