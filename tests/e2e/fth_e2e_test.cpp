// Faith healing through the real binary: from the title menu with the fast option on, a held
// space that saves the record, the quit window, the Aftermath and back to the title menu.
#include "e2e.h"

#include <chrono>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

// Where things are on the 320x240 picture (text widths from the 9-pixel cells of the large font).
bool darkIn(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(1, x1, y1, x2, y2) + s.count(2, x1, y1, x2, y2) > 0;
}
// The menu cursor, a dark-outlined emblem 16 pixels across, centred on (cx, cy).
bool cursorAt(const Shot &s, int cx, int cy) {
    return s.count(1, cx - 8, cy - 8, cx + 7, cy + 7) > 20;
}
// Title menu with the logo at the top: nothing between the logo and the first menu row.
bool titleMenu(const Shot &s) {
    return !darkIn(s, 0, 80, 319, 108) && s.count(1, 142, 144, 177, 156) > 0;
}
bool mainPage(const Shot &s) { // "NEW GAME" starts at x 124, "HOMEOPATHY" at 115
    return titleMenu(s) && s.count(1, 124, 114, 195, 126) > 0 &&
           s.count(1, 106, 114, 120, 126) == 0 && s.count(1, 60, 114, 75, 186) == 0;
}
bool modePage(const Shot &s) {
    return titleMenu(s) && s.count(1, 112, 114, 120, 126) > 0;
}
bool bonusPage(const Shot &s) { // "FAST FAITH HEALING" from x 60, unlocked
    return s.count(1, 60, 114, 75, 126) > 0;
}
bool fastHealOn(const Shot &s) { // "ON" ends at x 260; "OFF" would reach back to 233
    return bonusPage(s) && s.count(2, 242, 114, 259, 126) > 0 &&
           s.count(2, 233, 114, 240, 126) == 0;
}
bool faithHealing(const Shot &s) { // the dark play area between the strips
    return s.at(5, 100) == 2 && s.at(314, 100) == 2 && s.at(160, 24) == 3;
}
bool instructions(const Shot &s) {
    return faithHealing(s) && s.at(31, 71) == 4 && s.at(289, 177) == 4;
}
bool hintBox(const Shot &s) {
    return faithHealing(s) && s.at(31, 71) == 2 && s.at(50, 175) == 4;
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
// The second row reads "LIMBS REGENERATED" (ends before x 160), not the longer Homeopathy label.
bool faithHealingRows(const Shot &s) {
    return s.count(2, 50, 80, 150, 84) > 0 && s.count(2, 160, 80, 260, 84) == 0;
}

// Presses a key and waits for what it should bring about.
#define PRESS(g, name, pred, what)                                                                 \
    do {                                                                                           \
        (g).key(name);                                                                             \
        ASSERT_TRUE((g).waitFor(pred, 10)) << what;                                                \
    } while (0)

TEST(FthE2E, AFastChainIsSavedAndTheAftermathLeadsBackToTheMenu) {
    Bytes ache(30, 0);
    for (int i = 0; i < 10; i++) ache[i] = 255; // ten unlocked: the bonus content is open
    Game g({{"ache.dat", ache}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // Skip the title sequence: keys count once its fade-in is over.
    auto t0 = std::chrono::steady_clock::now();
    bool menu = false;
    while (!menu && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        g.key("Right"); // nothing on the main page, so extra presses are harmless
        menu = g.waitFor(mainPage, 1);
    }
    ASSERT_TRUE(menu) << "no title menu";
    ASSERT_TRUE(cursorAt(g.last, 90, 120)) << "NEW GAME selected";

    // BONUS CONTENT opens on BACK; up four times to FAST FAITH HEALING and switch it on.
    PRESS(
        g, "Down", [](const Shot &s) { return cursorAt(s, 90, 135); }, "BONUS CONTENT");
    PRESS(
        g, "Return", [](const Shot &s) { return bonusPage(s) && cursorAt(s, 48, 180); },
        "bonus page on BACK");
    for (int k = 3; k >= 0; k--)
        PRESS(
            g, "Up", [k](const Shot &s) { return cursorAt(s, 48, 120 + 15 * k); }, "up");
    PRESS(g, "Return", fastHealOn, "FAST FAITH HEALING on");
    for (int k = 1; k <= 4; k++)
        PRESS(
            g, "Down", [k](const Shot &s) { return cursorAt(s, 48, 120 + 15 * k); }, "down");
    PRESS(
        g, "Return", [](const Shot &s) { return mainPage(s) && cursorAt(s, 90, 135); },
        "main page on BONUS CONTENT");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 90, 120); }, "NEW GAME");
    PRESS(
        g, "Return", [](const Shot &s) { return modePage(s) && cursorAt(s, 90, 150); },
        "mode page on BACK");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 90, 135); }, "FAITH HEALING");
    g.key("Return");
    ASSERT_TRUE(g.waitFor(instructions, 20)) << "faith healing instructions";
    EXPECT_FALSE(g.hasFile("max.dat"));
    PRESS(g, "space", hintBox, "instructions dismissed");

    // Hold space for a second: at fast speed every tick adds 99999 seconds to the chain.
    Shot idle = g.last;
    g.keyDown("space");
    ASSERT_TRUE(g.waitFor(
        [&idle](const Shot &s) {
            for (int y = 9; y <= 21; y++)
                for (int x = 3; x <= 170; x++)
                    if (s.at(x, y) != idle.at(x, y)) return true;
            return false;
        },
        10))
        << "the chain clock never moved";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g.keyUp("space");
    ASSERT_TRUE(g.waitForFile(
        "max.dat", [](const Bytes &b) { return b.size() == 7; }, 10));
    Bytes rec = g.file("max.dat");
    long s = rec[0], m = rec[1], h = rec[2], d = rec[3] | rec[4] << 8, y = rec[5] | rec[6] << 8;
    EXPECT_TRUE(s < 60 && m < 60 && h < 24 && d < 365) << s << " " << m << " " << h << " " << d;
    EXPECT_EQ(y, 0);
    long total = s + 60 * m + 3600 * h + 86400 * d;
    EXPECT_EQ(total % 99999, 0) << "a whole number of fast ticks";
    EXPECT_GE(total / 99999, 30) << "about a second of held ticks";
    ASSERT_TRUE(g.waitFor(hintBox, 10));

    // ESC opens the quit window on NO; UP selects YES; ENTER leaves for the Aftermath.
    PRESS(
        g, "Escape", [](const Shot &s) { return quitWindow(s) && cursorAt(s, 130, 127); },
        "quit window on NO");
    PRESS(
        g, "Up", [](const Shot &s) { return cursorAt(s, 130, 142); }, "YES");
    g.key("Return");
    ASSERT_TRUE(g.waitFor(aftermath, 20)) << "no Aftermath";
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return aftermath(s) && rowsSettled(s); }, 20))
        << "the rows never settled";
    EXPECT_TRUE(faithHealingRows(g.last));

    g.key("space");
    ASSERT_TRUE(g.waitFor(mainPage, 20)) << "not back on the title menu";
    EXPECT_EQ(g.file("max.dat"), rec) << "no record since";

    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
