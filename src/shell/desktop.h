// The game's window among a desktop's other programs: how the window system knows it, and what
// those programs do to it (a window manager's fullscreen, a window destroyed under the game).
#pragma once

// Gives the window, made but not yet shown, the game's name, class, process id and icon, and
// makes the window system's errors end the game through its fade-out instead of ending the
// program where it stands; where the system's sleeps are coarse, asks for fine ones for the run.
// Where the window system is lost outright and nothing more can run, saveNow is called (on
// whichever thread met the loss) and the program ends. Call once, after the keyboard is installed
// and before the first screen mode is set.
void initDesktop(void (*saveNow)());
// Once per tick pass: what the desktop asked since the last call, DESKTOP_ flags.
int desktopStep();
// 1 once the window is gone (destroyed by another program, or the window system itself lost):
// nothing can be shown any more, and no screen mode is changed.
int desktopGone();
// Lets the window system (and the fine sleeps) go; a later initDesktop() starts afresh.
void uninitDesktop();
// The whole number w x h is enlarged by to match the screen's scale: 1 up to 149%, 2 from 150%
// (1280x960 for 640x480 at 200%), and so on, no more than the screen holds; 1 where the system
// tells no scale. Call after initDesktop().
int desktopScale(int w, int h);
// Sets the screen mode as set_gfx_mode does, card GFX_AUTODETECT_WINDOWED (the window, w x h) or
// GFX_AUTODETECT_FULLSCREEN (w x h as screenSize gave it); 0 on success. Where the library's own
// fullscreen would take the desktop's keys, or every monitor at once, fullscreen is the window
// at that size, shown fullscreen on the monitor it stands on.
int setScreenMode(int card, int w, int h);
// The screen's size now, in pixels, as a fullscreen picture is to fill it: on a desktop of
// several monitors, the one the window stands on. 0 on success.
int screenSize(int *w, int *h);
// The game's window's size now, as the window manager has made it; 0 on success.
int windowSize(int *w, int *h);
// After a picture is sent to the screen: has the window system show it now.
void showSentPicture();

enum {
    DESKTOP_FULLSCREEN = 1, // the window manager made the window fullscreen
    DESKTOP_GONE = 2,       // the window is gone: the game is to end
    DESKTOP_RESIZED = 4,    // the screen changed its size (a display's mode changed)
    DESKTOP_RESHAPED = 8,   // the window manager moved or resized the window (a tile, say)
    DESKTOP_WINDOWED = 16,  // the desktop ended its fullscreen by itself (a browser's Esc)
};
