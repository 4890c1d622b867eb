// HOMEOPATHY in the real binary: reached through the title menus with fast succussion switched
// on, one succussion completes the 10 C goal and the achievement is saved.
#include "screens.h"

namespace {

TEST(HomE2E, FastSuccussionCompletesTheFirstGoalWithOnePressAndSavesIt) {
    // Fourteen unlocked slots and the thresholds they earn: no notice delays the title.
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21})}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(switchOptionOn(g, 1)); // FAST SUCCUSSION
    ASSERT_TRUE(startHomeopathy(g));
    PRESS(g, "space", countdown, "countdown");
    ASSERT_TRUE(g.waitFor(succussPrompt, 5)) << "the countdown did not end";
    EXPECT_TRUE(succuss(g, congratulations, "congratulations after the show"));

    EXPECT_TRUE(g.waitForFile(
        "ache.dat", [](const Bytes &f) { return f.size() == 30 && f[14]; }, 10))
        << "COMPLETED 10 C POTENCY was not saved";
    Bytes saved = g.file("ache.dat");
    EXPECT_TRUE(saved.size() == 30 && saved[14] == 255);
    if (HasFailure()) g.last.savePng(g.dir + "/last.png"); // kept with KEEP_E2E=1
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
