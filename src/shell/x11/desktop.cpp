// The game's window among a desktop's other programs, on X: its class, process id and icon, a
// window manager's fullscreen followed, and X errors that end the game instead of the program.
#include "shell/desktop.h"

#include <allegro.h>
#include <xalleg.h> // _xwin: the library's connection and its windows

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "shell/icons.h"

namespace {

const char *const CLASS_NAME = "panacella", *const CLASS = "Panacella"; // as the desktop entry

std::atomic<int> gone{0};
void (*saveNow)() = NULL; // what the game keeps when the connection is lost

// A connection of the game's own that watches the window the window manager manages: the
// library's event loop drops what it does not know, a destroyed window or a changed state among
// them. Read on the main thread only.
Display *watch = NULL;
Window managed = None;
Atom netWmState = None, stateFullscreen = None;
bool stateChanged = false;
bool resized = false;     // the root window, the whole screen, changed its size
bool reshaped = false;    // the window manager moved or resized the game's window
bool forgetState = false; // the state that was followed is to go once the window is hidden

// Xlib's default handlers end the program from inside a call the library makes with its lock
// held; the shutdown that follows then waits on that lock for ever. A window that another
// program destroyed only fails the library's next drawing, so such an error asks the game to
// end, through its fade-out and saves, and every error is otherwise let pass.
int onError(Display *, XErrorEvent *e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) gone = 1;
    return 0;
}
// The connection to the X server lost (the server gone, or the game's client killed in it): no
// further X call returns, on any thread, and the library's shutdown would wait for ever. What
// was earned is saved here, on whichever thread met the loss (the others wait in X), and the
// program ends with its status 0. The watching connection's loss alone is only noted.
int onIOError(Display *d) {
    gone = 1;
    if (d == watch) return 0;
    static std::atomic<int> ending{0};
    if (ending.exchange(1) == 0) {
        if (saveNow) saveNow();
        _exit(0);
    }
    for (;;) pause(); // another thread is saving; it ends the program
}
void stayAfterIOError(Display *, void *) {}

Atom atom(Display *d, const char *name) {
    return XInternAtom(d, name, False);
}

// The icon in every size, one after the other, each as its width, its height and its pixels:
// what _NET_WM_ICON holds. Xlib takes 32-bit property values in longs.
void setIcon(Display *d, Window w) {
    size_t n = 0;
    for (int s : iconSizes) n += 2 + (size_t)s * s;
    long *data = (long *)std::malloc(n * sizeof(long));
    uint32_t *pixels = (uint32_t *)std::malloc((size_t)iconSizes[ICON_SIZES - 1] *
                                               iconSizes[ICON_SIZES - 1] * sizeof(uint32_t));
    size_t at = 0;
    for (int s : iconSizes) {
        if (!data || !pixels || !drawIcon(s, pixels)) continue;
        data[at++] = s;
        data[at++] = s;
        for (int i = 0; i < s * s; i++) data[at++] = (long)pixels[i];
    }
    if (at > 0)
        XChangeProperty(d, w, atom(d, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        (unsigned char *)data, (int)at);
    std::free(data);
    std::free(pixels);
}

// Tools that find a window by its process look for its id and the machine it runs on.
void setProcess(Display *d, Window w) {
    long pid = (long)getpid();
    XChangeProperty(d, w, atom(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char *)&pid, 1);
    char host[HOST_NAME_MAX + 1] = {0};
    if (gethostname(host, sizeof host - 1) != 0) return;
    char *list[] = {host};
    XTextProperty text;
    if (!XStringListToTextProperty(list, 1, &text)) return;
    XSetWMClientMachine(d, w, &text);
    XFree(text.value);
}

// Whether the window manager now shows the window fullscreen. A window maximised both ways is
// not: a tiling window manager marks so every window alone in its tile, and the size it gives is
// followed as any other (the picture centred in it), where a fullscreen window of the game's own
// would stand over the window manager's other workspaces.
bool wmFullscreen() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *value = NULL;
    if (XGetWindowProperty(watch, managed, netWmState, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &value) != Success)
        return false;
    bool full = false;
    const long *states = (const long *)value;
    for (unsigned long i = 0; value && i < count; i++)
        full = full || (Atom)states[i] == stateFullscreen;
    if (value) XFree(value);
    return full;
}

} // namespace

void initDesktop(void (*save)()) {
    saveNow = save;
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onIOError);
    if (!_xwin.display || _xwin.wm_window == None) return;

    // The library puts its own class back on the window at every mode change; told the game's,
    // it puts that back instead.
    xwin_set_window_name(CLASS_NAME, CLASS);
    XLOCK();
    Display *d = _xwin.display;
    managed = _xwin.wm_window;
    XClassHint hint = {const_cast<char *>(CLASS_NAME), const_cast<char *>(CLASS)};
    XSetClassHint(d, managed, &hint);
    setProcess(d, managed);
    setIcon(d, managed);
    XFlush(d);
    XUNLOCK();

    watch = XOpenDisplay(DisplayString(_xwin.display));
    if (!watch) return;
    XSetIOErrorExitHandler(watch, stayAfterIOError, NULL);
    netWmState = atom(watch, "_NET_WM_STATE");
    stateFullscreen = atom(watch, "_NET_WM_STATE_FULLSCREEN");
    XSelectInput(watch, managed, StructureNotifyMask | PropertyChangeMask);
    XSelectInput(watch, _xwin.window, StructureNotifyMask);
    XSelectInput(watch, DefaultRootWindow(watch), StructureNotifyMask); // a RandR size change
    XFlush(watch);
}

int desktopStep() {
    if (watch && !gone) {
        while (XPending(watch) > 0) {
            XEvent ev;
            XNextEvent(watch, &ev);
            if (ev.type == ConfigureNotify && ev.xconfigure.window == DefaultRootWindow(watch)) {
                resized = true;
            } else if (ev.type == ConfigureNotify && ev.xconfigure.window == managed) {
                reshaped = true;
            } else if (ev.type == DestroyNotify) {
                gone = 1;
            } else if (ev.type == PropertyNotify && ev.xproperty.atom == netWmState) {
                stateChanged = true;
            } else if (ev.type == UnmapNotify && ev.xunmap.window == managed && forgetState) {
                // The game shows fullscreen on a window of its own; this one, hidden meanwhile,
                // is to come back as a plain window, and a state left on it would be taken up
                // again when it is shown.
                XDeleteProperty(watch, managed, netWmState);
                XFlush(watch);
                forgetState = false;
            }
        }
    }
    if (gone) return DESKTOP_GONE;
    int asked = (resized ? DESKTOP_RESIZED : 0) | (reshaped ? DESKTOP_RESHAPED : 0);
    resized = reshaped = false;
    if (!stateChanged) return asked;
    stateChanged = false;
    if (!wmFullscreen()) return asked;
    forgetState = true;
    return asked | DESKTOP_FULLSCREEN;
}

int desktopGone() {
    return gone;
}

// Asked of the server each time: Xlib's record of the screen's size is made when the connection
// opens and follows a RandR change only in a client that listens for it, which the library does
// not. Its fullscreen window takes its size from that record, which is brought up to date here.
int screenSize(int *w, int *h) {
    if (!_xwin.display) return get_desktop_resolution(w, h);
    XLOCK();
    Display *d = _xwin.display;
    Window root;
    int x, y;
    unsigned int rw = 0, rh = 0, border, depth;
    Status ok =
        XGetGeometry(d, RootWindow(d, _xwin.screen), &root, &x, &y, &rw, &rh, &border, &depth);
    if (ok) {
        ScreenOfDisplay(d, _xwin.screen)->width = (int)rw;
        ScreenOfDisplay(d, _xwin.screen)->height = (int)rh;
    }
    XUNLOCK();
    if (!ok) return -1;
    *w = (int)rw;
    *h = (int)rh;
    return 0;
}

// Asked of the server, not taken from the last event: the window manager may have answered a
// later request of the game's since.
int windowSize(int *w, int *h) {
    if (!watch || managed == None || gone) return -1;
    Window root;
    int x, y;
    unsigned int ww = 0, wh = 0, border, depth;
    if (!XGetGeometry(watch, managed, &root, &x, &y, &ww, &wh, &border, &depth)) return -1;
    *w = (int)ww;
    *h = (int)wh;
    return 0;
}

// Xlib keeps the picture in its output buffer until the library's background thread flushes it,
// every 10 ms: most of a tick between a press shown and the player seeing it.
void showSentPicture() {
    if (!_xwin.display) return;
    XLOCK();
    XFlush(_xwin.display);
    XUNLOCK();
}

void uninitDesktop() {
    if (watch) XCloseDisplay(watch);
    watch = NULL;
    managed = None;
    gone = 0;
    stateChanged = forgetState = resized = reshaped = false;
}

// X tells no scale a program is to follow: the window keeps its size.
int desktopScale(int, int) {
    return 1;
}
