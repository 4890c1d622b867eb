// Writes the game's desktop icons, one PNG per size a desktop's hicolor theme asks for, drawn by
// the game's own icon code: the same pictures the game gives its window; or all of them in one
// Windows icon file, which the Windows program carries.
//
//   build/icon build/icons            (writes build/icons/hicolor/<N>x<N>/apps/panacella.png)
//   build/icon --ico panacella.ico    (every size in one Windows icon file)
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "icoout.h"
#include "pngout.h"
#include "shell/icons.h"

// The icon of size x size as RGBA rows, as the PNG and the icon file want them; empty if it
// cannot be drawn.
static std::vector<unsigned char> iconPixels(int size) {
    std::vector<uint32_t> argb((size_t)size * size);
    std::vector<unsigned char> rgba;
    if (!drawIcon(size, argb.data())) return rgba;
    for (uint32_t p : argb)
        for (int shift : {16, 8, 0, 24}) rgba.push_back((unsigned char)(p >> shift));
    return rgba;
}

int main(int argc, char **argv) {
    const bool ico = argc == 3 && std::string(argv[1]) == "--ico";
    if (argc != 2 && !ico) {
        std::fprintf(stderr, "usage: icon <folder> | icon --ico <file.ico>\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    std::vector<icoout::Image> images;
    for (int size : iconSizes) {
        images.push_back({size, iconPixels(size)});
        if (images.back().rgba.empty()) {
            std::fprintf(stderr, "icon: cannot draw the %dx%d icon\n", size, size);
            return 1;
        }
    }
    if (ico) {
        if (pngout::save(argv[2], icoout::encode(images))) return 0;
        std::fprintf(stderr, "icon: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const icoout::Image &im : images) {
        const std::string n = std::to_string(im.size);
        const std::string dir = std::string(argv[1]) + "/hicolor/" + n + "x" + n + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!pngout::write((dir + "/panacella.png").c_str(), im.size, im.size, im.rgba, true)) {
            std::fprintf(stderr, "icon: cannot write %s/panacella.png\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
END_OF_MAIN()
