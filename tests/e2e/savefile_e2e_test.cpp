// Save files the real binary cannot use: a FIFO in place of "ache.dat" must not stall start-up,
// a player's save it cannot read must come through a run untouched, and a folder it cannot write
// must be told once.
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

// The game as a player whom the working folder's permissions bind: root runs it as "nobody"
// (the binary copied where that user can reach it, and the file the sound goes to made
// writable), since permissions do not hold for root; only root may change its user, so anyone
// else runs it as themselves. `prepare` runs first, in the working folder.
Game::Start asPlayer(const std::string &prepare) {
    if (geteuid() != 0) return throughShell(prepare + " && exec \"$0\"");
    return throughShell("chmod 755 .. && chmod 777 ../home && touch ../sound.raw && "
                        "chmod 666 ../sound.raw && cp \"$0\" ../game && " +
                        prepare +
                        " && exec setpriv --reuid=nobody --regid=nogroup --clear-groups ../game");
}

TEST(SaveFileE2E, AnUnreadableSaveComesThroughARunByteForByte) {
    const Bytes old = acheWith({5, 6});
    // A file at mode 000 is unreadable to its owner unless the owner is root; the folder stays
    // one the player may write.
    const bool root = geteuid() == 0;
    Game g({{"ache.dat", old}}, asPlayer("chmod 777 . && chmod 000 ache.dat"));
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

// A folder the game may not write: the first save fails, the player is told once with the notice
// that slides up, and the game plays on and ends as usual, leaving the folder as it was.
TEST(SaveFileE2E, AFolderThatCannotBeWrittenIsToldOnceAndPlayGoesOn) {
    Game g({}, asPlayer("chmod 555 ."));
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g)) << g.output(); // LAUNCHED THE GAME earned: a save
    EXPECT_TRUE(g.waitFor(
        [](const Shot &s) {
            return shows(s, SMALL, "NOTHING COULD BE SAVED", 1) ||
                   shows(s, SMALL, "NOTHING COULD BE SAVED", 2);
        },
        10))
        << "the player was not told";
    ASSERT_TRUE(openModePage(g)) << "the menu no longer answers";
    g.close();
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    EXPECT_EQ(g.file("ache.dat"), Bytes()) << "a save was written after all";
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
    chmod(g.dir.c_str(), 0755); // for the clean-up
}

} // namespace
