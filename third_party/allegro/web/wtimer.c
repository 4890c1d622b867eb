/* The library's timer on the page's clock: the timers' callbacks run in the program's own
 * waits, where the elapsed time is counted out, and a wait hands the browser its turn until
 * the next callback is due. */
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten.h>

#include "webplat.h"

/* The most time one turn of the loop counts. A tab hidden and shown again, or a browser that
 * stalled, has its late ticks merged into a few instead of a burst of hundreds. */
#define LATEST_MS 250.0

static double last_ms;    /* when the elapsed time was last counted */
static double pending;    /* time counted but not yet given to the timers, in TIMERS_PER_SECOND */
static double next_due;   /* when the next timer callback is due, ms on the page's clock */
static int running;       /* the driver is installed */
static int after_tick;    /* the last wait ended with a timer callback run */

void _web_poll(void)
{
   double now = emscripten_get_now();
   if (running) {
      double ms = now - last_ms;
      if (ms < 0) ms = 0;
      if (ms > LATEST_MS) ms = LATEST_MS;
      last_ms = now;
      pending += ms * (TIMERS_PER_SECOND / 1000.0);
      int whole = (int)pending;
      pending -= whole;
      long delay = _handle_timer_tick(whole);
      next_due = now + (delay - pending) * (1000.0 / TIMERS_PER_SECOND);
   }
   _web_sound_refill();
}

/* Waits at least ms, and until the next timer callback: between two ticks nothing moves the
 * game on, so a shorter wait would only spend the processor. The one exception is the wait
 * right after a callback ran: the game's screens draw before they act on a tick, so what the
 * tick did is drawn on the pass after it, which comes at once (the picture goes on the canvas
 * as soon as it is drawn); waiting for the next tick there would show every key a tick late.
 * rest(0) gives the browser the shortest turn it has. */
static void timer_rest(unsigned int ms, void (*callback)(void))
{
   if (after_tick && ms > 0) {
      after_tick = 0;
      _web_poll();
      if (callback) callback();
      return;
   }
   double until = emscripten_get_now() + ms;
   if (running && ms > 0 && next_due > until) until = next_due;
   for (;;) {
      double left = until - emscripten_get_now();
      emscripten_sleep(left > 0 ? (unsigned int)(left + 0.999) : 0);
      double due = next_due;
      _web_poll();
      after_tick = running && due <= emscripten_get_now();
      if (callback) callback();
      if (emscripten_get_now() >= until) break;
   }
}

static int timer_init(void)
{
   last_ms = emscripten_get_now();
   pending = 0;
   next_due = 0;
   running = 1;
   return 0;
}

static void timer_exit(void) { running = 0; }

TIMER_DRIVER _web_timer = {
   AL_ID('W', 'E', 'B', 'T'),
   empty_string,
   empty_string,
   "Page clock",
   timer_init,
   timer_exit,
   NULL, NULL, NULL, NULL, /* timers run from _handle_timer_tick's own queue */
   NULL, NULL,             /* no retrace to simulate */
   timer_rest,
};
