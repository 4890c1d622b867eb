// Program entry: start up, run the game, shut down. The command line is ignored.
#include <allegro.h>

#include "shell/thegame.h"

int main() {
    if (initTheGame()) startTheGame();
    uninitTheGame();
    return 0;
}
END_OF_MAIN()
