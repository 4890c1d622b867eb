// Hostile save files: "ache.dat" and "max.dat" of any length and content, huge, a folder in
// their place, or a folder that cannot be written. The game reads what it can, plays on, and
// never leaves a save file of the wrong size.
#include "harness.h"

#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "screens/fth.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/thegame.h"

namespace {

std::vector<unsigned char> randomBytes(std::mt19937 &rng, size_t n) {
    std::vector<unsigned char> v(n);
    for (auto &b : v) b = (unsigned char)(rng() % 4 ? rng() : 0); // zeros are common in saves
    return v;
}

long fileSize(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode) ? (long)st.st_size : -1;
}

class HostileFiles : public GameTest {
  protected:
    // Plays the faith-healing mode with fast healing for a held second, then quits to the
    // title: enough to read "max.dat", maybe beat its record, and earn achievements.
    void playFaithHealing() {
        fastheal = 1;
        untilInputAccepted();
        goToFaithHealing();
        ticksUntil([] { return procGame == procFaithHealing && acceptinput; });
        replay("+SPACE 2 -SPACE 2 +SPACE 70 -SPACE 5");
    }
};

TEST_F(HostileFiles, AcheFilesOfEveryLengthReadAsFarAsTheyGo) {
    std::mt19937 rng(7);
    for (size_t len = 0; len <= 64; len++) {
        TearDown();
        SetUp();
        std::vector<unsigned char> bytes = randomBytes(rng, len);
        writeFile("ache.dat", bytes);
        startGame();
        for (size_t i = 0; i < ACHE_SLOTS; i++)
            ASSERT_EQ(achievements[i], i < len && bytes[i] != 0)
                << "length " << len << " slot " << i;
        ticksUntil([] { return achecounter == 0 && acceptinput; }, 2000);
        long size = fileSize("ache.dat");
        EXPECT_TRUE(size == (long)len || size == 30) << "length " << len << " became " << size;
    }
}

TEST_F(HostileFiles, MaxFilesOfEveryLengthReadAsFarAsTheyGo) {
    std::mt19937 rng(11);
    for (size_t len = 0; len <= 64; len++) {
        TearDown();
        SetUp();
        std::vector<unsigned char> b = randomBytes(rng, len);
        writeFile("max.dat", b);
        auto at = [&](size_t i) { return i < len ? (int)b[i] : 0; };
        startGame();
        playFaithHealing();
        if (readFile("max.dat") == b) { // no new record: the record shown is the file's
            EXPECT_EQ(maxSeconds, at(0));
            EXPECT_EQ(maxMinutes, at(1));
            EXPECT_EQ(maxHours, at(2));
            EXPECT_EQ(maxDays, at(3) | at(4) << 8);
            EXPECT_EQ(maxYears, at(5) | at(6) << 8);
        } else {
            EXPECT_EQ(fileSize("max.dat"), 7) << "length " << len;
        }
        EXPECT_FALSE(ended);
    }
}

TEST_F(HostileFiles, HugeFilesAreReadOnlyAsFarAsNeeded) {
    std::mt19937 rng(3);
    std::vector<unsigned char> big = randomBytes(rng, 1 << 20);
    writeFile("ache.dat", big);
    writeFile("max.dat", big);
    startGame();
    for (int i = 0; i < ACHE_SLOTS; i++) EXPECT_EQ(achievements[i], big[i] != 0);
    playFaithHealing();
    long ache = fileSize("ache.dat"), max = fileSize("max.dat");
    EXPECT_TRUE(ache == 1 << 20 || ache == 30);
    EXPECT_TRUE(max == 1 << 20 || max == 7);
}

TEST_F(HostileFiles, FoldersInPlaceOfTheFilesAreLeftAlone) {
    ASSERT_EQ(mkdir("ache.dat", 0755), 0);
    ASSERT_EQ(mkdir("max.dat", 0755), 0);
    startGame();
    for (int i = 0; i < ACHE_SLOTS; i++) EXPECT_EQ(achievements[i], 0);
    playFaithHealing();
    EXPECT_GT(curSeconds + maxSeconds + maxDays, 0); // the game played on
    struct stat st;
    EXPECT_TRUE(stat("ache.dat", &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_TRUE(stat("max.dat", &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_FALSE(fileExists("ache.dat.tmp"));
    EXPECT_FALSE(fileExists("max.dat.tmp"));
}

TEST_F(HostileFiles, AFolderThatCannotBeWrittenLosesOnlyTheSaves) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ASSERT_EQ(chmod(".", 0555), 0);
    startGame();
    playFaithHealing();
    EXPECT_FALSE(fileExists("ache.dat"));
    EXPECT_FALSE(fileExists("max.dat"));
    EXPECT_EQ(achievements[0], 1); // earned in memory all the same
    ASSERT_EQ(chmod(".", 0755), 0);
}

} // namespace
