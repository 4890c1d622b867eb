// HOMEOPATHY: succuss the vial with space through the potency goals 10 to 999 C.
#pragma once

extern int curLevel;          // current potency in C, 1..999
extern int curGoal;           // potency to reach: 10, 20, 50, 100, 200, 500 or 999
extern int succussions;       // counted succussions at this level, 0..10
extern long score;            // points
extern int succusstimer;      // ticks of shaking left, 120..0
extern int xdev, ydev;        // vial jitter in pixels while shaking, -5..6
extern int startingtimer;     // countdown ticks left, 90..0
extern int levelending;       // 1 while the level-end animation runs
extern int levelendingcnt;    // level-end animation ticks, 0..120
extern int dilutionending;    // 1 while the completion show runs
extern int dilutionendingcnt; // completion show ticks, 0..120
extern int showcongrats;      // 1 while the congratulations window is shown
extern int released;          // 1 once no succuss key has been seen down since the last press
extern int seccounter;        // ticks of play not yet turned into a second, 0..59

void goToHomeopathy();
void initHomeopathy();
void procHomeopathy();
void arrivedHomeopathy(); // the fade-in over: silent until the first countdown ends
