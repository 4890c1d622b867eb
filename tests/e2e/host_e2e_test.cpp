// The game among the system's own doings: a logout's, a terminal's or `kill`'s request to end,
// and the process stopped for half an hour.
#include "screens.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <glob.h>
#include <unistd.h>

namespace {

// Lets go of space however the test ends: the display outlives the game.
struct SpaceReleased {
    Game &g;
    ~SpaceReleased() { g.keyUp("space"); }
};

// ---- signals -----------------------------------------------------------------------------------

enum Moment { TITLE_MENU, MID_HOLD, FULLSCREEN };

struct SignalCase {
    int sig;
    Moment moment;
};

std::string caseName(const SignalCase &c) {
    const char *sig = c.sig == SIGTERM ? "Term" : c.sig == SIGHUP ? "Hup" : "Int";
    const char *const at[] = {"OnTheTitleMenu", "MidHold", "InFullscreen"};
    return std::string(sig) + at[c.moment];
}

void PrintTo(const SignalCase &c, std::ostream *os) {
    *os << caseName(c);
}

class SignalE2E : public ::testing::TestWithParam<SignalCase> {};

// A desktop's logout (SIGHUP, then SIGTERM), a terminal's Ctrl+C or hang-up and `kill` all end
// the game as its close button does: a chain held is saved, QUIT THE GAME is earned and saved,
// and the program exits with status 0, never by the signal or an abort.
TEST_P(SignalE2E, EndsTheGameAsTheCloseButtonDoes) {
    const SignalCase &c = GetParam();
    Game::Start start;
    if (c.moment == FULLSCREEN) start = bigScreen();
    Game g({}, start);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    SpaceReleased release{g};
    ASSERT_TRUE(skipToMenu(g));
    if (c.moment == MID_HOLD) {
        ASSERT_TRUE(startFaithHealing(g));
        PRESS(g, "space", hintBox, "instructions dismissed");
        ASSERT_TRUE(holdChain(g)) << "the chain clock never moved";
    } else if (c.moment == FULLSCREEN) {
        g.key("F11");
        ASSERT_TRUE(g.waitForScreen([](const Shot &s) { return fullscreenPicture(s, mainPage); }));
    }

    ASSERT_EQ(kill(g.processId(), c.sig), 0);
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    Bytes ache = g.file("ache.dat");
    ASSERT_EQ(ache.size(), 30u);
    EXPECT_EQ(ache[1], 255) << "QUIT THE GAME was not saved";
    if (c.moment == MID_HOLD) {
        Bytes rec = g.file("max.dat");
        ASSERT_EQ(rec.size(), 7u) << "the chain held was not saved";
        EXPECT_GE(rec[0], 1) << "seconds";
    }
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
}

std::vector<SignalCase> signalCases() {
    std::vector<SignalCase> cases;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        for (Moment m : {TITLE_MENU, MID_HOLD, FULLSCREEN}) cases.push_back({sig, m});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalE2E, ::testing::ValuesIn(signalCases()),
                         [](const ::testing::TestParamInfo<SignalCase> &i) {
                             return caseName(i.param);
                         });

// ---- a long stop -------------------------------------------------------------------------------

// libfaketime's preload library, which Debian puts in the machine's own library folder.
std::string faketimeLibrary() {
    glob_t found;
    std::string path;
    if (glob("/usr/lib/*/faketime/libfaketimeMT.so.1", 0, NULL, &found) == 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// The game's clocks moved on 1850 s at once, as a process stopped that long sees them when it is
// let go again, while space is held in faith healing: the library's own timer then counts nothing
// for the best part of an hour, and the chain clock must go on all the same, without counting the
// stop itself.
TEST(LongStopE2E, AChainHeldGoesOnAfterHalfAnHourStopped) {
    std::string lib = faketimeLibrary();
    ASSERT_FALSE(lib.empty()) << "libfaketime is missing (scripts/deps.sh test installs it)";
    char stamp[] = "/tmp/panacella-faketime-XXXXXX";
    int fd = mkstemp(stamp);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "+0\n", 3), 3);
    close(fd);
    Game g({}, {{},
                {"LD_PRELOAD=" + lib, std::string("FAKETIME_TIMESTAMP_FILE=") + stamp,
                 "FAKETIME_NO_CACHE=1"}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    SpaceReleased release{g};
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");
    ASSERT_TRUE(holdChain(g)) << "the chain clock never moved";

    Shot atStop = g.last;
    // The new offset is put in place whole, by a rename: libfaketime reads the file at every
    // clock call of any thread, and one that finds it emptied by a rewrite ends the program.
    std::string next = std::string(stamp) + ".next";
    FILE *f = std::fopen(next.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("+1850\n", f);
    std::fclose(f);
    ASSERT_EQ(std::rename(next.c_str(), stamp), 0);
    EXPECT_TRUE(g.waitFor([&atStop](const Shot &s) { return !sameClock(s, atStop); }, 10))
        << "the chain clock stood still after the stop";
    Bytes rec = endChain(g);
    std::remove(stamp);
    ASSERT_EQ(rec.size(), 7u) << "no record saved";
    EXPECT_EQ(Bytes(rec.begin() + 1, rec.end()), Bytes(6, 0)) << "the stop was counted";
    EXPECT_LT(rec[0], 30) << "seconds";
    g.close();
    EXPECT_EQ(g.waitExit(15), 0) << g.output();
}

} // namespace
