// Saving a small file whole, so that a write failing part-way never costs what was saved before.
#include "shell/savefile.h"

#include <cstdio>
#include <string>

void saveWhole(const char *name, const unsigned char *bytes, int count) {
    std::string temp = std::string(name) + ".tmp";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    bool ok = true;
    for (int i = 0; i < count && ok; i++) ok = std::fputc(bytes[i], f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), name) != 0) std::remove(temp.c_str());
}
