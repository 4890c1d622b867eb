// Faith healing through the real binary: from the title menu with the fast option on, a held
// space that saves the record, the quit window, the Aftermath and back to the title menu.
#include "screens.h"

#include <chrono>
#include <thread>

namespace {

TEST(FthE2E, AFastChainIsSavedAndTheAftermathLeadsBackToTheMenu) {
    // Ten unlocked: the bonus content is open.
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();

    // Switch FAST FAITH HEALING on in the bonus page, then into the mode.
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(switchOptionOn(g, 0));
    ASSERT_TRUE(startFaithHealing(g));
    EXPECT_FALSE(g.hasFile("max.dat"));
    PRESS(g, "space", hintBox, "instructions dismissed");

    // Hold space for a second: at fast speed every tick adds 99999 seconds to the chain.
    Shot idle = g.last;
    g.keyDown("space");
    ASSERT_TRUE(g.waitFor([&idle](const Shot &s) { return !sameClock(s, idle); }, 10))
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
    ASSERT_TRUE(openQuitWindow(g));
    ASSERT_TRUE(quitToAftermath(g));
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return aftermath(s) && rowsSettled(s); }, 20))
        << "the rows never settled";
    EXPECT_TRUE(faithHealingRows(g.last));

    ASSERT_TRUE(leaveAftermath(g));
    EXPECT_EQ(g.file("max.dat"), rec) << "no record since";

    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
