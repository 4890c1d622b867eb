// Hostile save files: "ache.dat" and "max.dat" of any length and content, huge, or on a file
// system that gets in the way (no permission, a FIFO, links, a full disk). The game reads what
// it can without waiting, plays on, never writes over what it could not read, and never leaves
// a save file of the wrong size.
#include "harness.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screens/fth.h"
#include "screens/modes.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/loop.h"

// The unit tests link with --wrap=fsync and --wrap=rename: while savesTraced is on, each call
// is logged with the paths it touched, so that a test sees the order a save reaches the disk in.
static bool savesTraced = false;
static std::vector<std::string> saveTrace;

static std::string fdPath(int fd) {
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    return n < 0 ? "?" : std::string(path, (size_t)n);
}

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    if (savesTraced) saveTrace.push_back("fsync " + fdPath(fd));
    if (duringFsync) duringFsync();
    return __real_fsync(fd);
}
extern "C" int __real_rename(const char *from, const char *to);
extern "C" int __wrap_rename(const char *from, const char *to) {
    if (savesTraced) saveTrace.push_back(std::string("rename ") + from + " " + to);
    return __real_rename(from, to);
}

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<unsigned char> randomBytes(std::mt19937 &rng, size_t n) {
    std::vector<unsigned char> v(n);
    for (auto &b : v) b = (unsigned char)(rng() % 4 ? rng() : 0); // zeros are common in saves
    return v;
}

long fileSize(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode) ? (long)st.st_size : -1;
}

// The record as "max.dat" stores it: seconds, minutes, hours, days and years, low byte first.
Bytes recordBytes() {
    return {(unsigned char)maxSeconds,     (unsigned char)maxMinutes,     (unsigned char)maxHours,
            (unsigned char)maxDays,        (unsigned char)(maxDays >> 8), (unsigned char)maxYears,
            (unsigned char)(maxYears >> 8)};
}

// A chain's length as the game ranks records: years first, then the rest in seconds, which the
// game counts in 32 bits (a file's days past 49710 wrap round).
struct Chain {
    long years;
    uint32_t seconds;
    bool operator>(const Chain &o) const {
        return years > o.years || (years == o.years && seconds > o.seconds);
    }
};
Chain chainOf(long y, uint32_t d, uint32_t h, uint32_t m, uint32_t s) {
    return {y, ((d * 24 + h) * 60 + m) * 60 + s};
}

// Whether the fields a record file covers are in the ranges play gives: else it is no record.
bool recordInRange(const Bytes &b) {
    auto at = [&](size_t i) { return i < b.size() ? (int)b[i] : 0; };
    size_t n = b.size();
    return (n < 1 || at(0) < 60) && (n < 2 || at(1) < 60) && (n < 3 || at(2) < 24) &&
           (n < 4 || (at(3) | at(4) << 8) < 365) && (n < 6 || (at(5) | at(6) << 8) <= 999);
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
        if (!recordInRange(b)) { // no record: the run's own is shown, and the file left alone
            EXPECT_EQ(readFile("max.dat"), b) << "length " << len;
            EXPECT_TRUE(chainOf(maxYears, maxDays, maxHours, maxMinutes, maxSeconds) >
                        chainOf(0, 0, 0, 0, 0))
                << "length " << len;
        } else if (readFile("max.dat") == b) { // no new record: the record shown is the file's
            EXPECT_EQ(maxSeconds, at(0));
            EXPECT_EQ(maxMinutes, at(1));
            EXPECT_EQ(maxHours, at(2));
            EXPECT_EQ(maxDays, at(3) | at(4) << 8);
            EXPECT_EQ(maxYears, at(5) | at(6) << 8);
        } else { // a new record: the file holds it, and it beats the one the file held
            EXPECT_EQ(readFile("max.dat"), recordBytes()) << "length " << len;
            Chain old = chainOf(at(5) | at(6) << 8, at(3) | at(4) << 8, at(2), at(1), at(0));
            EXPECT_TRUE(chainOf(maxYears, maxDays, maxHours, maxMinutes, maxSeconds) > old)
                << "length " << len;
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
    bool maxRead = recordInRange(Bytes(big.begin(), big.begin() + 7));
    for (int i = 0; i < ACHE_SLOTS; i++) EXPECT_EQ(achievements[i], big[i] != 0);
    playFaithHealing();
    long ache = fileSize("ache.dat"), max = fileSize("max.dat");
    EXPECT_TRUE(ache == 1 << 20 || ache == 30);
    EXPECT_TRUE(max == 1 << 20 || (maxRead && max == 7));
}

// ---- save files on real file systems ---------------------------------------------------------

// One of the two save files: the old save a case lays down, the state a run loads when it reads
// nothing, and what the run saves after earning more, having read the old save or nothing.
// Each as the file stores it.
struct SaveFile {
    const char *name;
    Bytes old, none, saved, savedAfresh;
    Bytes (*load)();       // loads the file; returns the state loaded, as the file stores it
    void (*earnAndSave)(); // earns more than the old save holds and saves
};

Bytes achesAsStored() {
    Bytes b(ACHE_SLOTS);
    for (int i = 0; i < ACHE_SLOTS; i++) b[i] = achievements[i] ? 255 : 0;
    return b;
}
Bytes slotsEarned(std::initializer_list<int> slots) {
    Bytes b(ACHE_SLOTS, 0);
    for (int s : slots) b[(size_t)s] = 255;
    return b;
}

const SaveFile saveFiles[] = {
    {"ache.dat", slotsEarned({5, 6}), slotsEarned({}), slotsEarned({0, 5, 6}), slotsEarned({0}),
     [] {
         loadache();
         return achesAsStored();
     },
     [] {
         achievements[0] = 1;
         saveache();
     }},
    // The old record is 2 seconds; the run then saves one of 2 years.
    {"max.dat",
     {2, 0, 0, 0, 0, 0, 0},
     Bytes(7, 0),
     {0, 0, 0, 0, 0, 2, 0},
     {0, 0, 0, 0, 0, 2, 0},
     [] {
         maxYears = maxDays = maxHours = maxMinutes = maxSeconds = 0; // as the screen's entry
         loadmax();
         return recordBytes();
     },
     [] {
         maxDays = maxHours = maxMinutes = maxSeconds = 0;
         maxYears = 2;
         savemax();
     }},
};

// How a save reaches the disk, as the traced calls show it.
enum Route {
    NOTHING,       // nothing is written
    REPLACED,      // the temporary flushed, renamed onto the file, the folder flushed
    IN_PLACE,      // the file itself written and flushed
    RENAME_REFUSED // the temporary flushed, its rename refused, then the file written in place
};

// The temporary file of the process that saves: the save's name, its process id and ".tmp".
std::string tempOf(const std::string &file, pid_t pid) {
    return file + "." + std::to_string(pid) + ".tmp";
}

std::vector<std::string> traceOf(Route r, const std::string &file, pid_t pid) {
    size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string temp = tempOf(file, pid), rename = "rename " + temp + " " + file;
    switch (r) {
    case REPLACED: return {"fsync " + temp, rename, "fsync " + folder};
    case IN_PLACE: return {"fsync " + file};
    case RENAME_REFUSED: return {"fsync " + temp, rename, "fsync " + file};
    default: return {};
    }
}

// Everything in the test folder: kind, permissions and contents (or where a link leads).
struct Entry {
    std::string kind;
    unsigned mode;
    std::string content;
    bool operator==(const Entry &o) const {
        return kind == o.kind && mode == o.mode && content == o.content;
    }
};
std::ostream &operator<<(std::ostream &o, const Entry &e) {
    return o << e.kind << " " << std::oct << e.mode << std::dec << " " << e.content;
}
using Snapshot = std::map<std::string, Entry>;

std::string hex(const Bytes &b) {
    std::string s;
    char x[4];
    for (unsigned char c : b) {
        std::snprintf(x, sizeof x, "%02x ", c);
        s += x;
    }
    return s;
}

void snapshot(const std::string &folder, Snapshot &into) {
    DIR *d = opendir(folder.c_str());
    if (!d) return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string p = folder == "." ? n : folder + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        unsigned mode = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            into[p] = {"file", mode, hex(readFile(p.c_str()))};
        } else if (S_ISDIR(st.st_mode)) {
            into[p] = {"folder", mode, ""};
            snapshot(p, into);
        } else if (S_ISLNK(st.st_mode)) {
            char to[PATH_MAX];
            ssize_t k = readlink(p.c_str(), to, sizeof to - 1);
            into[p] = {"link", 0, k < 0 ? "?" : std::string(to, (size_t)k)};
        } else {
            into[p] = {S_ISFIFO(st.st_mode) ? "fifo" : "other", mode, ""};
        }
    }
    closedir(d);
}
Snapshot snapshot() {
    Snapshot s;
    snapshot(".", s);
    return s;
}

// Lays an old save down (with bytes past its end that a load ignores) with the given permissions.
void put(const std::string &path, const Bytes &b, mode_t mode) {
    Bytes tail = b;
    tail.insert(tail.end(), {9, 9, 9});
    writeFile(path.c_str(), tail);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct Case {
    const char *what;
    void (*lay)(const SaveFile &f); // as root, in the test folder
    bool asNobody;                  // the run is an unprivileged user's
    bool readsOld;                  // the run loads the old save
    Route route;
    const char *folder; // where the save lands: "" beside the name, or "saves/"
    rlim_t limit = 0;   // bytes the file system takes in a file (0: no limit)
};

void mustBe(bool ok, const char *what) {
    if (!ok) ADD_FAILURE() << what << ": " << std::strerror(errno);
}
// The process that will save, started before the case is laid, so that its temporary file's
// name is known.
pid_t childPid = 0;
std::string childTemp(const SaveFile &f) {
    return tempOf(f.name, childPid);
}
std::string inSaves(const SaveFile &f) {
    return std::string("saves/") + f.name;
}

const Case fileSystemCases[] = {
    {"no file: made", [](const SaveFile &) {}, false, false, REPLACED, ""},
    {"a file: replaced whole, keeping its permissions",
     [](const SaveFile &f) { put(f.name, f.old, 0640); }, false, true, REPLACED, ""},
    {"a folder: left alone", [](const SaveFile &f) { mustBe(mkdir(f.name, 0755) == 0, "mkdir"); },
     false, false, NOTHING, ""},
    {"a FIFO: not waited on, left alone",
     [](const SaveFile &f) { mustBe(mkfifo(f.name, 0644) == 0, "mkfifo"); }, false, false, NOTHING,
     ""},
    {"a link to a FIFO",
     [](const SaveFile &f) {
         mustBe(mkfifo("pipe", 0644) == 0 && symlink("pipe", f.name) == 0, "mkfifo");
     },
     false, false, NOTHING, ""},
    {"a link to a device",
     [](const SaveFile &f) { mustBe(symlink("/dev/urandom", f.name) == 0, "symlink"); }, true,
     false, NOTHING, ""},
    {"a file that cannot be read (mode 000): never written over",
     [](const SaveFile &f) { put(f.name, f.old, 0); }, true, false, NOTHING, ""},
    {"a file that can be written but not read (mode 0222): never written over",
     [](const SaveFile &f) { put(f.name, f.old, 0222); }, true, false, NOTHING, ""},
    {"a file that can be read but not written: kept",
     [](const SaveFile &f) { put(f.name, f.old, 0444); }, true, true, NOTHING, ""},
    {"a folder that cannot be written, no file: nothing saved",
     [](const SaveFile &) { mustBe(chmod(".", 0555) == 0, "chmod"); }, true, false, NOTHING, ""},
    {"a folder that cannot be written holding a writable file: written in place",
     [](const SaveFile &f) {
         put(f.name, f.old, 0666);
         mustBe(chmod(".", 0555) == 0, "chmod");
     },
     true, true, IN_PLACE, ""},
    {"another user's file in a shared sticky folder: written in place",
     [](const SaveFile &f) {
         mustBe(chown(".", 0, 0) == 0 && chmod(".", 01777) == 0, "chown");
         put(f.name, f.old, 0666);
     },
     true, true, RENAME_REFUSED, ""},
    {"a link into another folder: its target replaced, the link kept",
     [](const SaveFile &f) {
         mustBe(mkdir("saves", 0755) == 0, "mkdir");
         put(inSaves(f), f.old, 0644);
         mustBe(symlink(inSaves(f).c_str(), f.name) == 0, "symlink");
     },
     false, true, REPLACED, "saves/"},
    {"a chain of links, each relative to its own folder",
     [](const SaveFile &f) {
         mustBe(mkdir("saves", 0755) == 0, "mkdir");
         put(inSaves(f), f.old, 0644);
         mustBe(symlink(f.name, "saves/next") == 0 && symlink("saves/next", f.name) == 0,
                "symlink");
     },
     false, true, REPLACED, "saves/"},
    {"a link to a file not made yet: made there",
     [](const SaveFile &f) {
         mustBe(mkdir("saves", 0755) == 0, "mkdir");
         mustBe(symlink(inSaves(f).c_str(), f.name) == 0, "symlink");
     },
     false, false, REPLACED, "saves/"},
    {"a link to itself", [](const SaveFile &f) { mustBe(symlink(f.name, f.name) == 0, "link"); },
     false, false, NOTHING, ""},
    {"the temporary's name taken by a folder: written in place",
     [](const SaveFile &f) {
         put(f.name, f.old, 0644);
         mustBe(mkdir(childTemp(f).c_str(), 0755) == 0, "mkdir");
     },
     false, true, IN_PLACE, ""},
    {"the temporary's name taken by a link: not written through",
     [](const SaveFile &f) {
         put(f.name, f.old, 0644);
         mustBe(symlink("elsewhere", childTemp(f).c_str()) == 0, "symlink");
     },
     false, true, IN_PLACE, ""},
    {"the temporary's name taken by a FIFO: not waited on",
     [](const SaveFile &f) {
         put(f.name, f.old, 0644);
         mustBe(mkfifo(childTemp(f).c_str(), 0644) == 0, "mkfifo");
     },
     false, true, IN_PLACE, ""},
    {"a write the disk refuses after 3 bytes: the old save whole, no temporary left",
     [](const SaveFile &f) { put(f.name, f.old, 0644); }, false, true, NOTHING, "", 3},
};

// What the run in the child process did: the state it loaded and the traced calls.
struct ChildRun {
    std::string failed; // why the run did not finish, if it did not
    std::string loaded;
    std::vector<std::string> trace;
};

class SaveFileSystems : public GameTest {
  protected:
    // Loads, earns and saves f in a child process: as "nobody" when asked and the tests run as
    // root (otherwise as the user running them), stopped if it waits 10 s on anything. The case
    // is laid once the child runs, and before is what the folder then holds.
    ChildRun runInChild(const SaveFile &f, const Case &c, Snapshot &before) {
        int fds[2], go[2];
        ChildRun r;
        if (pipe(fds) != 0 || pipe(go) != 0) return {"pipe failed", "", {}};
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            close(go[1]);
            signal(SIGALRM, SIG_DFL);
            alarm(10);
            char ready;
            if (read(go[0], &ready, 1) != 1) _exit(5);
            if (c.asNobody && geteuid() == 0 &&
                (setgroups(0, NULL) != 0 || setgid(nobodyGid) != 0 || setuid(nobodyUid) != 0))
                _exit(2);
            std::string out = hex(f.load()) + "\n";
            if (c.limit) {
                signal(SIGXFSZ, SIG_IGN); // a refused write fails instead of killing
                rlimit lim = {c.limit, c.limit};
                if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
            }
            savesTraced = true;
            f.earnAndSave();
            savesTraced = false;
            for (const std::string &t : saveTrace) out += t + "\n";
            if (write(fds[1], out.data(), out.size()) != (ssize_t)out.size()) _exit(4);
            _exit(0);
        }
        close(fds[1]);
        close(go[0]);
        childPid = pid;
        c.lay(f);
        before = snapshot();
        if (write(go[1], "g", 1) != 1) r.failed = "the child was not started";
        close(go[1]);
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, (size_t)n);
        close(fds[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        if (WIFSIGNALED(st))
            r.failed = WTERMSIG(st) == SIGALRM ? "waited 10 s" : "killed by a signal";
        else if (WEXITSTATUS(st) != 0)
            r.failed = "exit status " + std::to_string(WEXITSTATUS(st));
        size_t nl = got.find('\n');
        r.loaded = got.substr(0, nl);
        // The flushed files' paths come from the kernel, whole: shown relative to the folder.
        char real[PATH_MAX];
        std::string here = realpath(".", real) ? real : dir;
        for (size_t at = nl; at != std::string::npos && at + 1 < got.size();) {
            size_t end = got.find('\n', at + 1);
            std::string line = got.substr(at + 1, end - at - 1);
            if (line == "fsync " + here) line = "fsync .";
            if (line.compare(0, 6 + here.size() + 1, "fsync " + here + "/") == 0)
                line = "fsync " + line.substr(6 + here.size() + 1);
            r.trace.push_back(line);
            at = end;
        }
        return r;
    }

    uid_t nobodyUid = 65534;
    gid_t nobodyGid = 65534;
};

TEST_F(SaveFileSystems, LoadsWhatItCanWithoutWaitingAndNeverLosesASave) {
    if (const passwd *pw = getpwnam("nobody")) nobodyUid = pw->pw_uid, nobodyGid = pw->pw_gid;
    const bool root = geteuid() == 0;
    const mode_t mask = umask(0);
    umask(mask);
    for (const Case &c : fileSystemCases) {
        for (const SaveFile &f : saveFiles) {
            TearDown();
            SetUp();
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            if (!root && c.route == RENAME_REFUSED) continue; // needs a file of another user
            if (c.asNobody && root) {
                ASSERT_EQ(chown(".", nobodyUid, nobodyGid), 0);
            }
            Snapshot before;
            ChildRun r = runInChild(f, c, before);
            chmod(dir.c_str(), 0755); // so that the folder can be cleared whoever runs the tests
            EXPECT_EQ(r.failed, "");
            EXPECT_EQ(r.loaded, hex(c.readsOld ? f.old : f.none)) << "what the run loaded";
            std::string target = std::string(c.folder) + f.name;
            EXPECT_EQ(r.trace, traceOf(c.route, target, childPid)) << "how it reached the disk";
            Snapshot expect = before;
            if (c.route != NOTHING) {
                auto old = before.find(target);
                unsigned mode = old != before.end() ? old->second.mode : 0666 & ~mask;
                expect[target] = {"file", mode, hex(c.readsOld ? f.saved : f.savedAfresh)};
            }
            EXPECT_EQ(snapshot(), expect) << "what the folder holds after the run";
        }
    }
}

} // namespace
