// The save sequence every platform runs, over a stand-in for the system's file calls: each call
// is logged and passed on to the real one, unless the case makes it fail. Faults a real disk
// shows only to root or never on demand (a rename refused, a close that loses the bytes, a flush
// that fails) are made at will here. What real file systems do to a save is in
// hostile_files_test.cpp.
#include "harness.h"

#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screens/fth.h"
#include "shell/ache.h"
#include "shell/savefile.h"
#include "shell/savesys.h"

namespace {

using Bytes = std::vector<unsigned char>;

SaveCalls real;                // the platform's calls, as the test found them
std::set<std::string> failing; // the calls made to fail, by their names below
std::string log;               // the calls made, in order, separated by spaces
SysFile temporary = NO_FILE;   // the file create made, told apart from the save in the log
void (*duringTempFlush)() = NULL;
std::set<long> gone; // the process ids the stand-in takes for ended

void note(const std::string &call) {
    log += (log.empty() ? "" : " ") + call;
}
std::string which(SysFile f) {
    return f == temporary ? "temp" : "save";
}
// Logs the call; true when it is to fail.
bool fails(const std::string &call) {
    note(call);
    return failing.count(call.substr(0, call.find(' '))) > 0;
}

const SaveCalls stand_in = {
    [](const char *name, char *path, int size) {
        return !fails("resolve") && real.resolve(name, path, size);
    },
    [](const char *path, FileMarks *marks) {
        return fails("inspect") ? (int)TARGET_KEPT : real.inspect(path, marks);
    },
    [] { return real.processId(); },
    [](const char *path, const FileMarks *marks) {
        if (fails("create")) return NO_FILE;
        return temporary = real.create(path, marks);
    },
    [](const char *path) { return fails("open") ? NO_FILE : real.openExisting(path); },
    [](SysFile f, const unsigned char *bytes, int count) {
        return !fails("write " + which(f)) && real.writeFromStart(f, bytes, count);
    },
    [](SysFile f) {
        if (f == temporary && duringTempFlush) duringTempFlush();
        return !fails("flush " + which(f)) && real.flush(f);
    },
    [](SysFile f, int length) { return !fails("cut") && real.cut(f, length); },
    [](SysFile f) {
        bool closed = real.close(f); // closed all the same: a failing close still ends the file
        bool failed = fails("close " + which(f));
        if (f == temporary) temporary = NO_FILE; // its number may come again for the save
        return !failed && closed;
    },
    [](const char *from, const char *to, const FileMarks *marks) {
        return !fails("replace") && real.replace(from, to, marks);
    },
    [](const char *path) {
        note("remove");
        real.remove(path);
    },
    [](const char *path, void (*seen)(const char *, void *), void *with) {
        real.eachBeside(path, seen, with);
    },
    [](long id) { return gone.count(id) > 0; },
};

const Bytes OLD(30, 0), NEW(30, 255);

class SaveSequence : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        real = saveCalls;
        saveCalls = stand_in;
        failing.clear();
        log.clear();
        temporary = NO_FILE;
        duringTempFlush = NULL;
        gone.clear();
    }
    void TearDown() override {
        saveCalls = real;
        GameTest::TearDown();
    }
};

// Every way the sequence can be cut short leaves the old save whole or the new one, and no
// temporary file behind.
TEST_F(SaveSequence, AFailingCallLeavesTheOldSaveOrTheNewOneWhole) {
    const std::string made = "resolve inspect create write temp flush temp";
    const std::string inPlace = "open write save cut flush save close save";
    struct Case {
        const char *what;
        std::set<std::string> fail;
        bool oldSave; // an old save is there
        std::string calls;
        Bytes after; // what "ache.dat" holds after the save; empty: no file
        bool saved;  // what saveWhole says: false when the bytes are nowhere
    } cases[] = {
        {"nothing fails: the temporary replaces the save",
         {},
         true,
         made + " close temp replace",
         NEW,
         true},
        {"the rename refused: the temporary goes, the save is written in place",
         {"replace"},
         true,
         made + " close temp replace remove " + inPlace,
         NEW,
         true},
        {"the rename refused with no save to write in place: nothing is left",
         {"replace"},
         false,
         made + " close temp replace remove",
         {},
         false},
        {"no temporary can be made: the save is written in place",
         {"create"},
         true,
         "resolve inspect create " + inPlace,
         NEW,
         true},
        {"no temporary and no save: nothing is made",
         {"create"},
         false,
         "resolve inspect create",
         {},
         false},
        {"the in-place write fails too: the length is never cut",
         {"create", "write"},
         true,
         "resolve inspect create open write save close save",
         OLD,
         false},
        {"a write to the temporary fails",
         {"write"},
         true,
         "resolve inspect create write temp close temp remove",
         OLD,
         false},
        {"the flush fails: never renamed",
         {"flush"},
         true,
         made + " close temp remove",
         OLD,
         false},
        {"the close fails: never renamed",
         {"close"},
         true,
         made + " close temp remove",
         OLD,
         false},
        {"the save is not one to replace", {"inspect"}, true, "resolve inspect", OLD, false},
        {"its links cannot be followed", {"resolve"}, true, "resolve", OLD, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.oldSave) writeFile("ache.dat", OLD);
        failing = c.fail;
        EXPECT_EQ(saveWhole("ache.dat", NEW.data(), (int)NEW.size(), NULL), c.saved);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(readFile("ache.dat"), c.after);
        EXPECT_EQ(fileExists("ache.dat"), !c.after.empty());
        EXPECT_TRUE(temporaries().empty());
    }
}

// What another copy of the game saved is read again after each flush and taken up; a copy that
// saves anew at every flush is followed three rounds, and then the save goes through.
TEST_F(SaveSequence, AnotherCopySavingAtEveryFlushIsFollowedThreeRoundsThenTheSaveGoesThrough) {
    static int othersSaves;
    othersSaves = 0;
    writeFile("ache.dat", Bytes(30, 0));
    duringTempFlush = [] {
        Bytes theirs(30, 0);
        for (int i = 0; i <= othersSaves; i++) theirs[(size_t)i] = 255; // one slot more each time
        othersSaves++;
        writeFile("ache.dat", theirs);
    };
    auto keepBoth = [](const unsigned char *held, int got, unsigned char *bytes) {
        for (int i = 0; i < got && i < 30; i++) bytes[i] |= held[i];
        return true;
    };
    Bytes ours(30, 0);
    ours[29] = 255;
    saveWhole("ache.dat", ours.data(), 30, keepBoth);
    EXPECT_EQ(othersSaves, 4); // the first flush and three rounds
    Bytes expect(30, 0);
    for (int i : {0, 1, 2, 29}) expect[(size_t)i] = 255; // the fourth save came too late
    EXPECT_EQ(readFile("ache.dat"), expect);
    EXPECT_TRUE(temporaries().empty());
}

// A save left alone on purpose is no failure: nothing is written, and nothing is said.
TEST_F(SaveSequence, ASaveLeftAloneOnPurposeIsNoFailure) {
    writeFile("ache.dat", NEW);
    EXPECT_TRUE(saveWhole("ache.dat", NEW.data(), (int)NEW.size(), NULL)); // holds them already
    EXPECT_EQ(log, "");
    ASSERT_EQ(unlink("ache.dat"), 0);
    ASSERT_EQ(mkdir("ache.dat", 0755), 0); // something there that cannot be read as a save
    EXPECT_TRUE(saveWhole("ache.dat", OLD.data(), (int)OLD.size(), NULL));
    EXPECT_EQ(log, "");
    EXPECT_EQ(savenotice, 0);
}

// A save that cannot be written says so once a run, whichever file it was; the game keeps trying
// at each later save, and one that goes through later is written.
TEST_F(SaveSequence, ASaveThatCannotBeWrittenIsToldOnceAndTriedAgain) {
    failing = {"create"}; // a folder that takes no new file, and no save there yet
    achievements[0] = 1;
    saveache();
    EXPECT_EQ(savenotice, 120);
    EXPECT_FALSE(fileExists("ache.dat"));
    for (int i = 0; i < 120; i++) checkache();
    EXPECT_EQ(savenotice, 0);
    log.clear();
    savemax();
    saveache();
    EXPECT_EQ(log, "resolve inspect create resolve inspect create"); // both tried again
    EXPECT_EQ(savenotice, 0);                                        // and not told again
    failing.clear();
    saveache();
    EXPECT_EQ(readFile("ache.dat")[0], 255);
}

// What a crash left beside the saves goes at start, and only that: regular files named as this
// game names its temporaries, whose process has ended.
TEST_F(SaveSequence, TemporariesOfEndedGamesGoAndNothingElse) {
    gone = {4242, 77, 78, 79};
    const struct {
        const char *name;
        bool goes;
    } entries[] = {
        {"ache.dat.4242.tmp", true},
        {"ache.dat.77.tmp", true},
        {"ache.dat.4243.tmp", false},  // its game still runs
        {"ache.dat.04242.tmp", false}, // not a name this game makes
        {"ache.dat.4242.tmp~", false},
        {"ache.dat.4242x.tmp", false},
        {"ache.dat..tmp", false},
        {"ache.dat.-77.tmp", false},
        {"xache.dat.4242.tmp", false},
        {"max.dat.4242.tmp", false}, // the other save's, gone at its own reading
    };
    for (const auto &e : entries) writeFile(e.name, OLD);
    ASSERT_EQ(mkdir("ache.dat.78.tmp", 0755), 0);                 // a folder so named stays
    ASSERT_EQ(symlink("max.dat.4242.tmp", "ache.dat.79.tmp"), 0); // and so does a link
    removeLeftTemporaries("ache.dat");
    for (const auto &e : entries) EXPECT_EQ(fileExists(e.name), !e.goes) << e.name;
    struct stat st;
    EXPECT_EQ(lstat("ache.dat.78.tmp", &st), 0);
    EXPECT_EQ(lstat("ache.dat.79.tmp", &st), 0);
}

// The platform's own answer: a child that has ended and been waited for has gone; this process's
// parent has not.
TEST_F(SaveSequence, AnEndedProcessIsToldFromARunningOne) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, NULL, 0), child);
    EXPECT_TRUE(real.processGone(child));
    EXPECT_FALSE(real.processGone(getppid()));
    EXPECT_FALSE(real.processGone(1)); // running, though not this user's to signal
}

} // namespace
