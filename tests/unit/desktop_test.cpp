// The game as one program among a desktop's others: F11 is the display's key and no game key, a
// chain still held when the game is asked to end is kept, two copies save into one folder, and
// the window system fails at any moment.
#include "harness.h"

#include <allegro/internal/aintern.h> // _handle_key_release: the library's own focus-out

#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screens/fth.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/desktop.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/thegame.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes acheBytes(std::initializer_list<int> slots) {
    Bytes b(ACHE_SLOTS, 0);
    for (int s : slots) b[s] = 255;
    return b;
}

Bytes seconds(int s) {
    return {(unsigned char)s, 0, 0, 0, 0, 0, 0};
}

bool raised(int n) {
    return achievements[n] || newachievements[n];
}

// A stand-in for the library's mode changes, each granted with a memory screen of the size asked
// for and counted. As the library does when the focus leaves the old window, it lets go of every
// key whose key[] entry is set, and of no other: a key the screens have used stays down in the
// driver. What happens during a switch can be added.
int modeChanges = 0;
void (*duringSwitch)() = NULL;

int grantMode(int, int w, int h) {
    if (screen) destroy_bitmap(screen);
    for (int k = 0; k < KEY_MAX; k++)
        if (key[k]) _handle_key_release(k);
    if (duringSwitch) duringSwitch();
    modeChanges++;
    screen = create_bitmap_ex(8, w, h);
    clear_to_color(screen, 0);
    return 0;
}

int desktopSize(int *w, int *h) {
    *w = 1280;
    *h = 1024;
    return 0;
}

class DesktopTest : public GameTest {
  public:
    // For the table of moments below, which drives the fixture from outside.
    using GameTest::keyDown;
    using GameTest::tap;
    using GameTest::ticks;
    using GameTest::untilInputAccepted;
    void SetUp() override {
        GameTest::SetUp();
        saved = displayCalls;
        // No window manager here: nothing reshapes the window.
        displayCalls = {grantMode, desktopSize, NULL};
        savedScreen = screen;
        screen = create_bitmap_ex(8, 640, 480);
        fullscreen = 0;
        uninitDisplay();
        modeChanges = 0;
        duringSwitch = NULL;
        self = this;
        initDesktop(saveEarned); // no window system here: only its error handlers
    }
    using GameTest::keyUpElsewhere;
    static DesktopTest *self; // the test running, for what happens during a switch
    // The title menu on a page and a row.
    static void openPageOn(int page, int row) {
        menupage = page;
        menusel = row;
    }
    // In faith healing past its instructions.
    void enterFaithHealing() {
        goToFaithHealing();
        ASSERT_GE(ticksUntil([] { return procGame == procFaithHealing && acceptinput; }), 0);
        ticks(1);
        tap(KEY_ENTER);
        ASSERT_EQ(showinfo, 0);
    }

  protected:
    void TearDown() override {
        uninitDesktop();
        if (screen) destroy_bitmap(screen);
        screen = savedScreen;
        displayCalls = saved;
        fullscreen = 0;
        uninitDisplay();
        GameTest::TearDown();
    }
    DisplayCalls saved;
    BITMAP *savedScreen = NULL;
};
DesktopTest *DesktopTest::self = NULL;

// F11 switches on the title sequence and on the menu alike, and the game takes it for no key of
// its own: the sequence runs on, uninterrupted, and no button was pressed. Tab is a key as any.
TEST_F(DesktopTest, F11NeitherSkipsTheTitleSequenceNorCountsAsAButton) {
    startGame();
    ASSERT_GE(untilInputAccepted(), 0);
    ticks(10);
    ASSERT_LT(fx2i, 350);
    tap(KEY_F11);
    ticks(5);
    EXPECT_EQ(fullscreen, 1);
    tap(KEY_F11);
    ticks(5);
    EXPECT_EQ(fullscreen, 0);
    EXPECT_LT(fx2i, 350) << "F11 skipped the title sequence";
    EXPECT_EQ(interrupted, 0);
    ASSERT_GE(ticksUntil([] { return fx2i == 350; }), 0);
    ticks(1);
    EXPECT_TRUE(raised(4)) << "DID NOT INTERRUPT THE TITLE SEQUENCE";
    tap(KEY_F11);
    ticks(5);
    EXPECT_EQ(fullscreen, 1);
    EXPECT_FALSE(raised(2)) << "F11 earned PRESSED A BUTTON";
    EXPECT_EQ(modeChanges, 3);

    startGame();
    interrupted = 0;
    ASSERT_GE(untilInputAccepted(), 0);
    ticks(10);
    tap(KEY_TAB);
    ticks(2);
    EXPECT_EQ(fx2i, 350) << "Tab skips the sequence as any key does";
    EXPECT_TRUE(raised(2));
}

// The close button while space is held: the chain is the player's, and it is saved as a release
// would save it, before the fade-out has darkened anything.
TEST_F(DesktopTest, AQuitRequestMidChainEndsTheChainAsAReleaseWould) {
    writeFile("max.dat", seconds(1));
    startGame();
    enterFaithHealing();
    keyDown(KEY_SPACE);
    ticks(150); // two and a half seconds
    ASSERT_EQ(curSeconds, 2);
    instaquit();
    ticks(1);
    EXPECT_EQ(readFile("max.dat"), seconds(2));
    EXPECT_EQ(palstate, 0);
    EXPECT_GE(ticksUntil([this] { return ended; }, 1000), 0);
    keyUp(KEY_SPACE);
    EXPECT_EQ(readFile("max.dat"), seconds(2));
    EXPECT_TRUE(achievements[1]) << "QUIT THE GAME";

    // A chain shorter than the record ends as quietly as its release would.
    startGame();
    enterFaithHealing();
    replay("+SPACE 70");
    instaquit();
    EXPECT_GE(ticksUntil([this] { return ended; }, 1000), 0);
    keyUp(KEY_SPACE);
    EXPECT_EQ(readFile("max.dat"), seconds(2));
}

// Down held on the menu moves the cursor once; the focus leaves, Down is let go in another window,
// the focus comes back: the next press of Down moves the cursor again, even one made so soon
// that the key is down again before the game is told of the focus.
TEST_F(DesktopTest, AKeyUsedAndLetGoInAnotherWindowActsOnItsNextPress) {
    startGame();
    ASSERT_GE(untilInputAccepted(), 0);
    ASSERT_GE(ticksUntil([] { return fx2i == 350; }), 0);
    for (int k : {KEY_DOWN, KEY_ENTER})
        for (bool soon : {false, true}) {
            const char *name = k == KEY_DOWN ? "DOWN" : "ENTER";
            SCOPED_TRACE(std::string(name) + (soon ? ", pressed before the focus is told" : ""));
            openPageOn(0, 0);
            keyDown(k);
            ticks(3);
            ASSERT_EQ(k == KEY_DOWN ? menusel : menupage, 1);
            focusOut();
            keyUpElsewhere(k);
            ticks(3);
            if (soon) {
                focusIn(std::string("+") + name);
                ticks(1);
                keyUp(k);
            } else {
                focusIn();
                ticks(3);
                tap(k);
            }
            ticks(1);
            EXPECT_EQ(k == KEY_DOWN ? menusel : menupage, k == KEY_DOWN ? 2 : 0)
                << "the press after the focus came back was lost";
        }
    // A key held down while the focus leaves and comes back acts again only on a new press: the
    // display's repeats of it that come with the focus are no press.
    openPageOn(0, 0);
    keyDown(KEY_DOWN);
    ticks(2);
    focusOut();
    ticks(2);
    focusIn();
    ticks(2);
    repeatKey(KEY_DOWN);
    ticks(2);
    EXPECT_EQ(menusel, 1) << "a held key's repeat counted as a press once the focus was back";
    keyUp(KEY_DOWN);
    ticks(1);
    tap(KEY_DOWN);
    ticks(1);
    EXPECT_EQ(menusel, 2) << "the press after the hold was lost";
    // Held through, its repeat and its release come before the game is told of the focus: the
    // key is up by then, yet the repeat is still no press.
    openPageOn(0, 0);
    keyDown(KEY_DOWN);
    ticks(2);
    focusOut();
    ticks(2);
    focusIn("*DOWN -DOWN");
    ticks(2);
    EXPECT_EQ(menusel, 1) << "a held key's repeat counted as a press, the key let go by the focus";
}

// F11's own switch takes the focus from the window for a moment, and F11 let go meanwhile has its
// release sent to no window of the game's. Let go during the switch, or after it before the focus
// comes back, F11 acts on its next press, every time.
TEST_F(DesktopTest, F11LetGoWhileTheWindowHasNoFocusActsOnItsNextPress) {
    startGame();
    ASSERT_GE(untilInputAccepted(), 0);
    for (bool duringItsSwitch : {true, false}) {
        SCOPED_TRACE(duringItsSwitch ? "let go during the switch" : "let go after it");
        for (int i = 0; i < 6; i++) {
            int changes = modeChanges;
            void (*letGo)() = [] { self->keyUpElsewhere(KEY_F11); };
            duringSwitch = duringItsSwitch ? letGo : NULL;
            keyDown(KEY_F11);
            ticks(1);
            ASSERT_EQ(modeChanges, changes + 1);
            if (!duringItsSwitch) keyUpElsewhere(KEY_F11);
            focusIn();
            ticks(2);
            EXPECT_EQ(fullscreen, i % 2 == 0 ? 1 : 0);
        }
    }
    duringSwitch = NULL;
    EXPECT_EQ(modeChanges, 12);
}

// Another copy of the game, started from the same folder, saved while this one ran: this copy's
// next save keeps what the other saved, achievements and a longer record alike.
TEST_F(DesktopTest, ASaveKeepsWhatAnotherCopySavedMeanwhile) {
    writeFile("ache.dat", acheBytes({0}));
    writeFile("max.dat", seconds(5));
    startGame();
    writeFile("ache.dat", acheBytes({0, 4, 5}));
    raiseache(3);
    ticks(1);
    EXPECT_EQ(readFile("ache.dat"), acheBytes({0, 3, 4, 5}));

    enterFaithHealing();
    ASSERT_EQ(maxSeconds, 5);
    writeFile("max.dat", seconds(20));
    replay("+SPACE 610 -SPACE 2"); // ten seconds: a record for this copy, not for the folder
    EXPECT_EQ(readFile("max.dat"), seconds(20));
    replay("+SPACE 1300 -SPACE 2"); // twenty-one
    EXPECT_EQ(readFile("max.dat"), seconds(21));
}

// The other copy saves at the very moment this one does: between this one's writing and its
// replacing the file (here while its save is flushed to disk). Neither loses the other's.
TEST_F(DesktopTest, TwoCopiesSavingAtTheSameMomentKeepBoth) {
    writeFile("ache.dat", acheBytes({0}));
    startGame();
    ticks(1);
    static bool otherSaved;
    otherSaved = false;
    duringFsync = [] {
        if (otherSaved) return;
        otherSaved = true;
        pid_t pid = fork();
        if (pid == 0) {
            duringFsync = NULL;
            for (int i = 0; i < ACHE_SLOTS; i++) achievements[i] = i == 0 || i == 5 || i == 6;
            saveache();
            _exit(0);
        }
        int st = 0;
        waitpid(pid, &st, 0);
    };
    raiseache(3);
    ticks(1);
    duringFsync = NULL;
    ASSERT_TRUE(otherSaved);
    EXPECT_EQ(readFile("ache.dat"), acheBytes({0, 3, 5, 6}));
}

// Whatever the game is doing when the window system fails (another program destroyed its
// window), it ends through its fade-out within seconds, saving the quit and a chain held, and
// changes no screen mode from then on: the library would wait for ever for the new window.
TEST_F(DesktopTest, AnXErrorAtAnyMomentEndsTheGameWithItsSaves) {
    XErrorHandler handler = XSetErrorHandler(NULL);
    XSetErrorHandler(handler);
    static XErrorHandler onError;
    onError = handler;
    auto windowDestroyed = [] {
        XErrorEvent e = {};
        e.type = 0;
        e.error_code = BadDrawable;
        onError(NULL, &e);
    };
    struct Moment {
        const char *name;
        void (*reach)(DesktopTest &t);
        bool chain; // a chain of two seconds is held
    };
    const Moment moments[] = {
        {"the first fade-in", [](DesktopTest &t) { t.ticks(20); }, false},
        {"the title sequence", [](DesktopTest &t) { t.untilInputAccepted(); }, false},
        {"fullscreen",
         [](DesktopTest &t) {
             t.untilInputAccepted();
             t.tap(KEY_F11);
             t.ticks(2);
         },
         false},
        {"a chain held",
         [](DesktopTest &t) {
             t.enterFaithHealing();
             t.keyDown(KEY_SPACE);
             t.ticks(150);
         },
         true},
    };
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.name);
        TearDown();
        SetUp();
        handler = XSetErrorHandler(NULL);
        XSetErrorHandler(handler);
        ASSERT_EQ(handler, onError) << "the game's handler is no longer installed";
        startGame();
        m.reach(*this);
        int changes = modeChanges;
        windowDestroyed();
        EXPECT_EQ(desktopGone(), 1);
        tap(KEY_F11);
        EXPECT_GE(ticksUntil([this] { return ended; }, 600), 0) << "the game went on";
        keyUp(KEY_SPACE);
        EXPECT_EQ(modeChanges, changes) << "a screen mode was changed after the window was gone";
        Bytes ache = readFile("ache.dat");
        ASSERT_EQ(ache.size(), 30u);
        EXPECT_EQ(ache[1], 255) << "QUIT THE GAME";
        if (m.chain) {
            EXPECT_EQ(readFile("max.dat"), seconds(2));
        }
    }

    // An error during a switch into fullscreen: the switch itself completes, the next is refused.
    TearDown();
    SetUp();
    startGame();
    untilInputAccepted();
    duringSwitch = windowDestroyed;
    tap(KEY_F11);
    duringSwitch = NULL;
    tap(KEY_F11);
    EXPECT_GE(ticksUntil([this] { return ended; }, 600), 0);
    EXPECT_EQ(modeChanges, 1);
}

// With the connection to the window system lost nothing more runs but the exit: what was earned
// is saved at once, a chain held, achievements raised and not yet committed, and the quit.
TEST_F(DesktopTest, WhatWasEarnedIsSavedAtOnceWhenNothingMoreCanRun) {
    startGame();
    enterFaithHealing();
    keyDown(KEY_SPACE);
    ticks(130);
    ASSERT_TRUE(raised(8)); // FOLLOWED INSTRUCTIONS, maybe still pending
    saveEarned();
    keyUp(KEY_SPACE);
    EXPECT_EQ(readFile("max.dat"), seconds(2));
    Bytes ache = readFile("ache.dat");
    ASSERT_EQ(ache.size(), 30u);
    for (int slot : {1, 8}) EXPECT_EQ(ache[slot], 255) << "slot " << slot;
}

} // namespace
