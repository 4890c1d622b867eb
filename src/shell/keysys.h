// The window system's side of the input layer, one small file per platform: what the library's
// keyboard driver does not tell.
#pragma once

// Once, before the input layer takes key[] over: where the window system repeats a held key,
// asks it to send the repeats as presses alone, never as a release and a press.
void initKeySystem();
// Sets down[k] to 1 for each of the library's scancodes k (1..KEY_MAX-1) that the window system
// says is held down now, 0 for the others; false, and down untouched, where it cannot tell.
bool keysDownNow(char *down);
