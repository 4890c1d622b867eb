// What every platform's save does the same way: the bytes to write kept up to date with what
// another copy of the game saved meanwhile. For the platform files that save; nothing else uses it.
#pragma once

#include "shell/savefile.h"

constexpr int MAX_SAVE = 64;    // bytes: more than the largest save the game writes
constexpr int MERGE_ROUNDS = 3; // readings before the replacing, for copies that keep saving

struct PendingSave {
    const char *name;
    int count;                        // bytes to write, 1..MAX_SAVE
    SaveMerge merge;                  // NULL: the bytes are written as given
    unsigned char bytes[MAX_SAVE];    // what is to be written
    unsigned char disk[MAX_SAVE + 1]; // what the file held at the last reading
    int got;                          // how many of them; 0: no file
};

// Reads name and takes up what it holds. False when nothing is to be written: count out of range,
// a file there that cannot be read or that merge refuses (what it holds is unknown), or one that
// holds the bytes already.
bool beginSave(PendingSave *s, const char *name, const unsigned char *given, int count,
               SaveMerge merge);
// Reads name again, just before the replacing: 1 when another copy saved something the bytes
// did not hold, which they now do (write them again, then ask again, up to MERGE_ROUNDS times);
// 0 when nothing new is there; -1 when the file cannot be read or taken up any more (do not
// replace it).
int takeUpLaterSaves(PendingSave *s);
