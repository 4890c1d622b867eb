// Held keys on the real binary, with the display's auto-repeat on and fast: a key held down acts
// once on every screen, and a faith-healing hold stays one chain however long it lasts.
#include "screens.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The test display repeats a held key after 200 ms, 40 times a second.
bool fastAutoRepeat() {
    Display *d = XOpenDisplay(testDisplay().c_str());
    if (!d) return false;
    XKeyboardState ks;
    XGetKeyboardControl(d, &ks);
    unsigned int delay = 0, interval = 0;
    bool ok = XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval) &&
              ks.global_auto_repeat == AutoRepeatModeOn && delay == 200 && interval == 25;
    XCloseDisplay(d);
    return ok;
}

// Keeps key down for `seconds` from `since`, checking every screenshot meanwhile; then lets go.
// False, with the offending picture in g.last, if any shot failed steady.
bool stayedWhileHeld(Game &g, const std::string &key, Clock::time_point since, double seconds,
                     const ShotPred &steady) {
    bool ok = true;
    while (ok && g.running() &&
           std::chrono::duration<double>(Clock::now() - since).count() < seconds) {
        g.last = g.shot();
        ok = !g.last.px.empty() && steady(g.last);
    }
    g.keyUp(key);
    return ok && g.running();
}

TEST(KeysE2E, HoldingDownOnTheMenuMovesTheCursorOneRow) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(fastAutoRepeat());
    ASSERT_TRUE(skipToMenu(g));

    auto t0 = Clock::now();
    g.keyDown("Down");
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 1); }, 5));
    EXPECT_TRUE(stayedWhileHeld(g, "Down", t0, 2.0, [](const Shot &s) {
        return cursorOnlyOn(s, MAIN_MENU, 1);
    })) << "the cursor moved on while DOWN was held";
    // Let go and pressed again, it moves on.
    PRESS(
        g, "Down", [](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 2); }, "cursor on EXIT");
}

TEST(KeysE2E, HoldingRightOnTheTriviaPageTurnsOnePage) {
    std::vector<int> seed = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 23};
    for (int i = 24; i < 30; i++) seed.push_back(i);
    Game g({{"ache.dat", acheWith(seed)}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(fastAutoRepeat());
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(openBonusPage(g));
    ASSERT_TRUE(moveCursor(g, BONUS_MENU, 4, 3));
    PRESS(g, "Return", triviaPage, "trivia page");
    std::vector<int> first = triviaText(g.last);

    auto t0 = Clock::now();
    g.keyDown("Right");
    // The next page, read alike in two captures running: one taken while the window is being
    // updated can show the top of one page over the bottom of the other.
    std::vector<int> before;
    ASSERT_TRUE(g.waitFor(
        [&first, &before](const Shot &s) {
            std::vector<int> text = triviaText(s);
            bool settled = cursorOn(s, TRIVIA_MENU, 0) && text != first && text == before;
            before = text;
            return settled;
        },
        5));
    std::vector<int> second = triviaText(g.last);
    // (The page's own check would fail whenever a beat of the pulse dips under the logo.)
    EXPECT_TRUE(stayedWhileHeld(g, "Right", t0, 2.0, [&second](const Shot &s) {
        return cursorOn(s, TRIVIA_MENU, 0) && triviaText(s) == second;
    })) << "another page turned while RIGHT was held";
}

TEST(KeysE2E, HoldingTabShowsTheFrameCounterAndLeavesItShown) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(fastAutoRepeat());
    ASSERT_TRUE(skipToMenu(g));
    // "FPS" in the darkest shade at the top left, where the menu page has nothing dark.
    auto counter = [](const Shot &s) { return s.count(1, 3, 3, 40, 7) > 0; };
    ASSERT_FALSE(counter(g.last));

    auto t0 = Clock::now();
    g.keyDown("Tab");
    ASSERT_TRUE(g.waitFor(counter, 5));
    EXPECT_TRUE(stayedWhileHeld(g, "Tab", t0, 2.0, counter))
        << "the counter went off while TAB was held";
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return mainPage(s); }, 5));
    EXPECT_TRUE(counter(g.last)) << "the counter went off when TAB was let go";
}

// The progress bar along the bottom reads alike in both.
bool sameBar(const Shot &a, const Shot &b) {
    for (int y = 225; y <= 236; y++)
        for (int x = 3; x <= 316; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

TEST(KeysE2E, TapsFasterThanTheTicksAreEachTaken) {
    // The bonus content unlocked, so that the cursor stops on every row, and no notice to wait.
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21})}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    // Two presses and releases of DOWN, 5 ms apart, inside one tick. (Not at the same instant:
    // X takes a release and a press of one key at once for a repeat. Three rows down is where
    // the cursor started: the main page's three rows go round.)
    ASSERT_EQ(runWithDisplay({"xdotool", "key", "--delay", "10", "Down", "Down"}), 0);
    EXPECT_TRUE(g.waitFor([](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 2); }, 5))
        << "the cursor on row " <<
        [&g] {
            for (int k = 0; k < 3; k++)
                if (cursorOnlyOn(g.last, MAIN_MENU, k)) return k;
            return -1;
        }()
        << ", not 2";
}

TEST(KeysE2E, SpaceHeldThroughTheFirstCountdownCountsOnlyOnceLetGo) {
    // Everything the way there earns is unlocked: no notice passes over the bar.
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21})}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(fastAutoRepeat());
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startHomeopathy(g));

    // The press that leaves the instructions, held through the countdown and a second past it:
    // the bar stays empty and the prompt stays up.
    g.keyDown("space");
    ASSERT_TRUE(g.waitFor(countdown, 5)) << "the instructions stayed";
    Shot empty = g.last;
    auto waiting = [&empty](const Shot &s) { return succussPrompt(s) && sameBar(s, empty); };
    ASSERT_TRUE(
        g.waitFor([&empty](const Shot &s) { return succussPrompt(s) || !sameBar(s, empty); }, 10))
        << "the countdown did not end";
    bool atOnce = waiting(g.last);
    EXPECT_TRUE(stayedWhileHeld(g, "space", Clock::now(), 1.0, waiting) && atOnce)
        << "a succussion was counted while space was still held (" << (atOnce ? "later" : "at once")
        << "; prompt " << succussPrompt(g.last) << ", bar unchanged " << sameBar(g.last, empty)
        << ")";
    if (HasFailure() && std::getenv("E2E_SHOTS"))
        g.last.savePng(std::string(std::getenv("E2E_SHOTS")) + "/held-space.png", 2);
    // Let go and pressed again, it counts.
    PRESS(
        g, "space",
        [&empty](const Shot &s) {
            return homeopathy(s) && !succussPrompt(s) && !sameBar(s, empty);
        },
        "a succussion after a new press");
}

TEST(KeysE2E, ATwentySecondHoldIsOneChainOfTwentySeconds) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(fastAutoRepeat());
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");

    auto t0 = Clock::now();
    ASSERT_TRUE(holdChain(g)) << "the chain clock never moved";
    std::this_thread::sleep_until(t0 + std::chrono::seconds(20)); // the hold itself
    // Seconds, minutes, hours, days (2 bytes), years (2 bytes).
    Bytes rec = endChain(g);
    ASSERT_EQ(rec.size(), 7u) << "no record saved";
    EXPECT_TRUE(rec[0] == 19 || rec[0] == 20) << (int)rec[0] << " seconds";
    EXPECT_EQ(Bytes(rec.begin() + 1, rec.end()), Bytes(6, 0));
}

} // namespace
