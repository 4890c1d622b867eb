// The game's screens in one table: what the main loop knows of each. A new screen is a file of
// its own and one entry here.
#pragma once

#include "shell/loop.h"

// The entries of the table, in its order: what requestScreen is given.
enum { TITLE_SCREEN, HOMEOPATHY_SCREEN, FAITH_HEALING_SCREEN, AFTERMATH_SCREEN };

extern const ScreenEntry screens[]; // every screen; the first is the one the game starts on
extern const int SCREENS;           // entries in screens
