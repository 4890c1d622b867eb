// The Windows build's end-to-end tests start the program under Wine through the runner beside
// this file; PANACELLA_WINDOWS_EXE names the program (unpacked from the zip by the test stage).
#include "e2e.h"

#include <cstdlib>
#include <stdexcept>

std::vector<std::string> gameCommand() {
    const char *exe = std::getenv("PANACELLA_WINDOWS_EXE");
    if (!exe || !*exe) throw std::runtime_error("PANACELLA_WINDOWS_EXE names no program");
    return {PANACELLA_WINE_RUN, exe};
}

// Each run starts a Wine server and its services anew: some ten seconds on a loaded machine of two
// cores, against one for the game itself.
double startDeadline() {
    return 60;
}

// Wine's server and the programs it runs beside the game (its desktop among them, whose windows
// can take the keyboard's focus) outlive the game: they are ended and waited for, so that the next
// game, Wine's or not, starts alone.
void afterGame() {
    runWithDisplay({"wineserver", "-k"});
    runWithDisplay({"timeout", "30", "wineserver", "-w"});
}
