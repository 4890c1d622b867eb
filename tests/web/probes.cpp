// The test stage's web build only (with probes.js): a timer of the game's own rate that counts
// the ticks the library's clock gives, for the checks that a tab hidden and shown again gets no
// burst of them.
#include "shell/tickclock.h" // TICKS_PER_SECOND

#include <allegro.h>
#include <emscripten.h>

namespace {

int ticksGiven = 0; // 60 Hz ticks the clock has given since the counter started

void countTick() {
    ticksGiven++;
}

} // namespace

// Called by probes.js at the loop's first wait, once the library's timer is installed.
extern "C" EMSCRIPTEN_KEEPALIVE void panacella_probe_start() {
    install_int_ex(countTick, BPS_TO_TIMER(TICKS_PER_SECOND));
}

extern "C" EMSCRIPTEN_KEEPALIVE int panacella_probe_ticks() {
    return ticksGiven;
}
