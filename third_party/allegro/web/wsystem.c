/* The library's system driver for a browser page: one thread, no mutexes, and the program's
 * waits handed to the browser (through ASYNCIFY) so that the page lives while the game loops. */
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include "alweb.h"
#include "webplat.h"

/* The page's "desktop" is the canvas at the game's own mode: a fullscreen asked at the
 * desktop's resolution gets the window's picture, scaled by the page. */
#define DESKTOP_W 640
#define DESKTOP_H 480

static int mutex_token; /* a handle to give out: there is nothing to lock */

static void *sys_create_mutex(void) { return &mutex_token; }
static void sys_mutex_nop(void *handle) { (void)handle; }

static int sys_init(void)
{
   web_js_init();
   return 0;
}

static void sys_exit(void) {}

static void sys_message(AL_CONST char *msg) { web_js_message(msg); }

static int sys_desktop_color_depth(void) { return 32; }

static int sys_get_desktop_resolution(int *width, int *height)
{
   *width = DESKTOP_W;
   *height = DESKTOP_H;
   return 0;
}

/* The page keeps running behind other tabs and windows (at the browser's background pace):
 * only the modes that let it do so are taken. */
static int sys_set_display_switch_mode(int mode)
{
   return mode == SWITCH_BACKGROUND || mode == SWITCH_BACKAMNESIA ? 0 : -1;
}

static void sys_yield_timeslice(void) { _web_timer.rest(0, NULL); }

static _DRIVER_INFO gfx_list[] = {
   {AL_ID('W', 'E', 'B', 'W'), &_web_gfx_window, TRUE},
   {AL_ID('W', 'E', 'B', 'F'), &_web_gfx_fullscreen, TRUE},
   {0, NULL, 0}};
static _DRIVER_INFO keyboard_list[] = {{AL_ID('W', 'E', 'B', 'K'), &_web_keyboard, TRUE},
                                       {0, NULL, 0}};
static _DRIVER_INFO timer_list[] = {{AL_ID('W', 'E', 'B', 'T'), &_web_timer, TRUE}, {0, NULL, 0}};
static _DRIVER_INFO digi_list[] = {{AL_ID('W', 'E', 'B', 'D'), &_web_digi, TRUE}, {0, NULL, 0}};
static _DRIVER_INFO no_drivers[] = {{0, NULL, 0}};

static _DRIVER_INFO *sys_gfx_drivers(void) { return gfx_list; }
static _DRIVER_INFO *sys_keyboard_drivers(void) { return keyboard_list; }
static _DRIVER_INFO *sys_timer_drivers(void) { return timer_list; }
static _DRIVER_INFO *sys_digi_drivers(void) { return digi_list; }
static _DRIVER_INFO *sys_no_drivers(void) { return no_drivers; }

SYSTEM_DRIVER system_web = {
   AL_ID('W', 'E', 'B', ' '),
   empty_string,
   empty_string,
   "Web page",
   sys_init,
   sys_exit,
   NULL, /* get_executable_name */
   NULL, /* find_resource */
   NULL, /* set_window_title: the page has its own */
   NULL, /* set_close_button_callback: a tab closes without asking the program */
   sys_message,
   NULL, /* assert */
   NULL, /* save_console_state */
   NULL, /* restore_console_state */
   NULL, /* create_bitmap */
   NULL, /* created_bitmap */
   NULL, /* create_sub_bitmap */
   NULL, /* created_sub_bitmap */
   NULL, /* destroy_bitmap */
   NULL, /* read_hardware_palette */
   NULL, /* set_palette_range */
   NULL, /* get_vtable */
   sys_set_display_switch_mode,
   NULL, /* display_switch_lock */
   sys_desktop_color_depth,
   sys_get_desktop_resolution,
   NULL, /* get_gfx_safe_mode */
   sys_yield_timeslice,
   sys_create_mutex,
   sys_mutex_nop,
   sys_mutex_nop,
   sys_mutex_nop,
   sys_gfx_drivers,
   sys_digi_drivers,
   sys_no_drivers, /* midi */
   sys_keyboard_drivers,
   sys_no_drivers, /* mouse */
   sys_no_drivers, /* joystick */
   sys_timer_drivers,
};
