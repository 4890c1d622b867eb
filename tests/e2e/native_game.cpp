// The end-to-end tests of the game built for this machine start that binary itself.
#include "e2e.h"

std::vector<std::string> gameCommand() {
    return {gameBinary()};
}

double startDeadline() {
    return 20;
}

void afterGame() {} // the game is all there was
