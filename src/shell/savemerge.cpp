// What every platform's save does the same way: reading the file again and taking up what another
// copy of the game saved there.
#include "shell/savemerge.h"

#include <cstring>

namespace {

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

bool beginSave(PendingSave *s, const char *name, const unsigned char *given, int count,
               SaveMerge merge) {
    if (count < 1 || count > MAX_SAVE) return false;
    s->name = name;
    s->count = count;
    s->merge = merge;
    std::memcpy(s->bytes, given, (size_t)count);
    s->got = readNow(name, s->disk, count + 1);
    if (s->got < 0) return false;
    if (merge && !merge(s->disk, s->got, s->bytes)) return false;
    return !(s->got == count && std::memcmp(s->disk, s->bytes, (size_t)count) == 0);
}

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
