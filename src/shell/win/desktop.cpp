// The game's window among Windows' other programs. Windows knows the window by the program
// itself: its icon and name come from the program's resources and the window title the library
// sets, and there is no window manager to make the window fullscreen or take it away behind the
// game's back; a window closed by the system comes as the close button does, so nothing is ever
// to be saved at once.
#include "shell/desktop.h"

#include <allegro.h>

void initDesktop(void (*)()) {}

int desktopStep() {
    return 0;
}

int desktopGone() {
    return 0;
}

void uninitDesktop() {}

// Windows answers from the display's mode as it is now.
int screenSize(int *w, int *h) {
    return get_desktop_resolution(w, h);
}

// Windows' window managers leave the window the size it asks for: nothing to follow.
int windowSize(int *, int *) {
    return -1;
}

// The library's DirectDraw blits reach the window as they are made: nothing waits to be sent.
void showSentPicture() {}
