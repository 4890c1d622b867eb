// What saving a file asks of the system: the few file calls the save protocol (savefile.cpp) is
// written over. Each platform's folder has a savesys.cpp that fills the table with its system's
// calls and defines openSave (savefile.h); nothing else of a save differs between systems.
#pragma once

#include <cstdint>

// Bytes of a path a save goes to, ended by a 0: the longest Windows path (32767 UTF-16 units)
// written in UTF-8. Paths in these calls are the system's own bytes on POSIX and UTF-8 on Windows.
constexpr int SAVE_PATH_MAX = 3 * 32768;

typedef intptr_t SysFile;        // an open file: a descriptor or a handle
constexpr SysFile NO_FILE = -1;  // no file was opened
typedef unsigned long FileMarks; // what a file's replacement keeps of it: permissions, attributes

// What a save finds where it is to go.
enum {
    TARGET_MISSING, // nothing there: a new file may be made
    TARGET_FILE,    // a regular file that this user may write: it may be replaced
    TARGET_KEPT,    // anything else (a folder, a device, a read-only file, a path that cannot be
                    // looked at): left alone
};

struct SaveCalls {
    // Where a save of name goes: name itself, or the file its symbolic links lead to (which need
    // not exist yet). False for a loop of links, a link that cannot be followed, or a path longer
    // than size - 1 bytes.
    bool (*resolve)(const char *name, char *path, int size);
    // What is at path, a TARGET_ value, looked at without following a link; for TARGET_FILE,
    // *marks is what its replacement is to keep of it.
    int (*inspect)(const char *path, FileMarks *marks);
    long (*processId)(); // this process's id: two copies of the game never share a temporary
    // Makes path as a new regular file open for writing, whatever was left under that name (a
    // link is never written through, a FIFO never waited on); given marks (else NULL), the file
    // takes them where this system sets them on a new file. NO_FILE when it cannot.
    SysFile (*create)(const char *path, const FileMarks *marks);
    // Opens the regular file at path for writing, in place, without waiting and without following
    // a link. NO_FILE when it cannot, or path is anything else.
    SysFile (*openExisting)(const char *path);
    // Writes count bytes at the start of f, all of them; false if any could not be written.
    bool (*writeFromStart)(SysFile f, const unsigned char *bytes, int count);
    bool (*flush)(SysFile f);           // f's bytes on the disk before it returns
    bool (*cut)(SysFile f, int length); // f ends after length bytes
    bool (*close)(SysFile f);           // false when what was written may not all be there
    // Renames from onto to in one step, replacing the file there, and has the renaming on the
    // disk before it returns (a power loss leaves the old file or the new one); given marks, the
    // new file takes them where this system sets them on a replacement. False when to cannot be
    // replaced (from is then still there).
    bool (*replace)(const char *from, const char *to, const FileMarks *marks);
    void (*remove)(const char *path); // removes the file at path, or the link itself
    // Calls seen with the path of each entry of the folder that holds path: path's folder part as
    // path writes it, then the entry's name.
    void (*eachBeside)(const char *path, void (*seen)(const char *entry, void *with), void *with);
    bool (*processGone)(long id); // true only when no running process has this id
};
extern SaveCalls saveCalls; // the platform's calls unless a test swaps some
