// Save files the real binary cannot use: a FIFO in place of "ache.dat" must not stall start-up,
// and a player's save it cannot read must come through a run untouched.
#include "screens.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
    // A file at mode 000 is unreadable to its owner unless the owner is root. Root runs the game
    // as "nobody", who may enter and write the working folder but not read "ache.dat"; the
    // binary is copied where that user can reach it, and so is the file the sound goes to. Only
    // root may change its user, so anyone else runs the game as themselves.
    const bool root = geteuid() == 0;
    const std::string asNobody =
        "chmod 755 .. && chmod 777 . ../home && touch ../sound.raw && chmod 666 ../sound.raw && "
        "chmod 000 ache.dat && cp \"$0\" ../game && "
        "exec setpriv --reuid=nobody --regid=nogroup --clear-groups ../game";
    const std::string asOwner = "chmod 000 ache.dat && exec \"$0\"";
    Game g({{"ache.dat", old}}, throughShell(root ? asNobody : asOwner));
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    EXPECT_EQ(uidOf(g.processId()), root ? "65534" : std::to_string(geteuid()))
        << (root ? "not run as nobody" : "not run as the test's own user");
    ASSERT_TRUE(skipToMenu(g)) << g.output(); // LAUNCHED THE GAME and PRESSED A BUTTON earned
    ASSERT_TRUE(g.waitFor(noticeAtRest, 10)) << "no achievement notice";
    g.close();
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    const std::string path = g.dir + "/ache.dat";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0u) << "its permissions were changed";
    if (!root) {
        ASSERT_EQ(chmod(path.c_str(), 0600), 0); // to read it back
    }
    EXPECT_EQ(g.file("ache.dat"), old);
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
}

} // namespace
