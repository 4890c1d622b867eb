// HOMEOPATHY in the real binary: reached through the title menus with fast succussion switched
// on, one succussion completes the 10 C goal and the achievement is saved.
#include "e2e.h"

namespace {

// Background-shade pixels of a rectangle: a window's inside is mostly background.
bool mostlyLight(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(4, x1, y1, x2, y2) * 10 > (x2 - x1 + 1) * (y2 - y1 + 1) * 7;
}

// The raised logo of the title menu fills the top rows; the held logo of the sequence does not.
bool titleMenu(const Shot &s) {
    return s.count(4, 0, 20, 319, 60) < 320 * 41 * 8 / 10 && s.count(1) > 0;
}
// The mode's frame at palette step 0: dark play area, and the darkest shade shows.
bool homFrame(const Shot &s) {
    return s.count(2, 0, 40, 319, 60) > 320 * 21 / 2 && s.count(1) > 0;
}
bool instructions(const Shot &s) {
    return homFrame(s) && mostlyLight(s, 20, 75, 300, 177);
}
bool succussPrompt(const Shot &s) {
    return homFrame(s) && mostlyLight(s, 100, 181, 236, 197);
}
bool congratulations(const Shot &s) {
    return homFrame(s) && mostlyLight(s, 20, 97, 300, 154);
}

// Presses key until pred holds (the game drops keys typed during a fade); false at the deadline.
bool pressUntil(Game &g, const std::string &key, const std::function<bool(const Shot &)> &pred,
                int tries = 40) {
    for (int i = 0; i < tries; i++) {
        g.key(key);
        if (g.waitFor(pred, 0.5)) return true;
    }
    return false;
}

TEST(HomE2E, FastSuccussionCompletesTheFirstGoalWithOnePressAndSavesIt) {
    // Fourteen unlocked slots and the thresholds they earn: no notice delays the title.
    std::vector<unsigned char> ache(30, 0);
    for (int n = 0; n <= 13; n++) ache[n] = 255;
    ache[21] = 255;
    Game g({{"ache.dat", ache}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // A key that does nothing on the menu skips the title sequence.
    ASSERT_TRUE(pressUntil(g, "a", titleMenu)) << "no title menu";
    for (const char *k : {"Down", "Return",                 // BONUS CONTENT, opens on BACK
                          "Up", "Up", "Up", "Return",       // FAST SUCCUSSION: on
                          "Down", "Down", "Down", "Return", // BACK to BONUS CONTENT
                          "Up", "Return",                   // NEW GAME, opens on BACK
                          "Up", "Up", "Return"})            // HOMEOPATHY
        g.key(k);

    ASSERT_TRUE(g.waitFor(instructions, 10)) << "no instructions";
    ASSERT_TRUE(pressUntil(g, "space", [](const Shot &s) { return !instructions(s); }));
    ASSERT_TRUE(g.waitFor(succussPrompt, 5)) << "the countdown did not end";
    g.key("space");

    EXPECT_TRUE(g.waitForFile(
        "ache.dat", [](const std::vector<unsigned char> &f) { return f.size() == 30 && f[14]; },
        10))
        << "COMPLETED 10 C POTENCY was not saved";
    std::vector<unsigned char> saved = g.file("ache.dat");
    EXPECT_TRUE(saved.size() == 30 && saved[14] == 255);
    EXPECT_TRUE(g.waitFor(congratulations, 10)) << "no congratulations after the show";
    if (HasFailure()) g.last.savePng(g.dir + "/last.png"); // kept with KEEP_E2E=1
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
