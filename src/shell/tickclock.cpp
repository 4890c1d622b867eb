// The loop's ticks: the library's 60 Hz timer, with the game's own monotonic clock standing in
// whenever the timer falls silent.
//
// The library's timer on Linux falls silent after the process has been stopped for about half an
// hour (a job stopped in its shell, a debugger, a paused virtual machine): it passes the time it
// missed to its tick handler as an int of its own timer units, which overflows past 1800 s, and
// the timer then waits out the rest of an hour before it counts again. Everything the loop does
// on ticks, Escape and the close button included, would wait with it. So the clock keeps a
// schedule of its own, a period behind the timer's last tick, and makes the tick itself when the
// timer has not. The timer stays the one that keeps time while it counts: the clock waits half a
// period longer before it steps in, and the timer's tick that comes late after the clock stood in
// for it is the same tick, not another.
#include "shell/tickclock.h"

#include "shell/hostos.h"

std::atomic<int> timan60{0};
std::atomic<int> tcx{0};
std::atomic<int> tfps{0};
std::atomic<int> cfps{0};

int64_t (*clockNow)() = monotonicNanos;

namespace {

constexpr int64_t SECOND_NS = 1000000000;
constexpr int64_t PERIOD_NS = SECOND_NS / TICKS_PER_SECOND; // rounded down; the schedule is exact
constexpr int64_t GRACE_NS = PERIOD_NS / 2; // the timer's lateness the clock lets pass
constexpr int64_t NEVER = INT64_MIN / 2;

// The clock's schedule: its tick n falls at origin + n seconds / TICKS_PER_SECOND, exactly, so
// that it keeps 60 a second however the period rounds.
int64_t origin = 0;
int64_t nextTick = 1;
int64_t stoodInAt = NEVER; // when the clock last made a tick the timer had not

int64_t dueAt(int64_t n) {
    return origin + n * SECOND_NS / TICKS_PER_SECOND;
}

} // namespace

void resetTicks() {
    timan60 = 0;
    origin = clockNow() + GRACE_NS;
    nextTick = 1;
    stoodInAt = NEVER;
}

int tickDue() {
    int64_t now = clockNow();
    if (timan60.exchange(0) != 0) {
        bool stoodIn = now - stoodInAt < PERIOD_NS;
        stoodInAt = NEVER;
        origin = now + GRACE_NS;
        nextTick = 1;
        return !stoodIn;
    }
    if (now < dueAt(nextTick)) return 0;
    nextTick++;
    if (now >= dueAt(nextTick)) { // a period or more went by unseen: it makes this one tick
        origin = now;
        nextTick = 1;
    } else if (nextTick > TICKS_PER_SECOND) { // whole seconds into the origin keep n small
        origin += SECOND_NS;
        nextTick -= TICKS_PER_SECOND;
    }
    stoodInAt = now;
    countFrames(); // the timer would have counted this tick for the frame counter
    return 1;
}

void timan60proc() {
    timan60++;
    countFrames();
}

void countFrames() {
    if (++tcx > 59) {
        tcx -= 60;
        cfps = tfps.load();
        tfps = 0;
    }
}
