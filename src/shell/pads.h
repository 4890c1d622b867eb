// Gamepads and joysticks on the desktop: the library's joystick read once a tick pass, its
// buttons and directions pressed as the game's keys through the keyboard's own path.
#pragma once

// Once, from the input layer's start: installs the library's joystick. A machine with no pad, or
// one the library cannot open, plays on without it.
void initPads();
// From readKeys() once a tick pass, after the keyboard is polled: polls the pads, sets down[k]
// for each scancode k a pad holds down now, and queues each new press as a key press (so that
// it is seen on its tick, and as any key by keypressed()). The mapping: the left stick and the
// d-pad are the arrows, button 0 (A) Space, 1 (B) Escape, the start button (9, or 7 as Linux and
// DirectInput number it on some pads) Enter. A direction or button already held when the pad
// was first read (a trigger resting at one end of its axis) counts only once let go.
void readPads(char *down);
