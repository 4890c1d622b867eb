// The close button against a key: a key taken on the tick the close request is seen must not
// replace the request with another screen, on any screen that can leave.
#include "harness.h"

#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/loop.h"
#include "shell/thegame.h"

namespace {

class CloseRaceTest : public GameTest {};

// Each screen stands one key away from leaving for another.
struct Case {
    const char *screen;
    void (*goTo)();
    void (*ready)(); // after the fade-in: the state in which `leave` leaves
    int leave;
};

const Case cases[] = {
    {"title, mode page on HOMEOPATHY", goToTitlescreen,
     [] {
         fx2i = 350;
         menupage = 1;
         menusel = 0;
     },
     KEY_ENTER},
    {"homeopathy, quit window on YES", goToHomeopathy,
     [] {
         showinfo = 0;
         menuOpen = 1;
         menusel = 1;
     },
     KEY_ENTER},
    {"faith healing, quit window on YES", goToFaithHealing,
     [] {
         showinfo = 0;
         menuOpen = 1;
         menusel = 1;
     },
     KEY_ENTER},
    {"Aftermath, rows settled", goToAftermath, [] { tc = 330; }, KEY_SPACE},
};

TEST_F(CloseRaceTest, AKeyOnTheTickOfTheCloseRequestDoesNotUndoIt) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        startGame();
        c.goTo();
        ASSERT_GE(untilInputAccepted(), 0);
        ticks(1); // a mode opens its instructions on its first tick with input
        c.ready();
        ProcFn here = procGame;
        // Both come between two ticks: the key is down when the loop first sees the request.
        instaquit();
        keyDown(c.leave);
        int t = ticksUntil([this, here] { return ended || procGame != here; }, 1000);
        keyUp(c.leave);
        EXPECT_GE(t, 0);
        EXPECT_TRUE(ended) << "the game went on to another screen";
        ended = false;
    }
}

} // namespace
