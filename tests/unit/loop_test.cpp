// Main loop: merged ticks, the screen switch protocol, fade timings, the frame counter and the
// loop's own achievements, driven with two screens of the test's own.
#include "harness.h"
#include "textprobe.h"

#include <functional>

#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/loop.h"
#include "shell/thegame.h"
#include "shell/tickclock.h"

namespace {

int initsA = 0, initsB = 0; // init routine calls
int logicTicks = 0;         // per-frame calls that carried a tick
int passesDrawn = 0;        // per-frame calls
int finishedSeen = 0;       // transitionfinished acted on
bool rollsA = false;        // procA's picture changes on every pass

void procA() {
    passesDrawn++;
    if (rollsA) drawseverypass = 1;
    if (timerblink) logicTicks++;
    if (transitionfinished) {
        finishedSeen++;
        transitionfinished = 0;
    }
    rectfill(buffa, 100, 100, 110, 110, 1);
}
void initA() {
    initsA++;
    setPalState(6);
    setSndState(6);
    butnaps[0] = create_bitmap_ex(8, 4, 4);
    butnaps[10] = NULL;
}
void procB() {
    procA();
}
void initB() {
    initsB++;
    setPalState(6);
    setSndState(6);
}
void goToA() {
    procInit = initA;
    nextProcGame = procA;
}
void goToB() {
    procInit = initB;
    nextProcGame = procB;
}

class LoopTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initsA = initsB = logicTicks = passesDrawn = finishedSeen = 0;
        rollsA = false;
        startGame();
        goToA(); // in place of the title screen
    }
    // Ticks until cond holds; the number of ticks it took.
    template <class C> int after(C cond) { return ticksUntil(cond, 1000); }
};

TEST_F(LoopTest, TheFirstTickSwitchesToTheRequestedScreen) {
    EXPECT_EQ(palstate, 6);
    EXPECT_EQ(procGame, nullptr);
    ticks(1);
    EXPECT_EQ(procGame, procA);
    EXPECT_EQ(prevProcGame, nullptr);
    EXPECT_EQ(initsA, 1);
    EXPECT_EQ(transi, 1);
}

TEST_F(LoopTest, FadeInTimings) {
    ticks(1); // the switch
    EXPECT_EQ(after([] { return palstate == 5; }), 1);
    EXPECT_EQ(after([] { return palstate == 0; }), 55); // 56 after the switch
    EXPECT_EQ(acceptinput, 0);
    EXPECT_EQ(after([] { return acceptinput == 1; }), 11); // 67 after the switch
    EXPECT_EQ(transi, 0);
    EXPECT_EQ(finishedSeen, 1);
    EXPECT_EQ(sndstate, 0);
}

TEST_F(LoopTest, FadeOutAndSwitchTimings) {
    untilInputAccepted();
    goToB();
    EXPECT_EQ(after([] { return palstate == 1; }), 12); // the request is seen on the first tick
    EXPECT_EQ(acceptinput, 0);
    EXPECT_EQ(after([] { return palstate == 6; }), 55); // 66 after the request's tick
    EXPECT_EQ(sndstate, 6);
    EXPECT_EQ(after([] { return transi == 0; }), 11); // 77
    EXPECT_EQ(procGame, procA);
    EXPECT_EQ(after([] { return procGame == procB; }), 1); // 78: the switch
    EXPECT_EQ(prevProcGame, procA);
    EXPECT_EQ(initsB, 1);
}

TEST_F(LoopTest, SwitchDestroysSlotsZeroToNineOnly) {
    untilInputAccepted();
    BITMAP *keepMe = create_bitmap_ex(8, 2, 2);
    butnaps[10] = keepMe;
    ASSERT_NE(butnaps[0], nullptr);
    goToB();
    after([] { return procGame == procB; });
    EXPECT_EQ(butnaps[0], nullptr);
    EXPECT_EQ(butnaps[10], keepMe);
    destroy_bitmap(keepMe);
    butnaps[10] = NULL;
}

TEST_F(LoopTest, ANoticeHoldsTheFade) {
    ticks(1);
    ticks(12);
    ASSERT_EQ(palstate, 4);
    achecounter = 30; // as if a notice had just come to rest
    ticks(25);
    EXPECT_EQ(palstate, 4);
    EXPECT_EQ(achecounter, 5);
    ticks(5 + 9); // the notice ends on the 5th; then 10 more counted ticks
    EXPECT_EQ(palstate, 4);
    ticks(1);
    EXPECT_EQ(palstate, 3);
}

TEST_F(LoopTest, LateTicksMergeIntoOnePass) {
    untilInputAccepted();
    int before = logicTicks;
    timan60 = 5; // five timer periods went by during a slow pass
    pass();
    EXPECT_EQ(logicTicks, before + 1);
    EXPECT_EQ(timan60, 0);
    pass(); // nothing arrived since
    EXPECT_EQ(logicTicks, before + 1);
    EXPECT_EQ(timerblink, 0);
}

// A screen may draw before its tick logic, so the pass after a tick pass draws too; further
// passes without a tick draw nothing, yet count for the frame counter.
TEST_F(LoopTest, ScreensAdvanceOnTicksAndPassesWithoutATickDrawOnlyOnce) {
    untilInputAccepted();
    int drawn = passesDrawn, logic = logicTicks, counted = tfps;
    for (int i = 0; i < 3; i++) pass();
    EXPECT_EQ(passesDrawn, drawn + 1);
    ticks(2);
    EXPECT_EQ(passesDrawn, drawn + 3);
    EXPECT_EQ(logicTicks, logic + 2);
    EXPECT_EQ(tfps, counted + 5);
    EXPECT_EQ(pixel(105, 105), 1);
    EXPECT_EQ(pixel(0, 0), 4);
}

TEST_F(LoopTest, AScreenThatSaysItChangesOnEveryPassIsDrawnOnEveryPass) {
    untilInputAccepted();
    rollsA = true;
    ticks(1);
    int drawn = passesDrawn;
    for (int i = 0; i < 3; i++) pass();
    EXPECT_EQ(passesDrawn, drawn + 3);
    rollsA = false; // said on its next drawn pass, after which the picture stands
    for (int i = 0; i < 3; i++) pass();
    EXPECT_EQ(passesDrawn, drawn + 4);
}

TEST_F(LoopTest, TabTogglesTheFrameCounterOncePerPress) {
    untilInputAccepted();
    // Held for two seconds, auto-repeating with drawn passes between the ticks.
    keyDown(KEY_TAB);
    for (int t = 0; t < 120; t++) {
        if (t % 3 == 0) repeatKey(KEY_TAB);
        pass();
        ticks(1);
        ASSERT_EQ(dispfps, 1) << "tick " << t;
    }
    keyUp(KEY_TAB);
    ticks(1);
    EXPECT_EQ(dispfps, 1);
    EXPECT_EQ(key[KEY_TAB], 0);
    EXPECT_GT(countColour(1, 3, 3, 40, 7), 0); // "FPS" at the top left on other screens
    tap(KEY_TAB);
    EXPECT_EQ(dispfps, 0);
}

// The counter sits at the top left with a shadow below it; in the two game modes it moves under
// their top strip, light on a dark shadow, to read on the play area.
class FrameCounterTest : public GameTest {};

TEST_F(FrameCounterTest, StandsInPlaceAndShadeOnEveryKindOfScreen) {
    struct Case {
        const char *screen;
        void (*goTo)();
        int y, shade, shadow;
    } cases[] = {
        {"a plain screen", goToA, 3, 1, 3},        {"the title screen", goToTitlescreen, 3, 1, 3},
        {"homeopathy", goToHomeopathy, 34, 4, 1},  {"faith healing", goToFaithHealing, 34, 4, 1},
        {"the Aftermath", goToAftermath, 3, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        startGame();
        c.goTo();
        ASSERT_GE(untilInputAccepted(), 0);
        dispfps = 1;
        cfps = 42;
        pass();
        expectTexts({{sfont, "FPS 42", 3, c.y, c.shade, AT_LEFT, c.shadow}});
        dispfps = 0;
    }
}

TEST_F(LoopTest, TheTimerCountsFramesPerSecond) {
    tfps = 42;
    tcx = 0;
    for (int i = 0; i < 59; i++) timan60proc();
    EXPECT_EQ(cfps, 0);
    timan60proc();
    EXPECT_EQ(cfps, 42);
    EXPECT_EQ(tfps, 0);
    EXPECT_EQ(tcx, 0);
    EXPECT_EQ(timan60, 60);
}

TEST_F(LoopTest, KeysTypedDuringAFadeAreDroppedAndRaiseNothing) {
    ticks(20);
    keyDown(KEY_SPACE);
    keyUp(KEY_SPACE);
    untilInputAccepted();
    EXPECT_FALSE(keypressed());
    ticks(1);
    pass();
    EXPECT_EQ(newachievements[2] + achievements[2], 0);
    keyDown(KEY_ENTER);
    int drawn = passesDrawn;
    pass(); // the very pass that sees the key raises "PRESSED A BUTTON", drawn or not
    EXPECT_EQ(newachievements[2], 1);
    EXPECT_EQ(passesDrawn, drawn);
}

TEST_F(LoopTest, AQuitShowsItsNoticeInFullThenFadesOutAndEnds) {
    untilInputAccepted();
    instaquit(); // the window's close button
    ticks(1);    // the request raises "QUIT THE GAME" and starts the fade
    EXPECT_EQ(newachievements[1], 1);
    ticks(1); // committed: the notice starts and holds the fade
    EXPECT_EQ(achievements[1], 1);
    EXPECT_EQ(readFile("ache.dat").size(), 30u);
    EXPECT_EQ(palstate, 0);
    int notice = after([] { return achecounter == 0; });
    EXPECT_EQ(notice, 119);
    EXPECT_EQ(palstate, 0);
    int rest = after([this] { return ended; });
    EXPECT_EQ(rest, 77);
    EXPECT_EQ(palstate, 6);
    EXPECT_EQ(sndstate, 6);
}

TEST_F(LoopTest, AQuitDuringAFadeInWaitsForItsEnd) {
    ticks(30);
    instaquit();
    int t = after([] { return acceptinput == 1; });
    EXPECT_GT(t, 0);
    EXPECT_EQ(transi, 0);
    ticks(1);
    EXPECT_EQ(transi, 2);
}

} // namespace

namespace {

// The window as a memory bitmap, so a test can see what each pass sends to it.
class WindowTest : public LoopTest {
  protected:
    void SetUp() override {
        LoopTest::SetUp();
        saved = screen;
        screen = create_bitmap_ex(8, 640, 480);
        clear_to_color(screen, 0);
    }
    void TearDown() override {
        destroy_bitmap(screen);
        screen = saved;
        LoopTest::TearDown();
    }
    // The window shows buffa doubled, pixel for pixel.
    bool windowShowsPicture() {
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (getpixel(screen, x, y) != getpixel(buffa, x / 2, y / 2)) return false;
        return true;
    }
    BITMAP *saved = NULL;
};

TEST_F(WindowTest, TheWindowAlwaysShowsTheLatestPicture) {
    for (int t = 0; t < 80; t++) {
        ticks(1);
        ASSERT_TRUE(windowShowsPicture()) << "after tick " << t;
        pass();
        ASSERT_TRUE(windowShowsPicture()) << "after a pass without a tick at " << t;
    }
    tap(KEY_TAB); // the frame counter changes the picture
    EXPECT_TRUE(windowShowsPicture());
}

// Between ticks the timer thread, the window system and a mode change can still change what the
// picture is made of: the next pass draws and sends it, and the one after stands again.
TEST_F(WindowTest, WhatChangesBetweenTicksIsDrawnOnTheNextPass) {
    BITMAP *own = screen, *other = create_bitmap_ex(8, 640, 480);
    struct Case {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"the frame counter shown", [] { dispfps = 1; }},
        {"the frame counter's count", [] { cfps = cfps + 1; }},
        {"the screen requested (the close button)", [] { instaquit(); }},
        {"the palette", [] { setPalState(3); }},
        {"the notice", [] { achecounter = 50; }},
        {"a new screen from a mode change", [other] { screen = other; }},
    };
    untilInputAccepted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ticks(1);
        pass();
        pass();
        int drawn = passesDrawn;
        c.change();
        pass();
        EXPECT_EQ(passesDrawn, drawn + 1);
        EXPECT_TRUE(windowShowsPicture());
        pass();
        EXPECT_EQ(passesDrawn, drawn + 1);
    }
    screen = own; // the fixture frees its own
    destroy_bitmap(other);
}

TEST_F(WindowTest, AnUnchangedPictureIsNotSentAgain) {
    untilInputAccepted();
    pass();
    putpixel(screen, 0, 0, 9); // a mark the next send would paint over
    pass();
    EXPECT_EQ(getpixel(screen, 0, 0), 9);
    RGB c = {1, 1, 1, 0};
    set_color(7, &c); // a palette change alone is sent
    pass();
    EXPECT_EQ(getpixel(screen, 0, 0), 4);
}

} // namespace
