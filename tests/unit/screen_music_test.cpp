// Each screen's music: silent while it fades in, its own module from the tick the fade-in ends.
#include "harness.h"

#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/titlescr.h"
#include "shell/common.h"
#include "shell/loop.h"

namespace {

using ScreenMusic = GameTest;

TEST_F(ScreenMusic, EachScreenStartsItsModuleWhenItsFadeInEnds) {
    struct Case {
        void (*goTo)();
        int flavour;
    } cases[] = {{goToTitlescreen, 11}, {goToFaithHealing, 17}, {goToAftermath, 21}};
    for (const Case &c : cases) {
        startGame();
        c.goTo();
        ASSERT_GE(ticksUntil([] { return transi == 1 && palstate == 0; }), 0);
        EXPECT_EQ(playingTrack(), -1) << c.flavour;
        ASSERT_GE(untilInputAccepted(), 0);
        EXPECT_EQ(playingTrack(), c.flavour) << "on the pass the fade-in ends";
        // Once an arrival: a track stopped after it is not started again by a later pass.
        stopTrack();
        ticks(3);
        EXPECT_EQ(playingTrack(), -1) << c.flavour;
        startTrack();
        // A switch away fades the music out with the picture and stops it.
        (c.goTo == goToAftermath ? goToTitlescreen : goToAftermath)();
        ASSERT_GE(ticksUntil([] { return palstate == 6; }), 0);
        EXPECT_EQ(playingTrack(), -1) << c.flavour;
        for (int i = 0; i < 10; i++) {
            if (butnaps[i]) destroy_bitmap(butnaps[i]);
            butnaps[i] = NULL;
        }
    }
}

} // namespace
