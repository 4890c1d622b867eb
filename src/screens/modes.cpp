// State shared by the two game modes, and their quit window; each mode's init routine sets the
// state afresh for itself.
#include "screens/modes.h"

#include <allegro.h>

#include "audio/sounds.h"
#include "screens/amath.h"
#include "shell/drawkit.h"
#include "shell/loop.h"

int curHours = 0;
int curMinutes = 0;
int curSeconds = 0;
int started = 0;
int juststarted = 1;
int showinfo = 0;
int menuOpen = 0;
int menusel = 0;

void openQuitWindow() {
    menuOpen = 1;
    menusel = 0;
}

void quitWindowKeys() {
    if (key[KEY_UP]) {
        playSound(0);
        menusel = menusel > 0 ? menusel - 1 : 1;
        key[KEY_UP] = 0;
    }
    if (key[KEY_DOWN]) {
        playSound(0);
        menusel = menusel < 1 ? menusel + 1 : 0;
        key[KEY_DOWN] = 0;
    }
    if (key[KEY_ENTER] || key[KEY_SPACE]) {
        playSound(1);
        if (menusel == 0)
            menuOpen = 0;
        else
            goToAftermath(); // the window stays up, without its cursor, during the fade-out
        key[KEY_ENTER] = key[KEY_SPACE] = 0;
    }
}

void drawQuitWindow() {
    drawShade(1);
    drawWindow(101, 80, 218, 151, 1, 0, 0);
    textout_centre_ex(buffa, lfont, "REALLY QUIT", 160, 82, 2, -1);
    textout_centre_ex(buffa, sfont, "LIVES DEPEND ON YOU", 160, 102, 2, -1);
    textout_centre_ex(buffa, sfont, "DO NOT BE A QUITTER", 160, 108, 2, -1);
    drawShadowed(lfont, "NO", 160, 121, 1, ALIGN_CENTRE);
    drawShadowed(lfont, "YES", 160, 136, 1, ALIGN_CENTRE);
    BITMAP *cursor = butnaps[CURSOR_SLOT];
    if (cursor && !switchPending()) {
        int y = 127 + 15 * menusel - cursor->h / 2;
        drawSprite(cursor, 130 - cursor->w / 2, y);
        drawSprite(cursor, 190 - cursor->w / 2, y);
    }
}
