/* What the web platform offers the program beyond the library's own calls: installed beside
 * allegro.h by the web build. */
#ifndef ALWEB_H
#define ALWEB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sets down[k] to 1 for each of the library's scancodes k (1..KEY_MAX-1) the browser reports
 * held down now (as far as this page has seen), 0 for the others. */
void web_keys_held(char *down);
/* The program has drawn a new picture into the screen: it is put on the canvas now, not at the
 * display's next refresh. */
void web_show_now(void);

#ifdef __cplusplus
}
#endif

#endif
