/* The library's screen on the page's canvas: an 8-bit bitmap in memory and its palette, put on
 * the canvas at the display's next refresh whenever either has changed since the last time. */
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>

#include "alweb.h"
#include "webplat.h"

static unsigned char *pixels; /* the screen's bytes, row after row */
static uint32_t *rgba;        /* the same as the canvas takes them */
static uint32_t colours[256]; /* the palette as canvas pixels (R, G, B, A in memory order) */
static int width, height;
static int changed;   /* something was drawn or the palette set since the canvas was painted */
static int fullscreen; /* the last mode set was the fullscreen one */

/* Every drawing routine of the library asks for a row's address through this before it writes
 * to a screen bitmap: the cheapest place to learn that the picture changed. */
static uintptr_t write_row(BITMAP *bmp, int row)
{
   if (!changed) {
      changed = 1;
      web_js_want_frame();
   }
   return (uintptr_t)bmp->line[row];
}

static BITMAP *open_screen(int w, int h, int v_w, int v_h, int depth, int full)
{
   if (depth != 8) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Only 8-bit screens"));
      return NULL;
   }
   if ((v_w && v_w != w) || (v_h && v_h != h) || w < 1 || h < 1) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("No virtual screens"));
      return NULL;
   }
   pixels = calloc((size_t)w, (size_t)h);
   rgba = malloc((size_t)w * h * 4);
   if (!pixels || !rgba) {
      free(pixels);
      free(rgba);
      pixels = NULL;
      rgba = NULL;
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   GFX_DRIVER *drv = full ? &_web_gfx_fullscreen : &_web_gfx_window;
   BITMAP *b = _make_bitmap(w, h, (uintptr_t)pixels, drv, 8, w);
   if (!b) {
      free(pixels);
      free(rgba);
      pixels = NULL;
      rgba = NULL;
      return NULL;
   }
   b->write_bank = write_row;
   drv->w = w;
   drv->h = h;
   drv->vid_mem = w * h;
   width = w;
   height = h;
   web_js_canvas(w, h);
   if (full != fullscreen) web_js_fullscreen(full);
   fullscreen = full;
   changed = 1;
   web_js_want_frame();
   return b;
}

static BITMAP *open_window(int w, int h, int v_w, int v_h, int depth)
{
   return open_screen(w, h, v_w, v_h, depth, 0);
}

static BITMAP *open_fullscreen(int w, int h, int v_w, int v_h, int depth)
{
   return open_screen(w, h, v_w, v_h, depth, 1);
}

static void close_screen(BITMAP *b)
{
   (void)b;
   free(pixels);
   free(rgba);
   pixels = NULL;
   rgba = NULL;
   changed = 0;
}

/* The library's palette has 6 bits a component; the canvas takes 8. */
static void set_colours(AL_CONST RGB *p, int from, int to, int vsync)
{
   (void)vsync;
   for (int i = from; i <= to; i++)
      colours[i] = 0xff000000u | (uint32_t)_rgb_scale_6[p[i].b] << 16 |
                   (uint32_t)_rgb_scale_6[p[i].g] << 8 | (uint32_t)_rgb_scale_6[p[i].r];
   if (!changed && pixels) {
      changed = 1;
      web_js_want_frame();
   }
}

/* Called by the page on the display's refresh after a change was reported. */
EMSCRIPTEN_KEEPALIVE void web_paint(void)
{
   if (!changed || !pixels) return;
   changed = 0;
   int n = width * height;
   for (int i = 0; i < n; i++) rgba[i] = colours[pixels[i]];
   web_js_blit(rgba, width, height);
}

/* The program has sent its picture: it goes on the canvas now, within the tick that drew it,
 * rather than at the display's next refresh. */
void web_show_now(void) { web_paint(); }

static void wait_retrace(void) { _web_poll(); }

#define WEB_GFX(id, name, open, windowed) \
   { \
      id, empty_string, empty_string, name, open, close_screen, NULL, wait_retrace, set_colours, \
          NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, \
          NULL, NULL, NULL, NULL, 0, 0, TRUE, 0, 0, 0, 0, windowed \
   }

GFX_DRIVER _web_gfx_window = WEB_GFX(AL_ID('W', 'E', 'B', 'W'), "Page canvas", open_window, TRUE);
GFX_DRIVER _web_gfx_fullscreen =
    WEB_GFX(AL_ID('W', 'E', 'B', 'F'), "Page canvas, fullscreen", open_fullscreen, FALSE);
