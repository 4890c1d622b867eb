// Save files the real binary cannot use: a FIFO in place of "ache.dat" must not stall start-up,
// and a player's save it cannot read must come through a run untouched.
#include "screens.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The game as the given shell script starts it in its working folder; "$0" is the binary.
Game::Start throughShell(const std::string &script) {
    return {{"sh", "-c", script, gameBinary()}, {}};
}

TEST(SaveFileE2E, AFifoInPlaceOfTheAchievementsStallsNothing) {
    Game g({}, throughShell("mkfifo ache.dat && exec \"$0\""));
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g)) << g.output();
    g.close();
    // A notice for QUIT THE GAME (2 s) and the fade-out (1.3 s).
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    struct stat st;
    ASSERT_EQ(lstat((g.dir + "/ache.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
}

// The user the process with this id runs as, from the Uid line of its status.
std::string uidOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, 4, "Uid:") == 0) {
            std::istringstream in(line.substr(4));
            std::string real;
            in >> real;
            return real;
        }
    return "";
}

TEST(SaveFileE2E, AnUnreadableSaveComesThroughARunByteForByte) {
    const Bytes old = acheWith({5, 6});
    // As "nobody", who may enter and write the working folder but not read "ache.dat"; the
    // binary is copied where that user can reach it, and so is the file the sound goes to.
    Game g({{"ache.dat", old}},
           throughShell("chmod 755 .. && chmod 777 . ../home && touch ../sound.raw && "
                        "chmod 666 ../sound.raw && chmod 000 ache.dat && cp \"$0\" ../game && "
                        "exec setpriv --reuid=nobody --regid=nogroup --clear-groups ../game"));
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    EXPECT_EQ(uidOf(g.processId()), "65534") << "not run as nobody";
    ASSERT_TRUE(skipToMenu(g)) << g.output(); // LAUNCHED THE GAME and PRESSED A BUTTON earned
    ASSERT_TRUE(g.waitFor(noticeAtRest, 10)) << "no achievement notice";
    g.close();
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    struct stat st;
    ASSERT_EQ(lstat((g.dir + "/ache.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0u) << "its permissions were changed";
    EXPECT_EQ(g.file("ache.dat"), old); // read as root
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
}

} // namespace
