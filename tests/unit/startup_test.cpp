// Start-up: each failing step shows its own message and stops; later steps never run. The sound
// is the one step that may fail: the game then plays silently and says so once.
#include "harness.h"

#include <cstdlib>

#include "assets/smoothie.h"
#include "audio/sounds.h"
#include "screens/parts.h"
#include "screens/screens.h"
#include "shell/ache.h"
#include "shell/thegame.h"
#include "textprobe.h"

namespace {

// Which call a test makes fail; a test sets it before calling initTheGame.
enum Fault {
    NONE,
    LIBRARY,
    KEYBOARD,
    GRAPHICS,
    BUFFER,
    TIMERS,
    TICK,
    SOUND,
    DECODE,
    GRAB,
};
Fault fault = NONE;
int faultyFlavour = -1; // with DECODE: the flavour that decodes to nothing; with GRAB: the font
int callsMade = 0;      // how many start-up calls ran

int step(Fault f) {
    callsMade++;
    return fault == f ? -1 : 0;
}
int fakeLibrary() {
    return step(LIBRARY);
}
int fakeKeyboard() {
    return step(KEYBOARD);
}
int fakeGraphics() {
    return step(GRAPHICS);
}
BITMAP *fakeBuffer() {
    return step(BUFFER) ? NULL : create_bitmap_ex(8, 320, 240);
}
int fakeTimers() {
    return step(TIMERS);
}
int fakeTick() {
    return step(TICK);
}
int fakeSound() {
    return step(SOUND);
}
void *fakeDecode(int flavour) {
    return fault == DECODE && flavour == faultyFlavour ? NULL : smoothie(flavour);
}
int grabs = 0; // fonts grabbed in this start-up: 0 is the small font, 1 the large
FONT *fakeGrab(BITMAP *b) {
    return fault == GRAB && grabs++ == faultyFlavour ? NULL : grab_font_from_bitmap(b);
}

class StartupTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        saved = startupCalls;
        startupCalls = {fakeLibrary, fakeKeyboard, fakeGraphics, fakeBuffer, fakeTimers,
                        fakeTick,    fakeSound,    fakeDecode,   fakeGrab,   saved.message};
        // Start-up makes these afresh; the harness's own come back afterwards.
        keep = {buffa, sfont, lfont, wshadow, obs, prg0, prg1, shade};
        buffa = NULL;
        sfont = lfont = NULL;
        wshadow = obs = prg0 = prg1 = shade = NULL;
        fault = NONE;
        callsMade = 0;
    }
    void releaseHandles() {
        for (BITMAP **b : {&buffa, &wshadow, &obs, &prg0, &prg1, &shade}) {
            if (*b) destroy_bitmap(*b);
            *b = NULL;
        }
        for (FONT **f : {&sfont, &lfont}) {
            if (*f) destroy_font(*f);
            *f = NULL;
        }
    }
    void TearDown() override {
        releaseHandles();
        buffa = keep.buffa;
        sfont = keep.sfont;
        lfont = keep.lfont;
        wshadow = keep.wshadow;
        obs = keep.obs;
        prg0 = keep.prg0;
        prg1 = keep.prg1;
        shade = keep.shade;
        startupCalls = saved;
        GameTest::TearDown();
    }
    std::vector<std::string> run(Fault f, int flavour = -1) {
        fault = f;
        faultyFlavour = flavour;
        grabs = 0;
        shownMessages.clear();
        EXPECT_EQ(initTheGame(), 0);
        return shownMessages;
    }
    StartupCalls saved;
    struct {
        BITMAP *buffa;
        FONT *sfont, *lfont;
        BITMAP *wshadow, *obs, *prg0, *prg1, *shade;
    } keep;
};

using Messages = std::vector<std::string>;

// A line of a notice anywhere up the picture, centred, in either of the shades a notice's title
// blinks between.
bool noticeShown(const char *s) {
    for (int y = 0; y < 240 - text_height(sfont); y++)
        for (int c : {1, 2})
            if (textShown(sfont, s, 160, y, c)) return true;
    return false;
}

TEST_F(StartupTest, EachFailingStepShowsItsMessageAndStops) {
    struct Case {
        Fault fault;
        const char *message;
        int callsMade; // the failing call is the last one made
    } cases[] = {
        {LIBRARY, "Could not init Allegro", 1},       {KEYBOARD, "Could not init keyboard", 2},
        {GRAPHICS, "Could not set graphics mode", 3}, {BUFFER, "Could not create double buffer", 4},
        {TIMERS, "Could not init timers", 5},         {TICK, "Could not init timer", 6},
    };
    for (const Case &c : cases) {
        callsMade = 0;
        EXPECT_EQ(run(c.fault), Messages{c.message});
        EXPECT_EQ(callsMade, c.callsMade) << c.message;
        EXPECT_EQ(sfont, nullptr) << "resources must not load after " << c.message;
        releaseHandles();
    }
}

TEST_F(StartupTest, AResourceFailureAddsASecondMessage) {
    struct Case {
        Fault fault;
        int flavour;
        const char *message;
    } cases[] = {
        {DECODE, 0, "Could not make smoothie with flavour 0"},
        {GRAB, 0, "Smoothie with flavour 0 tastes bad"},
        {DECODE, 1, "Could not make smoothie with flavour 1"},
        {GRAB, 1, "Smoothie with flavour 1 tastes bad"},
        {DECODE, 13, "Smoothie with flavour 13 tastes bad"},
        {DECODE, 14, "Smoothie with flavour 14 tastes bad"},
        {DECODE, 18, "Smoothie with flavour 18 tastes bad"},
        {DECODE, 19, "Smoothie with flavour 19 tastes bad"},
        {DECODE, 20, "Smoothie with flavour 20 tastes bad"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.fault, c.flavour), (Messages{c.message, "Could not load resources"}));
        // What was made before the failure stays in its handle for shutdown to release.
        if (c.flavour == 1 && c.fault == GRAB) {
            EXPECT_NE(sfont, nullptr);
            EXPECT_EQ(lfont, nullptr);
        }
        if (c.flavour == 19) {
            EXPECT_NE(prg0, nullptr);
            EXPECT_EQ(prg1, nullptr);
            EXPECT_EQ(shade, nullptr);
        }
        releaseHandles();
    }
}

// What main does after a start-up that failed at the given step, from the program's start state:
// shut down. Ends the process: 0 if every handle is back to NULL and the library is shut down.
[[noreturn]] void startFailShutDown(Fault f, int flavour) {
    uninitParts(); // at program start these do not exist yet
    uninitSound();
    fault = f;
    faultyFlavour = flavour;
    grabs = 0;
    int started = initTheGame();
    uninitTheGame();
    bool released = true;
    for (BITMAP *b :
         {buffa, wshadow, obs, prg0, prg1, shade, boo[0], boo[1], boo[2], boo[3], boo[4]})
        released = released && !b;
    for (SAMPLE *s : {plonk, plimplom, bewm, zappo, plink}) released = released && !s;
    released = released && !sfont && !lfont && !system_driver;
    std::_Exit(started == (f == NONE || f == SOUND) && released ? 0 : 1);
}

// Shutdown touches only what exists: it must neither crash nor leave a handle set, whichever
// step failed. Each run is a child process, since shutting down ends the library.
TEST_F(StartupTest, ShutdownAfterAStartThatFailedAtAnyStepReleasesEverything) {
    struct Case {
        Fault fault;
        int flavour;
    } cases[] = {{LIBRARY, -1}, {KEYBOARD, -1}, {GRAPHICS, -1}, {BUFFER, -1}, {TIMERS, -1},
                 {TICK, -1},    {SOUND, -1},    {DECODE, 0},    {GRAB, 0},    {DECODE, 1},
                 {GRAB, 1},     {DECODE, 13},   {DECODE, 14},   {DECODE, 18}, {DECODE, 19},
                 {DECODE, 20},  {NONE, -1}};
    for (const Case &c : cases)
        EXPECT_EXIT(startFailShutDown(c.fault, c.flavour), ::testing::ExitedWithCode(0), "")
            << "step " << c.fault << ", flavour " << c.flavour;
}

TEST_F(StartupTest, ASuccessfulStartShowsNothing) {
    uninitParts(); // start-up makes these again
    uninitSound();
    shownMessages.clear();
    EXPECT_EQ(initTheGame(), 1);
    EXPECT_TRUE(shownMessages.empty());
    for (BITMAP *b : {wshadow, obs, prg0, prg1, shade, boo[0], boo[4]}) EXPECT_NE(b, nullptr);
    EXPECT_NE(plonk, nullptr);
    EXPECT_EQ(text_height(sfont), 5);
    EXPECT_EQ(text_height(lfont), 12);
}

// No sound device: start-up goes on and says nothing in a box; the loop plays without sound and
// the notice comes once, when the first fade-in has ended, over the picture, and never again.
TEST_F(StartupTest, NoSoundDeviceStartsSilentlyAndIsToldOnce) {
    uninitParts();
    uninitSound();
    shownMessages.clear();
    fault = SOUND;
    ASSERT_EQ(initTheGame(), 1);
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_EQ(callsMade, 7);
    EXPECT_EQ(soundless, 1);
    EXPECT_NE(sfont, nullptr) << "resources load after a failed sound start";
    startGame();
    ASSERT_GE(untilInputAccepted(), 0);
    int seen = ticksUntil([] { return soundnotice > 0; }, 2);
    ASSERT_GE(seen, 0) << "no notice once the title has faded in";
    ticks(30); // at rest
    EXPECT_TRUE(noticeShown("NO SOUND DEVICE"));
    EXPECT_TRUE(noticeShown("SILENCE IS THE STRONGEST DILUTION OF ALL"));
    playSound(0);
    EXPECT_TRUE(playedSamples.empty()) << "an effect was played with no sound";
    EXPECT_EQ(playingTrack(), -1) << "the music was started with no sound";
    ASSERT_GE(ticksUntil([] { return soundnotice == 0; }, 200), 0);
    // Later fade-ins (another screen, then the title again) do not bring it back.
    nextProcGame = screens[1].proc;
    ASSERT_GE(ticksUntil([] { return procGame == screens[1].proc && acceptinput == 1; }), 0);
    nextProcGame = screens[0].proc;
    ASSERT_GE(ticksUntil([] { return procGame == screens[0].proc && acceptinput == 1; }), 0);
    ticks(2);
    EXPECT_EQ(soundnotice, 0) << "told a second time";
    EXPECT_FALSE(noticeShown("NO SOUND DEVICE"));
}

} // namespace
