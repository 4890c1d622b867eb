// The game's screens in one table: what the main loop knows of each.
#include "screens/screens.h"

#include <cstddef>

#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/titlescr.h"

namespace {

// In the game modes: under their top strip, light over a dark shadow to read on the play area.
constexpr CounterPlace BELOW_STRIP = {34, 4, 1};

} // namespace

const ScreenEntry screens[] = {
    {initTitlescreen, procTitlescreen, arrivedTitlescreen, COUNTER_TOP_LEFT, NULL,
     resetTitlescreen},
    {initHomeopathy, procHomeopathy, arrivedHomeopathy, BELOW_STRIP, NULL, NULL},
    // A chain held ends as its release would, and the record it makes is saved.
    {initFaithHealing, procFaithHealing, arrivedFaithHealing, BELOW_STRIP, endChain,
     resetFaithHealing},
    {initAftermath, procAftermath, arrivedAftermath, COUNTER_TOP_LEFT, NULL, NULL},
};
const int SCREENS = sizeof screens / sizeof screens[0];
