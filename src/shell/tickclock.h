// The loop's ticks: the library's 60 Hz timer, with the game's own monotonic clock standing in
// whenever the timer falls silent.
#pragma once

#include <cstdint>

// The clock tickDue reads, in nanoseconds: monotonicNanos unless a test swaps it for its own.
extern int64_t (*clockNow)();

// Asked once at the start of every pass: 1 when the pass is a tick pass. That is when the timer
// counted a tick since the last pass, or, with the timer silent, when a tick period has passed by
// the clock. Any number of ticks missed meanwhile make that one tick, as the timer's late ticks do.
int tickDue();
// Forgets the ticks counted so far: the next comes from the timer, or a period and a half from
// now by the clock. The loop's start calls it.
void resetTicks();
