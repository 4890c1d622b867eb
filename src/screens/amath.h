// AFTERMATH: the closing statistics screen, whose rolling counters always settle on zero.
#pragma once

extern int tc; // ticks since the screen was set up, 0..330

void goToAftermath();
void initAftermath();
void procAftermath();
void arrivedAftermath(); // the fade-in over: the aftermath music starts
