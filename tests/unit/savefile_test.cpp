// The save sequence every platform runs, over a stand-in for the system's file calls: each call
// is logged and passed on to the real one, unless the case makes it fail. Faults a real disk
// shows only to root or never on demand (a rename refused, a close that loses the bytes, a flush
// that fails) are made at will here. What real file systems do to a save is in
// hostile_files_test.cpp.
#include "harness.h"

#include <set>

#include "shell/savefile.h"
#include "shell/savesys.h"

namespace {

using Bytes = std::vector<unsigned char>;

SaveCalls real;                // the platform's calls, as the test found them
std::set<std::string> failing; // the calls made to fail, by their names below
std::string log;               // the calls made, in order, separated by spaces
SysFile temporary = NO_FILE;   // the file create made, told apart from the save in the log
void (*duringTempFlush)() = NULL;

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
    } cases[] = {
        {"nothing fails: the temporary replaces the save",
         {},
         true,
         made + " close temp replace",
         NEW},
        {"the rename refused: the temporary goes, the save is written in place",
         {"replace"},
         true,
         made + " close temp replace remove " + inPlace,
         NEW},
        {"the rename refused with no save to write in place: nothing is left",
         {"replace"},
         false,
         made + " close temp replace remove",
         {}},
        {"no temporary can be made: the save is written in place",
         {"create"},
         true,
         "resolve inspect create " + inPlace,
         NEW},
        {"no temporary and no save: nothing is made",
         {"create"},
         false,
         "resolve inspect create",
         {}},
        {"the in-place write fails too: the length is never cut",
         {"create", "write"},
         true,
         "resolve inspect create open write save close save",
         OLD},
        {"a write to the temporary fails",
         {"write"},
         true,
         "resolve inspect create write temp close temp remove",
         OLD},
        {"the flush fails: never renamed", {"flush"}, true, made + " close temp remove", OLD},
        {"the close fails: never renamed", {"close"}, true, made + " close temp remove", OLD},
        {"the save is not one to replace", {"inspect"}, true, "resolve inspect", OLD},
        {"its links cannot be followed", {"resolve"}, true, "resolve", OLD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.oldSave) writeFile("ache.dat", OLD);
        failing = c.fail;
        saveWhole("ache.dat", NEW.data(), (int)NEW.size(), NULL);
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

} // namespace
