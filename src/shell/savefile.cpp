// Saving the small save files without ever losing what is in them or waiting on them: the one
// sequence every platform follows, over the file calls of its savesys.cpp.
#include "shell/savefile.h"
#include "shell/savesys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SAVE = 64;    // bytes: more than the largest save the game writes
constexpr int MERGE_ROUNDS = 3; // readings before the replacing, for copies that keep saving
constexpr int TEMP_SUFFIX = 32; // bytes of ".<process id>.tmp" and more

// A save under way: the bytes to write, kept up to date with what another copy of the game saved
// meanwhile.
struct PendingSave {
    const char *name;
    int count;                        // bytes to write, 1..MAX_SAVE
    SaveMerge merge;                  // NULL: the bytes are written as given
    unsigned char bytes[MAX_SAVE];    // what is to be written
    unsigned char disk[MAX_SAVE + 1]; // what the file held at the last reading
    int got;                          // how many of them; 0: no file
};

// What name holds now, up to max bytes into buf: how many, 0 for no file, -1 for a file that is
// there but cannot be read.
int readNow(const char *name, unsigned char *buf, int max) {
    int kept;
    FILE *f = openSave(name, &kept);
    if (!f) return kept ? -1 : 0;
    int n = (int)std::fread(buf, 1, (size_t)max, f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? -1 : n;
}

// What beginSave, writeTemporary and the in-place write come to.
enum { SAVE_FAILED, SAVE_WRITE, SAVE_DONE }; // could not be written; go on; written or left alone

// Reads name and takes up what it holds. SAVE_DONE when nothing is to be written: a file there
// that cannot be read or that merge refuses (what it holds is unknown), or one that holds the
// bytes already.
int beginSave(PendingSave *s, const char *name, const unsigned char *given, int count,
              SaveMerge merge) {
    if (count < 1 || count > MAX_SAVE) return SAVE_FAILED;
    s->name = name;
    s->count = count;
    s->merge = merge;
    std::memcpy(s->bytes, given, (size_t)count);
    s->got = readNow(name, s->disk, count + 1);
    if (s->got < 0) return SAVE_DONE;
    if (merge && !merge(s->disk, s->got, s->bytes)) return SAVE_DONE; // left alone
    bool same = s->got == count && std::memcmp(s->disk, s->bytes, (size_t)count) == 0;
    return same ? SAVE_DONE : SAVE_WRITE;
}

// Reads name again, just before the replacing: 1 when another copy saved something the bytes
// did not hold, which they now do (write them again, then ask again, up to MERGE_ROUNDS times);
// 0 when nothing new is there; -1 when the file cannot be read or taken up any more (do not
// replace it).
int takeUpLaterSaves(PendingSave *s) {
    if (!s->merge) return 0;
    unsigned char now[MAX_SAVE + 1], before[MAX_SAVE];
    int n = readNow(s->name, now, s->count + 1);
    if (n < 0) return -1;
    if (n == s->got && std::memcmp(now, s->disk, (size_t)n) == 0) return 0;
    std::memcpy(s->disk, now, (size_t)n);
    s->got = n;
    std::memcpy(before, s->bytes, (size_t)s->count);
    if (!s->merge(s->disk, s->got, s->bytes)) return -1;
    return std::memcmp(before, s->bytes, (size_t)s->count) != 0;
}

// The old way, for a folder that takes no new file: the bytes first, then the length, so that a
// write that fails leaves the old bytes after what it wrote rather than a cut file.
bool saveInPlace(const char *path, const unsigned char *bytes, int count) {
    const SaveCalls &sys = saveCalls;
    SysFile f = sys.openExisting(path);
    if (f == NO_FILE) return false;
    bool ok = sys.writeFromStart(f, bytes, count) && sys.cut(f, count) && sys.flush(f);
    return sys.close(f) && ok;
}

// Writes the bytes into the temporary f and flushes them, again as long as another copy of the
// game has saved something since that they did not hold. SAVE_WRITE when the file is to replace
// the save; else SAVE_FAILED when a write or a flush failed, SAVE_DONE when the save can no
// longer be read (it is left alone).
int writeTemporary(SysFile f, PendingSave *save) {
    const SaveCalls &sys = saveCalls;
    if (!sys.writeFromStart(f, save->bytes, save->count) || !sys.flush(f)) return SAVE_FAILED;
    // Another copy of the game may have saved while this save was written and flushed: what the
    // file holds is read once more just before it is replaced, and taken up.
    for (int round = 0; round < MERGE_ROUNDS; round++) {
        int taken = takeUpLaterSaves(save);
        if (taken < 0) return SAVE_DONE;
        if (taken == 0) break;
        if (!sys.writeFromStart(f, save->bytes, save->count) || !sys.flush(f)) return SAVE_FAILED;
    }
    return SAVE_WRITE;
}

// The process id in a temporary's name after its target's: "<target>.<id>.tmp", the id's digits
// as processId gives them; 0 when entry is not named so.
long temporaryOwner(const char *entry, const char *target) {
    size_t n = std::strlen(target);
    if (std::strncmp(entry, target, n) != 0 || entry[n] != '.') return 0;
    const char *digits = entry + n + 1;
    if (*digits < '1' || *digits > '9') return 0;
    char *end;
    errno = 0;
    long id = std::strtol(digits, &end, 10);
    if (errno == ERANGE || std::strcmp(end, ".tmp") != 0) return 0;
    return id;
}

// One entry beside a save's target: removed when it is a temporary of the target's whose game
// is no longer running.
void removeIfLeft(const char *entry, void *target) {
    const SaveCalls &sys = saveCalls;
    long owner = temporaryOwner(entry, (const char *)target);
    if (owner == 0 || owner == sys.processId() || !sys.processGone(owner)) return;
    FileMarks marks;
    if (sys.inspect(entry, &marks) == TARGET_FILE) sys.remove(entry);
}

} // namespace

bool saveWhole(const char *name, const unsigned char *given, int count, SaveMerge merge) {
    const SaveCalls &sys = saveCalls;
    PendingSave save;
    int begun = beginSave(&save, name, given, count, merge);
    if (begun != SAVE_WRITE) return begun == SAVE_DONE;

    char path[SAVE_PATH_MAX], temp[SAVE_PATH_MAX + TEMP_SUFFIX];
    if (!sys.resolve(name, path, SAVE_PATH_MAX)) return false;
    // Only a regular file is ours to replace, and one made read-only is kept as it is, as the
    // in-place write would.
    FileMarks marks = 0;
    int target = sys.inspect(path, &marks);
    if (target == TARGET_KEPT) return false;
    bool exists = target == TARGET_FILE;
    const FileMarks *old = exists ? &marks : NULL; // the new file keeps the old one's marks
    // Named by the process, so that two copies of the game saving at once never share one.
    std::snprintf(temp, sizeof temp, "%s.%ld.tmp", path, sys.processId());

    SysFile f = sys.create(temp, old);
    if (f == NO_FILE) return exists && saveInPlace(path, save.bytes, count);
    int written = writeTemporary(f, &save);
    if (!sys.close(f) && written == SAVE_WRITE) written = SAVE_FAILED;
    if (written != SAVE_WRITE) {
        sys.remove(temp);
        return written == SAVE_DONE;
    }
    if (!sys.replace(temp, path, old)) {
        // The save cannot be replaced (a file mounted on its own, another user's in a sticky
        // folder, one held open without leave to replace it), but it may still be written.
        sys.remove(temp);
        return exists && saveInPlace(path, save.bytes, count);
    }
    return true;
}

void removeLeftTemporaries(const char *name) {
    char path[SAVE_PATH_MAX];
    if (saveCalls.resolve(name, path, SAVE_PATH_MAX))
        saveCalls.eachBeside(path, removeIfLeft, path);
}
