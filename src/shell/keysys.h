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
