// FAITH HEALING: hold space while a clock counts the chain; the longest chain is saved in
// "max.dat".
#pragma once

extern int curYears, curDays; // chain clock years 0..999 and days 0..364 (hours.. in modes.h)
extern int maxYears, maxDays, maxHours, maxMinutes, maxSeconds; // the record, same ranges
extern int seccn;       // held ticks towards the next clock second, 0..59
extern int zoomer;      // ticks left of the close-up, 0..300
extern int newMaxChain; // ticks left of the "MAX CHAIN" flash, 0..60
extern int maxkept; // 1 = "max.dat" was there at the last reading but unreadable or out of range:
                    // never saved

void resetFaithHealing(); // a run's start: no record read, none kept from saving
void goToFaithHealing();
void initFaithHealing();
void procFaithHealing();
void arrivedFaithHealing(); // the fade-in over: the clock music starts
void newResult();           // ends a chain: a longer one becomes the record and is saved
void endChain(); // a chain held ends as its release would (seconds counted so far dropped)
void loadmax();  // reads "max.dat" into the record (missing, short or unreadable: the rest stay;
                 // a field out of range: none is set)
void savemax();  // writes the record to "max.dat" whole (see saveWhole), unless unreadable
