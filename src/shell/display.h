// The picture on the screen: the 640x480 window (a whole multiple of it on a screen scaled 150% or
// more), or fullscreen at the desktop's own resolution
// (F11), the 320x240 picture at the largest whole scale that fits, centred.
#pragma once

extern int fullscreen; // 1 while the game shows fullscreen, 0 in its window; lasts for the run
extern int picscale;   // whole-number scale of the picture on the screen, 1 and up
extern int picx, picy; // screen pixel of the picture's top-left corner; negative when clipped

// Sets the windowed mode: 640x480 times the screen's scale (windowscale), or 640x480 where the
// larger window cannot be had. 0 on success.
int openWindow();
// Places the picture on a w x h screen: sets picscale to the largest whole scale at which the
// picture fits (at least 1) and picx, picy so that it stands centred.
void placePicture(int w, int h);
// Sends buffa to the screen at its place, with the border around it in entry 4 (the background
// shade at every palette step): the rows from the first to the last that changed since the last
// send, the whole picture on a new screen or in a new palette, nothing when the screen already
// shows exactly this picture.
void present();
// 1 when the screen shows the picture last sent, or there is no screen; 0 before the first send
// and after a mode change, when the picture must be sent whether it changed or not.
int pictureOnScreen();
// Switches between the window and fullscreen; the palette and the keys held carry across. A
// desktop that refuses fullscreen leaves the game in its window; when no window can be had
// again either, the game cannot be seen (see displayLost).
void toggleFullscreen();
// The screen changed its size: in fullscreen the picture moves to a screen of the new size, at
// the largest whole scale that fits it, as F11 would show it; in the window nothing changes.
void followScreenSize();
// A window manager that gives the window a size of its own (a tiling one fits it to its tile)
// otherwise leaves the picture in a corner of a black area, or cut: the window takes that size,
// the picture at the largest whole scale that fits it, centred, as in fullscreen. Call once the
// window's size has settled: the manager answers a size the game asks for only later, and an
// answer followed before it came would be asked back again.
void followWindowSize();
// 1, once, after a mode change (of the three calls above) left no screen at all and no window
// could be had again: the game is to end, through its fade-out and saves. 0 otherwise.
int displayLost();
void uninitDisplay(); // releases the copy of the picture last sent

// The library calls the switch makes, so that a test can stand in a screen or refuse a mode.
struct DisplayCalls {
    int (*setMode)(int card, int w, int h); // set_gfx_mode; 0 on success
    int (*desktopSize)(int *w, int *h);     // screenSize: the size now; 0 on success
    int (*windowSize)(int *w, int *h);      // windowSize: the window's size now; 0 on success
};
extern DisplayCalls displayCalls; // the real calls unless a test swaps them
