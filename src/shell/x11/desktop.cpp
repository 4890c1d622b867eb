// The game's window among a desktop's other programs, on X: its class, process id and icon, its
// size at the desktop's scale, fullscreen on the monitor it stands on (a window the window manager
// shows fullscreen, the desktop's keys left to it), a window manager's fullscreen followed, and X
// errors that end the game instead of the program.
#include "shell/desktop.h"

#include <allegro.h>
#include <xalleg.h> // _xwin: the library's connection and its windows

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "shell/icons.h"
#include "shell/x11/monitors.h"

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
bool resized = false;  // the root window, the whole screen, changed its size
bool reshaped = false; // the window manager moved or resized the game's window
bool full = false;     // the window is shown fullscreen, at its monitor's size
bool seenFull = false; // since then, the window manager has said so in the window's state

// The library hides the window and shows it again at every mode change. A window manager reads
// the window's state when it is shown, so what it is to be is written in between, on the
// library's own connection, where it is sure to come before the window is shown again.
enum { STATE_KEPT, STATE_FULLSCREEN, STATE_NONE } stateWhileHidden = STATE_KEPT;
void (*libraryDefaults)() = NULL; // the library's own setting of the window's name and hints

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

// Called by the library with its lock held, after it hid the window at a mode change (and at
// other moments, when nothing is asked).
void setWindowDefaults() {
    libraryDefaults();
    if (stateWhileHidden == STATE_KEPT || _xwin.wm_window == None) return;
    Display *d = _xwin.display;
    Atom state = atom(d, "_NET_WM_STATE");
    if (stateWhileHidden == STATE_FULLSCREEN) {
        long value = (long)atom(d, "_NET_WM_STATE_FULLSCREEN");
        XChangeProperty(d, _xwin.wm_window, state, XA_ATOM, 32, PropModeReplace,
                        (unsigned char *)&value, 1);
    } else {
        XDeleteProperty(d, _xwin.wm_window, state);
    }
    stateWhileHidden = STATE_KEPT;
}

// A window manager runs: the root window names the window it keeps for that, which exists.
bool windowManaged() {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *v = NULL;
    Window check = None;
    if (XGetWindowProperty(watch, DefaultRootWindow(watch), atom(watch, "_NET_SUPPORTING_WM_CHECK"),
                           0, 1, False, XA_WINDOW, &type, &format, &n, &after, &v) == Success &&
        v && n == 1)
        check = (Window) * (const long *)v;
    if (v) XFree(v);
    XWindowAttributes a;
    return check != None && XGetWindowAttributes(watch, check, &a);
}

// The window manager says it knows the hint named.
bool supported(const char *name) {
    Atom type, wanted = atom(watch, name);
    int format;
    unsigned long n = 0, after;
    unsigned char *v = NULL;
    bool found = false;
    if (XGetWindowProperty(watch, DefaultRootWindow(watch), atom(watch, "_NET_SUPPORTED"), 0, 4096,
                           False, XA_ATOM, &type, &format, &n, &after, &v) == Success &&
        v && format == 32)
        for (unsigned long i = 0; i < n && !found; i++)
            found = (Atom)((const long *)v)[i] == wanted;
    if (v) XFree(v);
    return found;
}

// A request to the window manager about the game's window, as EWMH has clients send them.
void askWindowManager(const char *message, long l0, long l1, long l2 = 0, long l3 = 0,
                      long l4 = 0) {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = managed;
    ev.xclient.message_type = atom(watch, message);
    ev.xclient.format = 32;
    long l[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; i++) ev.xclient.data.l[i] = l[i];
    XSendEvent(watch, DefaultRootWindow(watch), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// The monitor the game's window stands on now; index as monitorAt gives it.
Area windowMonitor(int *index = NULL) {
    Window root = DefaultRootWindow(watch), child;
    int x = 0, y = 0;
    XWindowAttributes a;
    if (!XGetWindowAttributes(watch, managed, &a)) a.width = a.height = 1;
    XTranslateCoordinates(watch, managed, root, 0, 0, &x, &y, &child);
    return monitorAt(watch, DefaultScreen(watch), x, y, a.width, a.height, index);
}

// The window, just shown at the monitor's size, is placed on it: where no window manager runs
// that is fullscreen already, and it takes the keyboard, as no one else gives it; a window manager
// shows fullscreen a window on the monitor it stands on, or on the one the game names where it
// knows how. Nothing is grabbed: the window manager's own keys (Alt+F4, Alt+Tab) stay its own.
void showFullscreen(const Area &m, int index) {
    XMoveWindow(watch, managed, m.x, m.y);
    if (windowManaged()) {
        const long fromApplication = 1;
        if (index >= 0 && supported("_NET_WM_FULLSCREEN_MONITORS"))
            askWindowManager("_NET_WM_FULLSCREEN_MONITORS", index, index, index, index,
                             fromApplication);
        askWindowManager("_NET_WM_STATE", 1, (long)stateFullscreen, 0, fromApplication);
    } else {
        XRaiseWindow(watch, managed);
        XSetInputFocus(watch, managed, RevertToPointerRoot, CurrentTime);
    }
    XFlush(watch);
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
    if (!libraryDefaults) {
        libraryDefaults = _xwin_window_defaultor;
        _xwin_window_defaultor = setWindowDefaults;
    }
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
            }
        }
    }
    if (gone) return DESKTOP_GONE;
    int asked = (resized ? DESKTOP_RESIZED : 0) | (reshaped ? DESKTOP_RESHAPED : 0);
    resized = reshaped = false;
    if (!stateChanged) return asked;
    stateChanged = false;
    // The state as it is now, not as each change had it: a mode change hides the window and
    // shows it again, and the window manager's word on the window it hid comes after.
    bool wmFull = wmFullscreen();
    if (!full) return asked | (wmFull ? DESKTOP_FULLSCREEN : 0);
    if (wmFull) {
        seenFull = true;
    } else if (seenFull) {
        // The window manager ended the fullscreen it showed (its own key for it, say): the game
        // goes back to its window, as after a second F11.
        seenFull = false;
        asked |= DESKTOP_WINDOWED;
    }
    return asked;
}

int desktopGone() {
    return gone;
}

int setScreenMode(int card, int w, int h) {
    if (!watch || managed == None || gone) return set_gfx_mode(card, w, h, 0, 0);
    // The library's own fullscreen stands over the window manager, without the game's name, on
    // every monitor at once, and takes the keyboard and the pointer: the desktop's keys would be
    // dead. Fullscreen is a window of the monitor's size instead, which the window manager shows.
    bool toFull = card == GFX_AUTODETECT_FULLSCREEN, wasFull = full;
    int index = -1;
    Area m = {0, 0, w, h};
    if (toFull) m = windowMonitor(&index);
    stateWhileHidden = toFull ? STATE_FULLSCREEN : wasFull ? STATE_NONE : STATE_KEPT;
    full = seenFull = false;
    int result = set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0);
    stateWhileHidden = STATE_KEPT;
    if (result != 0) return result;
    if (toFull) {
        full = true;
        showFullscreen(m, index);
    } else if (wasFull) {
        // A window manager that kept the state through the change is told plainly.
        askWindowManager("_NET_WM_STATE", 0, (long)stateFullscreen, 0, 1);
        XFlush(watch);
    }
    return 0;
}

// The size of the monitor the window stands on, as a fullscreen picture is to fill it.
int screenSize(int *w, int *h) {
    if (!watch || managed == None) return get_desktop_resolution(w, h);
    // Xlib's record of the screen's size is made when the connection opens and follows a RandR
    // change only in a client that listens for it: it is brought up to date here, where a
    // desktop without monitors to tell is one monitor of that size.
    Window root;
    int x, y;
    unsigned int rw = 0, rh = 0, border, depth;
    if (!XGetGeometry(watch, DefaultRootWindow(watch), &root, &x, &y, &rw, &rh, &border, &depth))
        return -1;
    ScreenOfDisplay(watch, DefaultScreen(watch))->width = (int)rw;
    ScreenOfDisplay(watch, DefaultScreen(watch))->height = (int)rh;
    Area m = windowMonitor();
    *w = m.w;
    *h = m.h;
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
    stateChanged = resized = reshaped = full = seenFull = false;
}

// What the desktop's settings ask for (X itself tells programs no scale), no more than the
// monitor the window stands on holds, beside the window manager's panels.
int desktopScale(int w, int h) {
    if (!watch || managed == None) return 1;
    int scale = desktopFactor(watch);
    Area m = windowMonitor(), work = workArea(watch, DefaultScreen(watch));
    int left = std::max(m.x, work.x), top = std::max(m.y, work.y);
    int right = std::min(m.x + m.w, work.x + work.w), bottom = std::min(m.y + m.h, work.y + work.h);
    if (right > left && bottom > top) m = {left, top, right - left, bottom - top};
    while (scale > 1 && (w * scale > m.w || h * scale > m.h)) scale--;
    return scale;
}
