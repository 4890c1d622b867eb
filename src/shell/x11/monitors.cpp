// The X desktop's monitors (RandR's, else Xinerama's heads) and the scale its settings ask for.
#include "shell/x11/monitors.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cstdlib>

namespace {

const int PLAIN_DPI = 96; // what X resources call 100%

int overlap(const Area &a, int x, int y, int w, int h) {
    int ow = std::min(a.x + a.w, x + w) - std::max(a.x, x);
    int oh = std::min(a.y + a.h, y + h) - std::max(a.y, y);
    return ow > 0 && oh > 0 ? ow * oh : 0;
}

// At most this many monitors are told apart; a desktop of more has its others ignored. (Fixed
// arrays: the game links no C++ library.)
constexpr int MAX_MONITORS = 16;
struct Monitors {
    Area at[MAX_MONITORS];
    int n = 0;
    void add(const Area &a, bool first = false) {
        if (n == MAX_MONITORS) return;
        if (first) {
            for (int i = n; i > 0; i--) at[i] = at[i - 1];
            at[0] = a;
        } else {
            at[n] = a;
        }
        n++;
    }
};

Monitors xineramaHeads(Display *d) {
    Monitors heads;
    int event, error, n = 0;
    if (!XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d)) return heads;
    XineramaScreenInfo *info = XineramaQueryScreens(d, &n);
    for (int i = 0; info && i < n; i++)
        heads.add({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
    if (info) XFree(info);
    return heads;
}

// The monitors, the primary one first where RandR names one.
Monitors monitors(Display *d, int screen) {
    Monitors found;
    int event, error, major = 0, minor = 0;
    if (XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int n = 0;
        XRRMonitorInfo *info = XRRGetMonitors(d, RootWindow(d, screen), True, &n);
        for (int i = 0; info && i < n; i++)
            found.add({info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary);
        if (info) XRRFreeMonitors(info);
    }
    if (found.n == 0) found = xineramaHeads(d);
    if (found.n == 0) found.add({0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    return found;
}

// A whole-step scale from a factor in hundredths: 150% and up is 2, 250% and up 3.
int stepsOf(int percent) {
    return (percent + 50) / 100;
}

} // namespace

Area monitorAt(Display *d, int screen, int x, int y, int w, int h, int *index) {
    Monitors all = monitors(d, screen);
    const Area *best = &all.at[0];
    int bestOverlap = 0;
    for (int i = 0; i < all.n; i++) {
        const Area &a = all.at[i];
        int cx = x + w / 2, cy = y + h / 2;
        if (cx >= a.x && cx < a.x + a.w && cy >= a.y && cy < a.y + a.h) {
            best = &a;
            break;
        }
        int o = overlap(a, x, y, w, h);
        if (o > bestOverlap) {
            best = &a;
            bestOverlap = o;
        }
    }
    if (index) {
        Monitors heads = xineramaHeads(d);
        *index = -1;
        for (int i = 0; i < heads.n; i++)
            if (heads.at[i].x == best->x && heads.at[i].y == best->y && heads.at[i].w == best->w &&
                heads.at[i].h == best->h)
                *index = i;
    }
    return *best;
}

int desktopFactor(Display *d) {
    int percent = 100;
    // Toolkits read the X resources' Xft.dpi, which desktops set to their scale (192 at 200%).
    if (const char *res = XResourceManagerString(d)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(res)) {
            char *type = NULL;
            XrmValue value;
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                percent = std::max(percent, (int)(std::atof(value.addr) * 100 / PLAIN_DPI));
            XrmDestroyDatabase(db);
        }
    }
    // Others are told in their programs' environment instead.
    for (const char *name : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (const char *v = std::getenv(name))
            percent = std::max(percent, (int)(std::atof(v) * 100));
    return std::max(1, stepsOf(percent));
}

Area workArea(Display *d, int screen) {
    Area whole = {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *v = NULL;
    if (XGetWindowProperty(d, RootWindow(d, screen), XInternAtom(d, "_NET_WORKAREA", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &n, &after, &v) == Success &&
        v && format == 32 && n == 4) {
        const long *l = (const long *)v;
        whole = {(int)l[0], (int)l[1], (int)l[2], (int)l[3]};
    }
    if (v) XFree(v);
    return whole;
}
