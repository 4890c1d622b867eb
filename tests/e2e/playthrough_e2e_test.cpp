// One whole session through the real binary, sound captured: the title sequence with its music,
// the bonus page and trivia, the inverted palette, all seven homeopathy goals, a faith-healing
// record, both Aftermath screens and EXIT.
#include "screens.h"

#include <chrono>
#include <thread>

namespace {

// The bonus page in the inverted palette, its cursor on row k.
bool invertedWithCursorOn(const Shot &s, int k) {
    return invertedBackground(s) && cursorOn(asNormal(s), BONUS_MENU, k);
}

TEST(PlaythroughE2E, FromTheTitleThroughEveryScreenToExit) {
    // 22 unlocked, slots 24 to 29 among them, so every bonus item is open; the homeopathy goals
    // (14 to 20) and QUIT THE GAME (1) are left to earn.
    std::vector<int> seed = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 23};
    for (int i = 24; i < 30; i++) seed.push_back(i);
    Game g({{"ache.dat", acheWith(seed)}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    auto shades = [&g](const char *where) {
        EXPECT_TRUE(g.last.onlyShades()) << "a colour that is none of the four shades: " << where;
    };

    // ---- the title sequence with its music
    // The window opens fully faded out and fades in; the music waits for the fade-in to end.
    // Everything captured before the darkest shade first shows must be silence.
    size_t fading = 0;
    for (auto t0 = std::chrono::steady_clock::now();
         g.running() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10);) {
        Shot s = g.shot();
        if (s.onlyShades() && s.count(1) > 0) break;
        fading = g.soundBytes();
    }
    EXPECT_GT(fading, 0u) << "nothing captured at all";
    EXPECT_EQ(g.soundPeak(0, fading), 0) << "sound before the fade-in had ended";
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return s.count(1) > 0; }, 10));
    size_t fadedIn = g.soundBytes();
    bool music = false;
    for (auto t0 = std::chrono::steady_clock::now();
         !music && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10);
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        music = g.soundPeak(fadedIn) > 1000;
    EXPECT_TRUE(music) << "silent after the fade-in: peak " << g.soundPeak(fadedIn) << " in "
                       << g.soundBytes() - fadedIn << " bytes";
    // Left alone, the sequence ends on the menu after about six seconds.
    ASSERT_TRUE(g.waitFor(mainPage, 15));
    ASSERT_TRUE(cursorOn(g.last, MAIN_MENU, 0));
    shades("title menu");

    // ---- bonus page: both fast options on, the trivia pages, the inverted palette
    ASSERT_TRUE(openBonusPage(g));
    ASSERT_TRUE(toggleOption(g, 0, true));
    ASSERT_TRUE(toggleOption(g, 1, true));
    shades("bonus page");
    ASSERT_TRUE(moveCursor(g, BONUS_MENU, 4, 3));
    PRESS(g, "Return", triviaPage, "trivia page");
    shades("trivia page");
    std::vector<int> first = triviaText(g.last);
    PRESS(
        g, "Right", [&first](const Shot &s) { return triviaPage(s) && triviaText(s) != first; },
        "trivia page 2");
    std::vector<int> second = triviaText(g.last);
    // Ten more to the last page, one more wraps round to the first.
    for (int k = 3; k <= 12; k++) {
        std::vector<int> before = triviaText(g.last);
        PRESS(
            g, "Right",
            [&before, &first](const Shot &s) {
                return triviaPage(s) && triviaText(s) != before && triviaText(s) != first;
            },
            "trivia page " + std::to_string(k));
    }
    std::vector<int> last = triviaText(g.last);
    PRESS(
        g, "Right", [&first](const Shot &s) { return triviaPage(s) && triviaText(s) == first; },
        "trivia page 1 again");
    PRESS(
        g, "Left", [&last](const Shot &s) { return triviaPage(s) && triviaText(s) == last; },
        "back to the last page");
    PRESS(
        g, "Return", [](const Shot &s) { return bonusPage(s) && cursorOn(s, BONUS_MENU, 3); },
        "bonus page on TRIVIA");
    ASSERT_TRUE(moveCursor(g, BONUS_MENU, 3, 2));
    PRESS(
        g, "Return",
        [](const Shot &s) {
            Shot n = asNormal(s);
            return invertedBackground(s) && optionOn(n, 2) && cursorOn(n, BONUS_MENU, 2);
        },
        "inverted palette");
    shades("inverted bonus page");
    PRESS(
        g, "Down", [](const Shot &s) { return invertedWithCursorOn(s, 3); },
        "cursor moved in the inverted palette");
    shades("inverted bonus page");
    PRESS(
        g, "Up", [](const Shot &s) { return invertedWithCursorOn(s, 2); },
        "cursor back on INVERTED PALETTE");
    PRESS(
        g, "Return",
        [](const Shot &s) { return bonusPage(s) && !optionOn(s, 2) && s.at(0, 100) == 4; },
        "normal palette again");
    ASSERT_TRUE(moveCursor(g, BONUS_MENU, 2, 4));
    ASSERT_TRUE(leaveBonusPage(g));

    // ---- homeopathy: with fast succussion one press completes each of the seven goals
    ASSERT_TRUE(startHomeopathy(g));
    shades("homeopathy instructions");
    PRESS(g, "space", countdown, "first countdown");
    for (int goal = 0; goal < 7; goal++) {
        std::string n = "goal " + std::to_string(goal + 1);
        ASSERT_TRUE(g.waitFor(succussPrompt, 10)) << n;
        // Two seconds of shaking, two of the completion show, then the congratulations.
        ASSERT_TRUE(succuss(g, congratulations, n + " congratulations"));
        shades("congratulations");
        if (goal < 6) {
            PRESS(g, "space", countdown, n + " done, next countdown");
        }
    }
    PRESS(g, "space", aftermath, "Aftermath after the last goal");
    PRESS(
        g, "space", [](const Shot &s) { return aftermath(s) && rowsSettled(s); },
        "rows settled by a key");
    EXPECT_FALSE(faithHealingRows(g.last)) << "the homeopathy statistics";
    shades("Aftermath");
    ASSERT_TRUE(leaveAftermath(g));

    // ---- faith healing: a fast chain of about a second is the new record
    EXPECT_FALSE(g.hasFile("max.dat"));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");
    shades("faith healing");
    g.keyDown("space");
    bool held = g.waitFor([](const Shot &s) { return faithHealing(s) && !hintBox(s); }, 10);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g.keyUp("space");
    ASSERT_TRUE(held) << "the chain never started";
    ASSERT_TRUE(g.waitForFile(
        "max.dat", [](const Bytes &b) { return b.size() == 7; }, 10));
    Bytes rec = g.file("max.dat");
    EXPECT_NE(rec, Bytes(7, 0)) << "a record of nothing";
    ASSERT_TRUE(g.waitFor(hintBox, 10));
    ASSERT_TRUE(openQuitWindow(g));
    shades("quit window");
    ASSERT_TRUE(quitToAftermath(g));
    PRESS(
        g, "space", [](const Shot &s) { return aftermath(s) && rowsSettled(s); },
        "rows settled by a key");
    EXPECT_TRUE(faithHealingRows(g.last));
    ASSERT_TRUE(leaveAftermath(g));

    // ---- EXIT: the picture fades out fully, then the game ends with status 0
    ASSERT_TRUE(moveCursor(g, MAIN_MENU, 0, 2));
    PRESS(
        g, "Return", [](const Shot &s) { return !cursorOn(s, MAIN_MENU, 2); }, "EXIT taken");
    bool fadedAway = false;
    while (g.running() && !fadedAway) {
        Shot s = g.shot();
        fadedAway = !s.px.empty() && s.uniform() && s.at(0, 0) == 4;
    }
    EXPECT_EQ(g.waitExit(15), 0) << g.output();
    EXPECT_TRUE(fadedAway) << "never saw the faded-out picture";
    EXPECT_EQ(g.file("max.dat"), rec);
    EXPECT_EQ(g.file("ache.dat"), Bytes(30, 255)) << "every slot earned and saved";
}

} // namespace
