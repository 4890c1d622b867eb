// The operating system beside the library on POSIX systems: the monotonic clock, the signals
// that ask the program to end, and error output held back around a noisy call.
#include "shell/hostos.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t endAsked = 0;

// All a signal handler may safely do: the loop, not the handler, ends the game.
void onEndSignal(int) {
    endAsked = 1;
}

// What call printed into held, copied out to the real error output.
void showHeld(std::FILE *held) {
    std::rewind(held);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, held)) > 0)
        if (write(STDERR_FILENO, buf, n) < 0) break;
}

} // namespace

int64_t monotonicNanos() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// The library sets its own handlers for SIGTERM and SIGINT when it starts: they shut it down
// inside the signal, which aborts the program when the signal comes while the window system is
// locked, and then end the program by the signal, saves lost. These replace them. A hang-up is
// what a terminal's closing or a desktop's logout sends first.
void initEndRequests() {
    struct sigaction sa = {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &sa, NULL);
}

int endRequested() {
    return endAsked != 0;
}

// The output goes to a temporary file, not a pipe: a call that prints more than a pipe holds
// would wait for ever for a reader.
int quietUnlessFailed(int (*call)()) {
    std::fflush(stderr);
    std::FILE *held = std::tmpfile();
    int saved = held ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(held), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (held) std::fclose(held);
        return call(); // nowhere to hold it: shown as it comes
    }
    int result = call();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    if (result != 0) showHeld(held);
    std::fclose(held);
    return result;
}
