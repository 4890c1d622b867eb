// Reading and saving the small save files on POSIX systems, without ever losing what is in them
// or waiting on them.
#include "shell/savefile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths are built in fixed buffers by hand: nothing else in the game needs the C++ runtime
// library, and a std::string here linked it in, a megabyte more peak memory at run time.
namespace {

constexpr int MAX_LINKS = 40; // links followed before a chain is taken for a loop

// Sets path to where name's symbolic links lead: the file a save replaces. It need not exist
// yet (a link to a file not yet made). False for a loop, a path too long or a link unreadable.
bool followLinks(const char *name, char *path) {
    if (std::strlen(name) >= PATH_MAX) return false;
    std::strcpy(path, name);
    for (int i = 0; i < MAX_LINKS; i++) {
        char to[PATH_MAX];
        ssize_t n = readlink(path, to, sizeof to - 1);
        if (n < 0) return errno == EINVAL || errno == ENOENT; // not a link, or nothing there yet
        to[n] = 0;
        // A relative link is relative to the folder that holds it.
        const char *slash = std::strrchr(path, '/');
        size_t keep = to[0] == '/' || !slash ? 0 : (size_t)(slash - path) + 1;
        if (keep + (size_t)n >= PATH_MAX) return false;
        std::memcpy(path + keep, to, (size_t)n + 1);
    }
    return false;
}

bool writeAll(int fd, const unsigned char *bytes, int count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, (size_t)count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= (int)n;
    }
    return true;
}

// The rename is on disk only once the folder holding it is.
void syncFolder(const char *path) {
    char dir[PATH_MAX];
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(dir, ".");
    } else {
        size_t n = slash == path ? 1 : (size_t)(slash - path);
        std::memcpy(dir, path, n);
        dir[n] = 0;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The old way, for a folder that takes no new file: the bytes first, then the length, so that a
// write that fails leaves the old bytes after what it wrote rather than a cut file.
void saveInPlace(const char *path, const unsigned char *bytes, int count) {
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAll(fd, bytes, count) &&
        ftruncate(fd, count) == 0)
        fsync(fd);
    close(fd);
}

} // namespace

FILE *openSave(const char *name, int *kept) {
    *kept = 0;
    struct stat st;
    if (stat(name, &st) != 0) {
        *kept = errno != ENOENT; // a loop of links or a folder barred: there may be a save
        return NULL;
    }
    // Opening without waiting and checking again what was opened: the file may have been
    // swapped for a FIFO, whose plain opening waits for a writer that never comes.
    int fd = S_ISREG(st.st_mode) ? open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    FILE *f = NULL;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) f = fdopen(fd, "rb");
    if (!f) {
        if (fd >= 0) close(fd);
        *kept = 1;
    }
    return f;
}

namespace {

constexpr int MAX_SAVE = 64;    // bytes: more than the largest save the game writes
constexpr int MERGE_ROUNDS = 3; // readings before the replacing, for copies that keep saving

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

} // namespace

void saveWhole(const char *name, const unsigned char *given, int count, SaveMerge merge) {
    if (count > MAX_SAVE) return;
    unsigned char bytes[MAX_SAVE], disk[MAX_SAVE + 1];
    std::memcpy(bytes, given, (size_t)count);
    int got = readNow(name, disk, count + 1);
    if (got < 0) return; // there, but unreadable: what it holds is unknown
    if (merge) merge(disk, got, bytes);
    if (got == count && std::memcmp(disk, bytes, (size_t)count) == 0) return; // holds them already

    char path[PATH_MAX], temp[PATH_MAX + 32];
    if (!followLinks(name, path)) return;
    struct stat st;
    bool exists = lstat(path, &st) == 0;
    if (!exists && errno != ENOENT) return;
    // Only a regular file is ours to replace, and one made read-only is kept as it is, as the
    // in-place write would.
    if (exists && (!S_ISREG(st.st_mode) || access(path, W_OK) != 0)) return;
    // Named by the process, so that two copies of the game saving at once never share one.
    std::snprintf(temp, sizeof temp, "%s.%ld.tmp", path, (long)getpid());

    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO left under the temporary's name is not
    // written through or waited on; nor is anything but a regular file written to.
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat tst;
    if (fd >= 0 && (fstat(fd, &tst) != 0 || !S_ISREG(tst.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (exists) saveInPlace(path, bytes, count);
        return;
    }
    if (exists) fchmod(fd, st.st_mode & 07777); // the new file keeps the old one's permissions
    bool ok = writeAll(fd, bytes, count) && fsync(fd) == 0;
    // Another copy of the game may have saved while this save was written and flushed: what the
    // file holds is read once more just before it is replaced, and taken up.
    for (int round = 0; ok && merge && round < MERGE_ROUNDS; round++) {
        unsigned char now[MAX_SAVE + 1], before[MAX_SAVE];
        int n = readNow(name, now, count + 1);
        if (n < 0) ok = false;
        if (!ok || (n == got && std::memcmp(now, disk, (size_t)n) == 0)) break;
        std::memcpy(disk, now, (size_t)n);
        got = n;
        std::memcpy(before, bytes, (size_t)count);
        merge(disk, got, bytes);
        if (std::memcmp(before, bytes, (size_t)count) == 0) break;
        ok = lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes, count) && fsync(fd) == 0;
    }
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temp);
        return;
    }
    if (rename(temp, path) != 0) {
        // A file mounted on its own, or another user's in a sticky folder: it cannot be
        // replaced, but it may still be written.
        unlink(temp);
        if (exists) saveInPlace(path, bytes, count);
        return;
    }
    syncFolder(path);
}
