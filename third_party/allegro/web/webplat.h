/* What the web platform's drivers share among themselves (not the program's business). */
#ifndef WEBPLAT_H
#define WEBPLAT_H

#include <allegro.h>

extern GFX_DRIVER _web_gfx_window;     /* the screen mode on the page's canvas */
extern GFX_DRIVER _web_gfx_fullscreen; /* the same, with the browser's fullscreen asked for */
extern KEYBOARD_DRIVER _web_keyboard;
extern TIMER_DRIVER _web_timer;
extern DIGI_DRIVER _web_digi;

/* Once per turn of the loop, before it gives the browser its turn: the clock's ticks go to the
 * library's timers, and the sound's queue is topped up. */
void _web_poll(void);
/* Tops the sound's queue up to its length; nothing when there is no sound. */
void _web_sound_refill(void);

/* From the page's script (platform.js). */
void web_js_init(void);
void web_js_message(const char *text);
void web_js_canvas(int w, int h);
void web_js_want_frame(void);
void web_js_blit(const void *rgba, int w, int h);
void web_js_fullscreen(int on);
int web_js_audio_open(void);
int web_js_audio_queued(void);
void web_js_audio_push(const short *frames, int count);

#endif
