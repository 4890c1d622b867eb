// Saving a small file whole, so that a write failing part-way never costs what was saved before.
#include "shell/savefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void saveWhole(const char *name, const unsigned char *bytes, int count) {
    // The temporary's name is built by hand: nothing else in the game needs the C++ runtime
    // library, and a std::string here linked it in, a megabyte more peak memory at run time.
    size_t n = std::strlen(name);
    char *temp = (char *)std::malloc(n + sizeof ".tmp");
    if (!temp) return;
    std::memcpy(temp, name, n);
    std::memcpy(temp + n, ".tmp", sizeof ".tmp");
    FILE *f = std::fopen(temp, "wb");
    if (f) {
        bool ok = true;
        for (int i = 0; i < count && ok; i++) ok = std::fputc(bytes[i], f) != EOF;
        ok = std::fclose(f) == 0 && ok;
        if (!ok || std::rename(temp, name) != 0) std::remove(temp);
    }
    std::free(temp);
}
