// The operating system beside the library on Windows: the performance counter as the monotonic
// clock, and Ctrl+C or a console's closing as requests to end. A Windows program of the game has
// no terminal to keep quiet.
#include "shell/hostos.h"

#include <csignal>
#include <initializer_list>
#include <windows.h>

namespace {

volatile std::sig_atomic_t endAsked = 0;

void onEndSignal(int) {
    endAsked = 1;
}

} // namespace

// The counter's frequency is fixed at boot; the product is split so that it cannot overflow.
int64_t monotonicNanos() {
    static LARGE_INTEGER freq = {};
    if (freq.QuadPart == 0) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    int64_t secs = now.QuadPart / freq.QuadPart, rest = now.QuadPart % freq.QuadPart;
    return secs * 1000000000 + rest * 1000000000 / freq.QuadPart;
}

// The runtime calls these on a thread of its own and puts the default back after each: a second
// Ctrl+C ends the program at once, as a player pressing it twice means.
void initEndRequests() {
    for (int s : {SIGTERM, SIGINT, SIGBREAK}) std::signal(s, onEndSignal);
}

int endRequested() {
    return endAsked != 0;
}

int quietUnlessFailed(int (*call)()) {
    return call();
}
