// Achievements: the 30 slots, "ache.dat", the recount and the sliding notices: the achievements',
// the one that says a save could not be written and the one that says the game plays silently.
#pragma once

constexpr int ACHE_SLOTS = 30;     // slots in the file and the flag arrays
constexpr int ACHE_DESCRIBED = 24; // slots 0..23 have a description and can be earned

extern int achievements[ACHE_SLOTS];    // 1 = unlocked (saved in "ache.dat")
extern int newachievements[ACHE_SLOTS]; // 1 = raised, or committed and listed in the current notice
extern int achecounter;                 // ticks left of the notice, 0..120; 0 = no notice
extern int achemastercount;             // unlocked slots at the last recount, 0..30
extern int bonuslocked;                 // 1 until a recount first sees 10 or more unlocked slots
extern int achekept;    // 1 = "ache.dat" was there at start but could not be read: never saved
extern int savenotice;  // ticks left of the notice that a save failed, 0..120; 0 = no notice
extern int savewarned;  // 1 = that notice has come this run: it comes once a run
extern int soundnotice; // ticks left of the notice that the game plays silently, 0..120
extern int soundwarned; // 1 = that notice has come this run: it comes once a run

void resetAche();      // a run's start: every slot locked, nothing raised, no notice, nothing kept
void raiseache(int n); // raises slot n: pending if not yet unlocked; the loop commits it
void loadache();       // reads "ache.dat" (missing, short or unreadable: the rest stay), recounts
void saveache();       // writes "ache.dat" whole (see saveWhole), unless it could not be read
void checkache();      // per tick: commit, count the notice down, recount when it ends, save
void drawache();       // draws the notices into buffa
void savefailed();     // a save could not be written: the notice comes, the first time in a run
void soundfailed();    // the game has no sound: the notice comes, the first time in a run
