// The file calls of saving and reading the save files on POSIX systems: never through a link
// left in the way, never waiting on a FIFO or a device.
#include "shell/savefile.h"
#include "shell/savesys.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths are built in fixed buffers by hand: nothing else in the game needs the C++ runtime
// library, and a std::string here linked it in, a megabyte more peak memory at run time.
namespace {

constexpr int MAX_LINKS = 40; // links followed before a chain is taken for a loop

bool resolve(const char *name, char *path, int size) {
    size_t room = size < PATH_MAX ? (size_t)size : PATH_MAX; // the system takes no longer path
    if (std::strlen(name) >= room) return false;
    std::strcpy(path, name);
    for (int i = 0; i < MAX_LINKS; i++) {
        char to[PATH_MAX];
        ssize_t n = readlink(path, to, sizeof to - 1);
        if (n < 0) return errno == EINVAL || errno == ENOENT; // not a link, or nothing there yet
        to[n] = 0;
        // A relative link is relative to the folder that holds it.
        const char *slash = std::strrchr(path, '/');
        size_t keep = to[0] == '/' || !slash ? 0 : (size_t)(slash - path) + 1;
        if (keep + (size_t)n >= room) return false;
        std::memcpy(path + keep, to, (size_t)n + 1);
    }
    return false;
}

int inspect(const char *path, FileMarks *marks) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? TARGET_MISSING : TARGET_KEPT;
    if (!S_ISREG(st.st_mode) || access(path, W_OK) != 0) return TARGET_KEPT;
    *marks = st.st_mode & 07777; // the permissions
    return TARGET_FILE;
}

long processId() {
    return (long)getpid();
}

// Anything but a regular file that was opened is closed again.
SysFile regularOnly(int fd) {
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd < 0 ? NO_FILE : fd;
}

// O_NOFOLLOW and O_NONBLOCK: a link or a FIFO left under the name is not written through or
// waited on; nor is anything but a regular file written to. The new file keeps the old one's
// permissions from the start.
SysFile create(const char *path, const FileMarks *marks) {
    SysFile f = regularOnly(
        open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (f != NO_FILE && marks) fchmod((int)f, (mode_t)*marks);
    return f;
}

SysFile openExisting(const char *path) {
    return regularOnly(open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
}

bool writeFromStart(SysFile f, const unsigned char *bytes, int count) {
    if (lseek((int)f, 0, SEEK_SET) != 0) return false;
    while (count > 0) {
        ssize_t n = write((int)f, bytes, (size_t)count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= (int)n;
    }
    return true;
}

bool flush(SysFile f) {
    return fsync((int)f) == 0;
}

bool cut(SysFile f, int length) {
    return ftruncate((int)f, length) == 0;
}

bool closeFile(SysFile f) {
    return close((int)f) == 0;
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

// The permissions went with the new file when it was made.
bool replace(const char *from, const char *to, const FileMarks *) {
    if (rename(from, to) != 0) return false;
    syncFolder(to);
    return true;
}

void removeFile(const char *path) {
    unlink(path);
}

void eachBeside(const char *path, void (*seen)(const char *entry, void *with), void *with) {
    const char *slash = std::strrchr(path, '/');
    size_t keep = slash ? (size_t)(slash - path) + 1 : 0;
    char folder[PATH_MAX + 2], entry[PATH_MAX];
    std::memcpy(folder, path, keep);
    std::strcpy(folder + keep, keep ? "." : "./"); // "dir/." or "./"
    DIR *d = opendir(folder);
    if (!d) return;
    std::memcpy(entry, path, keep);
    while (const dirent *e = readdir(d)) {
        if (keep + std::strlen(e->d_name) >= sizeof entry) continue;
        std::strcpy(entry + keep, e->d_name);
        seen(entry, with);
    }
    closedir(d);
}

// A process that runs but belongs to someone else still runs.
bool processGone(long id) {
    return id > 0 && (pid_t)id == id && kill((pid_t)id, 0) != 0 && errno == ESRCH;
}

} // namespace

SaveCalls saveCalls = {
    resolve, inspect,   processId, create,     openExisting, writeFromStart, flush,
    cut,     closeFile, replace,   removeFile, eachBeside,   processGone,
};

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
