// Pictures of the real game for the README: a player's tour through the title, HOMEOPATHY, the
// Aftermath and FAITH HEALING, each saved as the 640x480 window shows it. Runs only when
// PANACELLA_SCREENSHOTS names the folder to write to (scripts/screenshots.sh sets it).
#include "e2e.h"

#include <cstdlib>
#include <functional>

namespace {

bool darkIn(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(1, x1, y1, x2, y2) + s.count(2, x1, y1, x2, y2) > 0;
}
bool notBackground(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(4, x1, y1, x2, y2) < (x2 - x1 + 1) * (y2 - y1 + 1);
}
// The menu cursor, a dark-outlined emblem 16 pixels across, centred on (cx, cy).
bool cursorAt(const Shot &s, int cx, int cy) {
    return s.count(1, cx - 8, cy - 8, cx + 7, cy + 7) > 20;
}

// The logo held in the middle, fully faded in (its darkest shade shows only then), with the
// heartbeat dipping below the logo's rule on the right half of the screen.
bool logoWithPulse(const Shot &s) {
    return !notBackground(s, 0, 0, 319, 85) && s.count(1, 0, 91, 319, 148) > 0 &&
           notBackground(s, 170, 150, 300, 158);
}
// Title menu with the logo at the top: nothing between the logo and the first menu row.
bool titleMenu(const Shot &s) {
    return !darkIn(s, 0, 80, 319, 108) && s.count(1, 142, 144, 177, 156) > 0;
}
bool mainPage(const Shot &s) { // "NEW GAME" starts at x 124, "HOMEOPATHY" at 115
    return titleMenu(s) && s.count(1, 124, 114, 195, 126) > 0 &&
           s.count(1, 106, 114, 120, 126) == 0 && cursorAt(s, 90, 120);
}
bool modePage(const Shot &s) {
    return titleMenu(s) && s.count(1, 112, 114, 120, 126) > 0;
}
bool playArea(const Shot &s) { // the dark area between the strips of a game mode
    return s.at(5, 100) == 2 && s.at(314, 100) == 2 && s.at(160, 24) == 3;
}
bool hompInstructions(const Shot &s) { // the light window over most of the play area
    return playArea(s) && s.at(21, 100) == 4 && s.at(299, 150) == 4;
}
bool succussPrompt(const Shot &s) { // its window's right end below the vial
    return playArea(s) && s.at(21, 100) == 2 && s.at(235, 182) == 4 && s.at(235, 196) == 4;
}
bool quitWindow(const Shot &s) { // the checkered shade over the top strip
    return s.count(1, 100, 0, 250, 2) > 100 && s.at(102, 81) == 4;
}
bool aftermath(const Shot &s) { // the big window's outline, light background around it
    return s.count(3, 9, 9, 9, 224) == 216 && s.at(5, 100) == 4;
}
// Every counter row shows dim zeros with one dark zero at the right end.
bool rowsSettled(const Shot &s) {
    for (int r = 0; r < 4; r++) {
        int y = 56 + 30 * r;
        if (s.count(2, 90, y, 260, y + 11) != 0 || s.count(3, 90, y, 260, y + 11) == 0 ||
            s.count(2, 261, y, 269, y + 11) == 0)
            return false;
    }
    return true;
}
bool fthInstructions(const Shot &s) {
    return playArea(s) && s.at(31, 71) == 4 && s.at(289, 177) == 4;
}
bool hintBox(const Shot &s) {
    return playArea(s) && s.at(31, 71) == 2 && s.at(50, 175) == 4;
}
// The chain clock along the top strip, left of the record.
bool sameClock(const Shot &a, const Shot &b) {
    for (int y = 9; y <= 21; y++)
        for (int x = 3; x <= 170; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

#define PRESS(g, name, pred, what)                                                                 \
    do {                                                                                           \
        (g).key(name);                                                                             \
        ASSERT_TRUE((g).waitFor(pred, 10)) << what;                                                \
    } while (0)

TEST(ScreenshotsE2E, TourOfTheScreens) {
    const char *outEnv = std::getenv("PANACELLA_SCREENSHOTS");
    if (!outEnv || !*outEnv) GTEST_SKIP() << "set PANACELLA_SCREENSHOTS to a folder to write to";
    const std::string out = outEnv;
    Game *game = nullptr;
    // Waits for a whole frame (not one caught half drawn) that shows what is wanted, and saves it.
    auto shoot = [&](const std::function<bool(const Shot &)> &pred, const std::string &name) {
        ASSERT_TRUE(game->waitFor([&pred](const Shot &s) { return s.onlyShades() && pred(s); }, 15))
            << name << ": not seen";
        ASSERT_TRUE(game->last.savePng(out + "/" + name + ".png", 2)) << name;
    };

    // The achievements this tour would earn are already earned, so no notice slides over the
    // pictures; seven of them leave the bonus content locked, as for a new player.
    std::vector<unsigned char> ache(30, 0);
    for (int n : {0, 1, 2, 3, 4, 6, 8}) ache[n] = 255;
    Game g({{"ache.dat", ache}});
    game = &g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // The title sequence runs to its end by itself; a key would skip it.
    ASSERT_NO_FATAL_FAILURE(shoot(logoWithPulse, "title"));
    ASSERT_NO_FATAL_FAILURE(shoot(mainPage, "menu"));

    // NEW GAME opens the mode page on BACK; two up is HOMEOPATHY.
    PRESS(
        g, "Return", [](const Shot &s) { return modePage(s) && cursorAt(s, 90, 150); },
        "mode page");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 90, 135); }, "FAITH HEALING");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 90, 120); }, "HOMEOPATHY");
    g.key("Return");
    ASSERT_TRUE(g.waitFor(hompInstructions, 20)) << "homeopathy instructions";
    PRESS(g, "space", succussPrompt, "countdown, then the prompt");
    // A few succussions: each shakes the vial for two seconds, then the prompt returns.
    for (int i = 0; i < 3; i++) {
        g.key("space");
        ASSERT_TRUE(g.waitFor([](const Shot &s) { return !succussPrompt(s); }, 5)) << "shaking";
        ASSERT_TRUE(g.waitFor(succussPrompt, 10)) << "prompt after a succussion";
    }
    ASSERT_NO_FATAL_FAILURE(shoot(succussPrompt, "homeopathy"));

    // Quit: the window opens on NO, YES is above it; the Aftermath settles on its zeros.
    PRESS(
        g, "Escape", [](const Shot &s) { return quitWindow(s) && cursorAt(s, 130, 127); },
        "quit window");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 130, 142); }, "YES");
    g.key("Return");
    ASSERT_TRUE(g.waitFor(aftermath, 20)) << "no Aftermath";
    ASSERT_NO_FATAL_FAILURE(
        shoot([](const Shot &s) { return aftermath(s) && rowsSettled(s); }, "aftermath"));

    // Back on the menu: NEW GAME, FAITH HEALING, and hold space for three clock seconds.
    // The menu shows while it fades in, before it takes keys: press until one is taken.
    PRESS(g, "space", mainPage, "back on the main menu");
    bool taken = false;
    for (int tries = 0; tries < 10 && !taken; tries++) {
        g.key("Return");
        taken = g.waitFor([](const Shot &s) { return modePage(s) && cursorAt(s, 90, 150); }, 1);
    }
    ASSERT_TRUE(taken) << "mode page";
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 90, 135); }, "FAITH HEALING");
    g.key("Return");
    ASSERT_TRUE(g.waitFor(fthInstructions, 20)) << "faith healing instructions";
    PRESS(g, "space", hintBox, "hint box");
    g.keyDown("space");
    Shot clock = g.last;
    for (int tick = 0; tick < 3; tick++) {
        ASSERT_TRUE(g.waitFor([&clock](const Shot &s) { return !sameClock(s, clock); }, 5))
            << "the chain clock stopped";
        clock = g.last;
    }
    ASSERT_NO_FATAL_FAILURE(
        shoot([&clock](const Shot &s) { return sameClock(s, clock); }, "faith-healing"));
    g.keyUp("space");

    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
