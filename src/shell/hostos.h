// What the game asks of the operating system beside the library: a clock that never jumps back,
// the requests to end that come from outside the window, and a quiet terminal.
#pragma once

#include <cstdint>

// Nanoseconds since some fixed moment before the program started; never goes back, and keeps
// counting while the process is stopped (a debugger, a job stopped in its shell, a paused
// virtual machine). The tick clock reads it through clockNow, which a test swaps.
int64_t monotonicNanos();

// From now on the requests to end the program that come from outside its window (the desktop's
// logout, a terminal's Ctrl+C or hang-up, `kill`) only mark that one came: endRequested() tells
// the loop, which ends the game as the window's close button does. Call after the library is
// installed, whose own handlers would shut it down inside the signal. Safe to call again.
void initEndRequests();
int endRequested(); // 1 once such a request came since initEndRequests; 0 before

// Runs call with what the process prints to its error output held back: shown afterwards when
// call returns non-zero (a failure the player is about to be told of, which it may explain),
// dropped when it succeeds. Sound libraries list every device they tried and could not open,
// even when the game goes on silently as it should.
int quietUnlessFailed(int (*call)());
