// The file calls of saving and reading the save files on Windows: never into a pipe, a console
// or another device, which could block.
#include "shell/savefile.h"
#include "shell/savesys.h"

#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr int PATH_CHARS = 32768; // the longest path Windows takes, with the \\?\ form

// The save's paths travel as UTF-8, which holds any path Windows takes; its calls take UTF-16.
// Two buffers, for the two paths of a rename.
const wchar_t *wide(const char *path, int which) {
    static wchar_t buffers[2][PATH_CHARS];
    wchar_t *w = buffers[which];
    return MultiByteToWideChar(CP_UTF8, 0, path, -1, w, PATH_CHARS) ? w : NULL;
}

// A handle of a file on a disk: not a pipe, a console or another device, which could block.
bool onDisk(HANDLE h) {
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

SysFile diskOnly(HANDLE h) {
    if (onDisk(h)) return (SysFile)h;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return NO_FILE;
}

// A link whose target is missing is not saved through.
bool resolve(const char *name, char *path, int size) {
    static wchar_t w[PATH_CHARS];
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, w, PATH_CHARS)) return false;
    DWORD attr = GetFileAttributesW(w);
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
        HANDLE h = CreateFileW(w, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD n = GetFinalPathNameByHandleW(h, w, PATH_CHARS - 8, FILE_NAME_NORMALIZED);
        CloseHandle(h);
        if (n == 0 || n >= PATH_CHARS - 8) return false; // room left for ".tmp"
    }
    return WideCharToMultiByte(CP_UTF8, 0, w, -1, path, size, NULL, NULL) > 0;
}

// A read-only file is kept as it is. Its replacement keeps its hidden, system and archive marks.
int inspect(const char *path, FileMarks *marks) {
    const wchar_t *w = wide(path, 0);
    if (!w) return TARGET_KEPT;
    DWORD attr = GetFileAttributesW(w);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TARGET_MISSING : TARGET_KEPT;
    if (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return TARGET_KEPT;
    *marks = attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return TARGET_FILE;
}

long processId() {
    return (long)GetCurrentProcessId();
}

// Whatever was left under the name goes first (a link itself, not its target), and the file is
// made anew: nothing is written through a link or into a device. The marks are set at the
// replacing, once the bytes are written.
SysFile create(const char *path, const FileMarks *) {
    const wchar_t *w = wide(path, 0);
    if (!w) return NO_FILE;
    DeleteFileW(w);
    return diskOnly(
        CreateFileW(w, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
}

SysFile openExisting(const char *path) {
    const wchar_t *w = wide(path, 0);
    if (!w) return NO_FILE;
    return diskOnly(CreateFileW(w, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL));
}

bool writeFromStart(SysFile f, const unsigned char *bytes, int count) {
    HANDLE h = (HANDLE)f;
    if (SetFilePointer(h, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    while (count > 0) {
        DWORD n = 0;
        if (!WriteFile(h, bytes, (DWORD)count, &n, NULL) || n == 0) return false;
        bytes += n;
        count -= (int)n;
    }
    return true;
}

bool flush(SysFile f) {
    return FlushFileBuffers((HANDLE)f) != 0;
}

bool cut(SysFile f, int length) {
    HANDLE h = (HANDLE)f;
    return SetFilePointer(h, length, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(h);
}

bool closeFile(SysFile f) {
    return CloseHandle((HANDLE)f) != 0;
}

// Replaced in one step, and on the disk before the call returns. It fails where the save is held
// open by another program without leave to replace it, or the folder takes no renaming.
bool replace(const char *from, const char *to, const FileMarks *marks) {
    const wchar_t *f = wide(from, 0), *t = wide(to, 1);
    if (!f || !t) return false;
    if (marks) SetFileAttributesW(f, (DWORD)*marks);
    return MoveFileExW(f, t, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void removeFile(const char *path) {
    if (const wchar_t *w = wide(path, 0)) DeleteFileW(w);
}

void eachBeside(const char *path, void (*seen)(const char *entry, void *with), void *with) {
    static char entry[SAVE_PATH_MAX];
    const char *cut = path;
    for (const char *c = path; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':') cut = c + 1;
    size_t keep = (size_t)(cut - path);
    std::memcpy(entry, path, keep);
    std::strcpy(entry + keep, "*");
    const wchar_t *pattern = wide(entry, 1);
    WIN32_FIND_DATAW found;
    HANDLE h = pattern ? FindFirstFileW(pattern, &found) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        int room = (int)(sizeof entry - keep);
        if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, entry + keep, room, NULL, NULL))
            seen(entry, with);
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

// A process that cannot be looked into (another user's) still runs; one whose id names no
// process, or that has ended but is still held open somewhere, has gone.
bool processGone(long id) {
    if (id <= 0 || (DWORD)id != (unsigned long)id) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)id);
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    CloseHandle(h);
    return gone;
}

} // namespace

SaveCalls saveCalls = {
    resolve, inspect,   processId, create,     openExisting, writeFromStart, flush,
    cut,     closeFile, replace,   removeFile, eachBeside,   processGone,
};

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
