// The X desktop's monitors and its scale, for the X part of the desktop module alone.
#pragma once

#include <X11/Xlib.h>

struct Area {
    int x, y, w, h; // root-window pixels
};

// The monitor a window x, y, w x h (root pixels) stands on: the one that holds its centre, else
// the one it overlaps most, else the primary or first one. The monitors are RandR's (1.5, which
// knows monitors made of part of an output or of several), else Xinerama's heads, else the whole
// screen. index is the monitor's place among Xinerama's heads (what _NET_WM_FULLSCREEN_MONITORS
// names), -1 where it is not one.
Area monitorAt(Display *d, int screen, int x, int y, int w, int h, int *index = NULL);
// What the desktop asks programs to enlarge themselves by, in whole steps: 1 up to 149%, 2 from
// 150% (Xft.dpi 144 in the X resources, GDK_SCALE or QT_SCALE_FACTOR 1.5) to 249%, and so on;
// the largest that any of them tells.
int desktopFactor(Display *d);
// The part of the root window the window manager leaves to windows (_NET_WORKAREA, without its
// panels), or the whole root window where it tells none.
Area workArea(Display *d, int screen);
