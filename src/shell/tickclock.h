// The loop's ticks: the library's 60 Hz timer, with the game's own monotonic clock standing in
// whenever the timer falls silent.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int TICKS_PER_SECOND = 60; // every duration in the game is counted in these ticks

extern std::atomic<int> timan60; // ticks arrived since the loop last looked (timer thread adds)
extern std::atomic<int> tcx;     // ticks into the current second, 0..59
extern std::atomic<int> tfps;    // passes drawn so far in the current second
extern std::atomic<int> cfps;    // passes drawn in the last complete second (frame counter)

void timan60proc(); // the 60 Hz timer callback: counts ticks and frames only
void countFrames(); // a tick's part in the frame counter: each 60th takes the second's passes

// The clock tickDue reads, in nanoseconds: monotonicNanos unless a test swaps it for its own.
extern int64_t (*clockNow)();

// Asked once at the start of every pass: 1 when the pass is a tick pass. That is when the timer
// counted a tick since the last pass, or, with the timer silent, when a tick period has passed by
// the clock. Any number of ticks missed meanwhile make that one tick, as the timer's late ticks do.
int tickDue();
// Forgets the ticks counted so far: the next comes from the timer, or a period and a half from
// now by the clock. The loop's start calls it.
void resetTicks();
