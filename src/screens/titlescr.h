// Title screen: the title sequence with its pulse, the menu pages, bonus options and trivia.
#pragma once

extern int fx2i;        // title-sequence clock in ticks, 0..350; 350 = the menu is showing
extern int fx1i;        // pulse centre x in pixels; set to 270 by a music event, -5 a tick
extern int menupage;    // 0 main, 1 mode, 2 bonus, 3 trivia
extern int interrupted; // 1 once a title sequence has been skipped in this run
extern int maxtrivia;   // index of the last trivia page (11)
extern int curtrivia;   // trivia page shown, 0..maxtrivia
extern int fastheal;    // option: faith healing adds 99999 s a held tick; 0 or 1, never saved
extern int fastsuccuss; // option: one succussion completes a goal; 0 or 1, never saved

void resetTitlescreen(); // a run's start: options off, no sequence skipped, the first trivia page
void goToTitlescreen();
void initTitlescreen();
void procTitlescreen();
void arrivedTitlescreen(); // the fade-in over: LAUNCHED THE GAME, the title music from its start
int alglehliaegil(); // the pulse trigger, the title music's event handler: fx1i = 270; returns 270
