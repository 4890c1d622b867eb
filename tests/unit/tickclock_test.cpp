// The loop's ticks after the process was stopped: the library's timer, as it behaves after a
// stop of each length, and the game's own clock standing in while it counts nothing.
#include "harness.h"

#include <cstdint>

#include "shell/loop.h"
#include "shell/tickclock.h"

namespace {

constexpr int64_t MS = 1000000, SECOND = 1000 * MS;

int tickPasses = 0; // passes of the counting screen that carried a tick

void procCounting() {
    if (timerblink) tickPasses++;
}
void initCounting() {}

// The library's timer on Linux, which counts ticks from the time it measures between its wake-ups.
// After a stop it hands the time missed to its handler as an int of 1193181 Hz units: below 2^31
// units every tick missed comes at once (the loop merges them); past that the int wraps, and a
// negative one holds every tick back until the wrapped-away time has passed again.
class Timer {
  public:
    explicit Timer(int64_t now) : phase(now) {}
    // The ticks due by now, added to what the loop reads.
    void run(int64_t now) {
        if (now < heldUntil) return;
        int64_t due = (now - phase) * 60 / SECOND;
        if (due > counted) timan60 += (int)(due - counted);
        counted = due;
    }
    void stopped(int64_t from, int64_t gap) {
        int64_t units = gap / 1000 * 1193181 / 1000000;
        int32_t handed = (int32_t)(uint32_t)(uint64_t)units;
        if (handed >= 0) return; // the missed ticks come with the next run
        heldUntil = from + gap + (int64_t)-handed * 1000000 / 1193181 * 1000;
        phase = heldUntil; // it starts counting afresh then
        counted = 0;
    }

  private:
    int64_t phase, heldUntil = 0, counted = 0;
};

class TickClockTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        procInit = initCounting;
        nextProcGame = procCounting;
        ASSERT_GE(ticksUntil([] { return procGame == procCounting && transi == 0; }), 0);
        tickPasses = 0;
    }
    // Passes a millisecond apart for the time given, the timer running; the tick passes made.
    int runFor(Timer &timer, int64_t time) {
        int before = tickPasses;
        for (int64_t t = 0; t < time; t += MS) {
            fakeNow += MS;
            timer.run(fakeNow);
            pass();
        }
        return tickPasses - before;
    }
};

// Every stop, whatever the timer then does, makes one tick pass on the first pass after it, and
// the loop goes on at 60 a second from there.
TEST_F(TickClockTest, AfterAStopOfAnyLengthOneTickPassThenSixtyASecond) {
    const int64_t gaps[] = {16700 * 1000,  SECOND,        30 * SECOND,
                            1850 * SECOND, 3500 * SECOND, 3 * 3600 * SECOND};
    for (int64_t gap : gaps) {
        SCOPED_TRACE(testing::Message() << gap / MS << " ms stopped");
        Timer timer(fakeNow);
        EXPECT_EQ(runFor(timer, SECOND), 60) << "before the stop";
        timer.stopped(fakeNow, gap);
        fakeNow += gap;
        timer.run(fakeNow);
        int before = tickPasses;
        pass();
        EXPECT_EQ(tickPasses - before, 1) << "the first pass after the stop";
        EXPECT_EQ(runFor(timer, SECOND), 60) << "the second after it";
        EXPECT_EQ(runFor(timer, 5 * SECOND), 300) << "the five seconds after that";
    }
}

// When the timer counts again after the clock stood in for it, it keeps time alone from there:
// the tick it brings that the clock already made is not made twice, and none is lost but that.
TEST_F(TickClockTest, TheTimerCountingAgainTakesOverWithoutABurst) {
    Timer timer(fakeNow);
    timer.stopped(fakeNow, 3598 * SECOND); // back after the 2 s the wrap leaves
    fakeNow += 3598 * SECOND;
    int most = 0, total = 0;
    for (int i = 0; i < 40; i++) { // quarter seconds over the timer's return
        int n = runFor(timer, SECOND / 4);
        most = std::max(most, n);
        total += n;
    }
    EXPECT_LE(most, 16);
    EXPECT_GE(total, 10 * 60 - 1);
    EXPECT_LE(total, 10 * 60 + 1);
}

} // namespace
