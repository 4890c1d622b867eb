// The window system's side of the input layer, one small file per platform: what the library's
// keyboard driver does not tell.
#pragma once

// Once, before the input layer takes key[] over: where the window system repeats a held key,
// asks it to send the repeats as presses alone, never as a release and a press.
void initKeySystem();
// At the start of every tick pass, before the keyboard is read: what the window system has sent
// so far is handed to the library's keyboard driver now, not at its next background look.
void takeKeyEvents();
// Sets down[k] to 1 for each of the library's scancodes k (1..KEY_MAX-1) that the window system
// says is held down now, 0 for the others; false, and down untouched, where it cannot tell.
bool keysDownNow(char *down);
// Has the library call left() when the window loses the keyboard's focus and came() when it gets
// it back (its display-switch callbacks; set the display-switch mode first, which forgets them).
void followKeyboardFocus(void (*left)(), void (*came)());
// Called from came(), once for each return of the focus: as keysDownNow, for the moment the focus
// came back. A key pressed again by then has its press still to come after came(), and a key let
// go by then its release; where the window system does not tell, the keys held down now.
bool keysDownAtFocus(char *down);
