// Program entry: start up, run the game, shut down. The command line is ignored.
#include <allegro.h>

#include "shell/thegame.h"

// A start that failed ends with status 1, after its messages, for whatever started the game.
int main() {
    int started = initTheGame();
    if (started) startTheGame();
    uninitTheGame();
    return started ? 0 : 1;
}
END_OF_MAIN()
