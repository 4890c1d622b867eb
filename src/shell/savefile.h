// Reading and saving the small save files without ever losing what is in them or waiting on them.
#pragma once

#include <cstdio>

// Opens name for binary reading when it is a regular file, itself or through symbolic links,
// without waiting on it: a FIFO, a device or a folder is not read. Null when it is missing or
// cannot be read. *kept becomes 1 when it is there all the same (the caller then saves nothing
// to it until a later reading succeeds, so that a save never replaces what could not be read),
// else 0.
FILE *openSave(const char *name, int *kept);

// Keeps in bytes (count of them) what the save file held, got bytes of it (0: no file; a file
// longer than count shows count + 1), that bytes would otherwise lose: another copy of the game
// may have saved there since this one read it. False when what the file holds is no save the game
// could have written (a value out of its range): it is then left alone, as a file that cannot be
// read is.
typedef bool (*SaveMerge)(const unsigned char *held, int got, unsigned char *bytes);

// Saves count bytes (64 at most) as the whole of name, after merge (when given) has taken up what
// name holds: read just before the bytes are written, and again just before they replace it. A
// file that cannot be read then is left alone, and one that already holds the bytes is not
// written. A symbolic link is followed and stays a link: its target is replaced. The bytes go to
// a temporary file of this process's own beside the target ("<target>.<process id>.tmp"), are
// flushed to disk and renamed onto the target, so that even a power loss leaves the old contents
// or the new ones, whole; a write that fails leaves the target as it was. Where no temporary can
// be made or renamed there (a folder that cannot be written) but the target exists and can be
// written, it is rewritten in place with one write. A target that is not a regular file, or that
// cannot be written, is left alone.
// False when the save could not be written (the folder or the file takes nothing); true when it
// was, or was deliberately left alone.
bool saveWhole(const char *name, const unsigned char *bytes, int count, SaveMerge merge);

// Removes the temporaries a save of name left when its game was stopped mid-way (a crash, a
// power cut): regular files named "<target>.<process id>.tmp" whose process no longer runs.
// Another running copy's temporary, or anything else, stays.
void removeLeftTemporaries(const char *name);
