// Reading and saving the small save files on Windows, without ever losing what is in them or
// waiting on them.
#include "shell/savefile.h"
#include "shell/savemerge.h"

#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr int PATH_CHARS = 32768; // the longest path Windows takes, with the \\?\ form

// A handle of a file on a disk: not a pipe, a console or another device, which could block.
bool onDisk(HANDLE h) {
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

bool writeAll(HANDLE h, const unsigned char *bytes, int count) {
    while (count > 0) {
        DWORD n = 0;
        if (!WriteFile(h, bytes, (DWORD)count, &n, NULL) || n == 0) return false;
        bytes += n;
        count -= (int)n;
    }
    return true;
}

// Sets path to the file a save of name replaces: name itself, or where its symbolic link leads.
// False where name cannot be read as a path, or is a link that cannot be followed (one whose
// target is missing is not saved through).
bool target(const char *name, wchar_t *path) {
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, path, PATH_CHARS)) return false;
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = GetFinalPathNameByHandleW(h, path, PATH_CHARS - 8, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    return n > 0 && n < PATH_CHARS - 8; // room left for ".tmp"
}

// The old way, for a folder that takes no new file: the bytes first, then the length, so that a
// write that fails leaves the old bytes after what it wrote rather than a cut file.
void saveInPlace(const wchar_t *path, const unsigned char *bytes, int count) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (onDisk(h) && writeAll(h, bytes, count) &&
        SetFilePointer(h, count, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(h))
        FlushFileBuffers(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// Writes the bytes over the start of h's file and flushes them.
bool writeFromStart(HANDLE h, const unsigned char *bytes, int count) {
    return SetFilePointer(h, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           writeAll(h, bytes, count) && FlushFileBuffers(h);
}

} // namespace

FILE *openSave(const char *name, int *kept) {
    *kept = 0;
    DWORD attr = GetFileAttributesA(name);
    if (attr == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError(); // a folder barred, a name taken by a device: there may be a save
        *kept = e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND;
        return NULL;
    }
    HANDLE h = attr & FILE_ATTRIBUTE_DIRECTORY
                   ? INVALID_HANDLE_VALUE
                   : CreateFileA(name, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    int fd = onDisk(h) ? _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY) : -1;
    FILE *f = fd >= 0 ? _fdopen(fd, "rb") : NULL;
    if (!f) {
        if (fd >= 0)
            _close(fd); // closes the handle too
        else if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        *kept = 1;
    }
    return f;
}

void saveWhole(const char *name, const unsigned char *given, int count, SaveMerge merge) {
    PendingSave save;
    if (!beginSave(&save, name, given, count, merge)) return;
    const unsigned char *bytes = save.bytes;

    static wchar_t path[PATH_CHARS], temp[PATH_CHARS];
    if (!target(name, path)) return;
    DWORD attr = GetFileAttributesW(path);
    bool exists = attr != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return;
    // Only a file is ours to replace, and one made read-only is kept as it is, as the in-place
    // write would.
    if (exists && (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return;
    // Named by the process, so that two copies of the game saving at once never share one.
    wsprintfW(temp, L"%s.%lu.tmp", path, GetCurrentProcessId());

    // Whatever was left under the temporary's name goes first (a link itself, not its target),
    // and the temporary is made anew: nothing is written through a link or into a device.
    DeleteFileW(temp);
    HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (!onDisk(h)) {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (exists) saveInPlace(path, bytes, count);
        return;
    }
    bool ok = writeFromStart(h, bytes, count);
    // Another copy of the game may have saved while this save was written and flushed: what the
    // file holds is read once more just before it is replaced, and taken up.
    for (int round = 0; ok && round < MERGE_ROUNDS; round++) {
        int taken = takeUpLaterSaves(&save);
        if (taken < 0) ok = false;
        if (taken <= 0) break;
        ok = writeFromStart(h, bytes, count);
    }
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(temp);
        return;
    }
    // The new file keeps the old one's hidden, system and archive marks.
    if (exists)
        SetFileAttributesW(temp,
                           attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    // Replaced in one step, and on the disk before the call returns: a power loss leaves the old
    // save or the new one.
    if (!MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The save is held open by another program without leave to replace it, or the folder
        // takes no renaming: it may still be written.
        DeleteFileW(temp);
        if (exists) saveInPlace(path, bytes, count);
    }
}
