// Achievements: "ache.dat" read and written, commits and the notice counter, the recount and its
// thresholds, and where the sliding notice stands over its life.
#include "harness.h"
#include "textprobe.h"

#include <csignal>
#include <initializer_list>
#include <sys/resource.h>

#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"

namespace {

std::vector<unsigned char> bytesWith(std::initializer_list<int> slots, unsigned char v = 255) {
    std::vector<unsigned char> b(30, 0);
    for (int s : slots) b[s] = v;
    return b;
}

using AcheTest = GameTest;

// ---- the file
// ------------------------------------------------------------------------------------

TEST_F(AcheTest, AFirstRunSavesLaunchedTheGameOnceTheTitleHasFadedIn) {
    startGame();
    EXPECT_EQ(achemastercount, 0);
    untilInputAccepted(); // the title raises "LAUNCHED THE GAME" as its fade-in ends
    EXPECT_FALSE(fileExists("ache.dat"));
    ticks(1);
    EXPECT_EQ(readFile("ache.dat"), bytesWith({0}));
    EXPECT_EQ(achecounter, 119);
    EXPECT_EQ(ticksUntil([] { return achecounter == 100; }), 19); // at rest
    pass();
    EXPECT_TRUE(textShown(sfont, "ACHIEVEMENT UNLOCKED", 160, 201, 1));
    EXPECT_TRUE(textShown(sfont, "LAUNCHED THE GAME", 160, 211, 2));
}

// What a file unlocks: any non-zero byte; a short file leaves the rest locked; bytes past the
// 30th are ignored.
TEST_F(AcheTest, ReadingTheFile) {
    struct Case {
        std::vector<unsigned char> bytes;
        int count;
        std::vector<int> unlocked;
    } cases[] = {
        {{}, 0, {}},
        {{255, 0, 7}, 2, {0, 2}},
        {bytesWith({29}, 1), 1, {29}},
        {[] {
             auto b = bytesWith({3});
             b.push_back(255);
             return b;
         }(),
         1,
         {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        writeFile("ache.dat", c.bytes);
        startGame();
        EXPECT_EQ(achemastercount, c.count);
        std::vector<int> got;
        for (int i = 0; i < ACHE_SLOTS; i++)
            if (achievements[i]) got.push_back(i);
        EXPECT_EQ(got, c.unlocked);
    }
}

TEST_F(AcheTest, ThirtyBytesOfOneAreAllUnlockedAndTheFileIsNeverRewritten) {
    std::vector<unsigned char> ones(30, 1);
    writeFile("ache.dat", ones);
    startGame();
    EXPECT_EQ(achemastercount, 30);
    untilInputAccepted();
    replay("+SPACE 1 -SPACE 1 +DOWN 1 -DOWN 1 +ENTER 1 -ENTER 200");
    EXPECT_EQ(achecounter, 0);
    EXPECT_EQ(readFile("ache.dat"), ones);
}

// Ten slots unlocked without slot 7: the recount at start-up raises it, the first tick commits
// and saves it, and its notice runs unseen while the title waits fully faded out.
TEST_F(AcheTest, TenUnlockedWithoutSevenRaiseItAtStartUp) {
    writeFile("ache.dat", bytesWith({0, 1, 2, 3, 4, 5, 6, 8, 9, 10}, 9));
    startGame();
    EXPECT_EQ(achemastercount, 10);
    EXPECT_EQ(newachievements[7], 1);
    EXPECT_EQ(bonuslocked, 0);
    ticks(1);
    EXPECT_EQ(achievements[7], 1);
    EXPECT_EQ(readFile("ache.dat"), bytesWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(achecounter, 119);
    ticks(118);
    EXPECT_EQ(palstate, 6);
    EXPECT_EQ(ticksUntil([] { return palstate == 5; }), 1); // the fade-in's first step
    EXPECT_EQ(achemastercount, 11);
}

// The file system takes 3 bytes of a file and refuses the rest, so the save fails part-way: the
// old file stays as it was, and the next commit that can be written saves the full set. (The
// other ways a save can be refused are in hostile_files_test.cpp.)
TEST_F(AcheTest, AFailedWriteKeepsTheOldFileAndTheNextCommitSavesEverything) {
    writeFile("ache.dat", bytesWith({0}));
    startGame();
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 3;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a refused write fails instead of killing
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    raiseache(3);
    checkache();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(achievements[3], 1);
    EXPECT_EQ(readFile("ache.dat"), bytesWith({0}));
    raiseache(5);
    checkache();
    EXPECT_EQ(readFile("ache.dat"), bytesWith({0, 3, 5}));
    EXPECT_EQ(temporaries(), std::vector<std::string>());
}

// ---- commits, the counter and the recount
// --------------------------------------------------------

// A commit starts a notice, brings a resting or leaving one back to rest, and restarts one that
// is still sliding in; the counter then moves on by one in the same step.
TEST_F(AcheTest, ACommitSetsTheNoticeCounterByWhereTheNoticeIs) {
    struct Case {
        int before, after;
    } cases[] = {{0, 119}, {1, 99}, {50, 99}, {99, 99}, {100, 119}, {110, 119}, {119, 119}};
    int slot = 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        achecounter = c.before;
        raiseache(slot++);
        checkache();
        EXPECT_EQ(achecounter, c.after);
    }
}

TEST_F(AcheTest, RaisingAnUnlockedSlotShowsNothing) {
    writeFile("ache.dat", bytesWith({6}));
    startGame();
    raiseache(6);
    EXPECT_EQ(newachievements[6], 0);
    checkache();
    EXPECT_EQ(achecounter, 0);
}

// The recount waits for the notice to end: the tenth achievement unlocks the bonus content and
// earns slot 7 only then.
TEST_F(AcheTest, TheRecountAndItsThresholdsWaitForTheNoticeToEnd) {
    struct Case {
        std::initializer_list<int> have;
        int add;
        int threshold;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 8, 9}, 10, 7},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13, 21},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21}, 16, 22},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22}, 19, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.threshold);
        writeFile("ache.dat", bytesWith(c.have));
        startGame();
        ASSERT_EQ(achecounter, 0);
        ASSERT_EQ(newachievements[c.threshold], 0);
        raiseache(c.add);
        checkache();
        int before = achemastercount;
        while (achecounter > 1) {
            checkache();
            EXPECT_EQ(newachievements[c.threshold], 0);
        }
        EXPECT_EQ(achemastercount, before);
        checkache(); // the notice ends: recount
        EXPECT_EQ(achemastercount, before + 1);
        EXPECT_EQ(newachievements[c.threshold], 1);
        achecounter = 0;
    }
}

// ---- the notice
// ----------------------------------------------------------------------------------

// The window's bottom edge is 217 + d * d, d being how far the notice is from rest; the title
// flickers between shades 1 and 2 with the counter.
TEST_F(AcheTest, TheNoticeSlidesInRestsAndSlidesOut) {
    struct Case {
        int counter, bottom, titleShade;
    } cases[] = {{119, 217 + 361, 0}, {101, 218, 2}, {100, 217, 1},
                 {20, 217, 1},        {19, 218, 2},  {1, 217 + 361, 0}};
    achievements[0] = newachievements[0] = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter);
        achecounter = c.counter;
        clear_to_color(buffa, 4);
        drawache();
        int b = c.bottom;
        if (b + 1 > 239) {
            EXPECT_EQ(countColour(4), 320 * 240); // entirely below the screen
            continue;
        }
        int top = b - 12 - 6;            // one line: T = 205 + d * d - 6
        EXPECT_EQ(pixel(160, b), 4);     // inside
        EXPECT_EQ(pixel(160, b + 1), 3); // the outline under it
        EXPECT_EQ(pixel(160, b + 2), 2); // the shadow's solid first row
        EXPECT_EQ(pixel(1, top - 1), 3);
        EXPECT_EQ(pixel(1, top - 2), 4);
        EXPECT_TRUE(textShown(sfont, "ACHIEVEMENT UNLOCKED", 160, top + 2, c.titleShade));
        EXPECT_TRUE(textShown(sfont, "LAUNCHED THE GAME", 160, top + 12, 2));
    }
}

TEST_F(AcheTest, TwoCommitsOnOneTickShareANoticeInSlotOrder) {
    raiseache(3);
    raiseache(1);
    checkache();
    ASSERT_EQ(achecounter, 119);
    achecounter = 60;
    clear_to_color(buffa, 4);
    drawache();
    int top = 205 - 2 * 6;
    EXPECT_EQ(pixel(1, top - 1), 3);
    EXPECT_TRUE(textShown(sfont, "ACHIEVEMENTS UNLOCKED", 160, top + 2, 1));
    EXPECT_TRUE(textShown(sfont, "QUIT THE GAME", 160, top + 12, 2));
    EXPECT_TRUE(textShown(sfont, "FIGURED OUT THE MENU SYSTEM", 160, top + 18, 2));
}

} // namespace
