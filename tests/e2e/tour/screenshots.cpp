// Pictures of the real game for the README: a player's tour through the title, HOMEOPATHY, the
// Aftermath and FAITH HEALING, each saved as the 640x480 window shows it. A program of its own
// (the screenshot_tour target, run by scripts/screenshots.sh), not one of the tests: it writes
// to the folder PANACELLA_SCREENSHOTS names.
#include "screens.h"

#include <cstdlib>
#include <functional>

namespace {

bool notBackground(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(4, x1, y1, x2, y2) < (x2 - x1 + 1) * (y2 - y1 + 1);
}

// The logo held in the middle, fully faded in (its darkest shade shows only then), with the
// heartbeat dipping below the logo's rule on the right half of the screen.
bool logoWithPulse(const Shot &s) {
    return !notBackground(s, 0, 0, 319, 85) && s.count(1, 0, 91, 319, 148) > 0 &&
           notBackground(s, 170, 150, 300, 158);
}

TEST(ScreenshotTour, TitleMenuHomeopathyAftermathFaithHealing) {
    const char *outEnv = std::getenv("PANACELLA_SCREENSHOTS");
    ASSERT_TRUE(outEnv && *outEnv) << "set PANACELLA_SCREENSHOTS to a folder to write to";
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
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 6, 8})}});
    game = &g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // The title sequence runs to its end by itself; a key would skip it.
    ASSERT_NO_FATAL_FAILURE(shoot(logoWithPulse, "title"));
    ASSERT_NO_FATAL_FAILURE(shoot(mainPageOnNewGame, "menu"));

    // HOMEOPATHY, past the countdown to the prompt.
    ASSERT_TRUE(startHomeopathy(g));
    PRESS(g, "space", countdown, "countdown");
    ASSERT_TRUE(g.waitFor(succussPrompt, 10)) << "the prompt after the countdown";
    // A few succussions: each shakes the vial for two seconds, then the prompt returns.
    for (int i = 0; i < 3; i++) {
        PRESS(
            g, "space", [](const Shot &s) { return homeopathy(s) && !succussPrompt(s); },
            "shaking");
        ASSERT_TRUE(g.waitFor(succussPrompt, 10)) << "prompt after a succussion";
    }
    ASSERT_NO_FATAL_FAILURE(shoot(succussPrompt, "homeopathy"));

    // Quit through the window; the Aftermath settles on its zeros.
    ASSERT_TRUE(openQuitWindow(g));
    ASSERT_TRUE(quitToAftermath(g));
    ASSERT_NO_FATAL_FAILURE(
        shoot([](const Shot &s) { return aftermath(s) && rowsSettled(s); }, "aftermath"));

    // Back on the menu: FAITH HEALING, and hold space for three clock seconds.
    ASSERT_TRUE(leaveAftermath(g));
    ASSERT_TRUE(startFaithHealing(g));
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
