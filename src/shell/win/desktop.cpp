// The game's window among Windows' other programs. Windows knows the window by the program
// itself: its icon and name come from the program's resources and the window title the library
// sets, and there is no window manager to make the window fullscreen or take it away behind the
// game's back; a window closed by the system comes as the close button does, so nothing is ever
// to be saved at once. The program draws
// its own pixels at every screen scale (its manifest says so), so it picks its window's size.
#include "shell/desktop.h"

#include <allegro.h>
#include <winalleg.h>

#include <cstring>
#include <mmsystem.h>

namespace {

// The library's timer thread waits for each tick, and the loop rests 1 ms between passes, both
// through the system's sleeps, which end on the system's clock interrupt: 15.6 ms apart unless
// a program asks for finer. At that grain two ticks would come at once, merged into one tick pass
// (the game would run at half speed), and a pass would last a tick. The finer clock is asked for
// while the game runs, and given back when it ends.
constexpr UINT CLOCK_MS = 1;
bool clockAsked = false;

constexpr int PLAIN_DPI = 96; // dots per inch at a scale of 100%

// The scale of the screen the window stands on, in dots per inch. Windows 10 tells each
// monitor's own; earlier ones have one scale for the whole desktop.
int screenDpi(HWND w) {
    typedef UINT(WINAPI * DpiForWindow)(HWND);
    FARPROC f = GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow");
    if (f && w) {
        DpiForWindow dpiForWindow;
        static_assert(sizeof dpiForWindow == sizeof f, "a routine's address");
        std::memcpy(&dpiForWindow, &f, sizeof f);
        if (UINT dpi = dpiForWindow(w)) return (int)dpi;
    }
    HDC dc = GetDC(NULL);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(NULL, dc);
    return dpi > 0 ? dpi : PLAIN_DPI;
}

} // namespace

void initDesktop(void (*)()) {
    if (!clockAsked) clockAsked = timeBeginPeriod(CLOCK_MS) == TIMERR_NOERROR;
}

int desktopStep() {
    return 0;
}

int desktopGone() {
    return 0;
}

void uninitDesktop() {
    if (clockAsked) timeEndPeriod(CLOCK_MS);
    clockAsked = false;
}

int desktopScale(int w, int h) {
    HWND wnd = win_get_window();
    int scale = (screenDpi(wnd) + PLAIN_DPI / 2) / PLAIN_DPI; // 150% and up: the nearest multiple
    // No larger than the monitor's work area holds, the window's frame and title included.
    MONITORINFO mi;
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoA(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        const LONG style = wnd ? GetWindowLongA(wnd, GWL_STYLE) : WS_OVERLAPPEDWINDOW;
        for (; scale > 1; scale--) {
            RECT r = {0, 0, w * scale, h * scale};
            AdjustWindowRect(&r, (DWORD)style, FALSE);
            if (r.right - r.left <= mi.rcWork.right - mi.rcWork.left &&
                r.bottom - r.top <= mi.rcWork.bottom - mi.rcWork.top)
                break;
        }
    }
    return scale < 1 ? 1 : scale;
}

// The library's own modes serve as they are.
int setScreenMode(int card, int w, int h) {
    return set_gfx_mode(card, w, h, 0, 0);
}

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
