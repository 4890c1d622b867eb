// Writes the game's desktop icons, one PNG per size a desktop's hicolor theme asks for, drawn by
// the game's own icon code: the same pictures the game gives its window.
//
//   build/icon build/icons      (writes build/icons/hicolor/<N>x<N>/apps/panacella.png)
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pngout.h"
#include "shell/icons.h"

// The icon of size x size as RGBA rows, as the PNG wants them.
static bool writeIcon(const std::string &path, int size) {
    std::vector<uint32_t> argb((size_t)size * size);
    if (!drawIcon(size, argb.data())) return false;
    std::vector<unsigned char> rgba;
    for (uint32_t p : argb)
        for (int shift : {16, 8, 0, 24}) rgba.push_back((unsigned char)(p >> shift));
    return pngout::write(path.c_str(), size, size, rgba, true);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon <folder>\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    for (int size : iconSizes) {
        const std::string n = std::to_string(size);
        const std::string dir = std::string(argv[1]) + "/hicolor/" + n + "x" + n + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!writeIcon(dir + "/panacella.png", size)) {
            std::fprintf(stderr, "icon: cannot draw or write %s/panacella.png\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
END_OF_MAIN()
