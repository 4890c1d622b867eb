// Draws the game's icons from its own art, one per size a desktop's hicolor theme asks for: the
// menu's yin-yang cursor for the small sizes, the remedy vial on a tile of the play area's shade
// for the large. Each size is its design enlarged a whole number of times, so every pixel of the
// art stays one sharp square of a game shade. The same pictures make the Windows program's icon.
//
//   build/icon build/icons            (writes build/icons/hicolor/<N>x<N>/apps/panacella.png)
//   build/icon --ico panacella.ico    (every size in one Windows icon file)
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/smoothie.h"
#include "icoout.h"
#include "pngout.h"
#include "shell/common.h"

static constexpr int TILE = 128; // the vial's tile; the vial picture fits it at 1x

// The vial in the middle of a rounded tile of the play area's shade with a light rim.
static BITMAP *vialTile() {
    BITMAP *vial = (BITMAP *)smoothie(22);
    BITMAP *tile = create_bitmap_ex(8, TILE, TILE);
    if (!vial || !tile) return nullptr;
    clear_to_color(tile, 0);
    rectfill(tile, 8, 0, TILE - 9, TILE - 1, 3);
    rectfill(tile, 0, 8, TILE - 1, TILE - 9, 3);
    for (int cx : {8, TILE - 9})
        for (int cy : {8, TILE - 9}) circlefill(tile, cx, cy, 8, 3);
    rectfill(tile, 10, 3, TILE - 11, TILE - 4, 2);
    rectfill(tile, 3, 10, TILE - 4, TILE - 11, 2);
    for (int cx : {10, TILE - 11})
        for (int cy : {10, TILE - 11}) circlefill(tile, cx, cy, 7, 2);
    draw_sprite(tile, vial, (TILE - vial->w) / 2, (TILE - vial->h) / 2);
    destroy_bitmap(vial);
    return tile;
}

// Which design each size is drawn from: 0 the 16x16 cursor, 1 the vial tile.
static const struct {
    int size, design;
} sizes[] = {{16, 0}, {32, 0}, {48, 0}, {64, 0}, {128, 1}, {256, 1}};

// The design enlarged to size x size as RGBA, colour 0 transparent.
static std::vector<unsigned char> iconPixels(BITMAP *design, int size, const PALETTE pal) {
    const int scale = size / design->w;
    std::vector<unsigned char> rgba;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int c = getpixel(design, x / scale, y / scale);
            const RGB &p = pal[c];
            // 6-bit palette values to 8 bits, the top bits repeated so that 63 gives 255.
            for (int v : {p.r, p.g, p.b}) rgba.push_back((unsigned char)((v << 2) | (v >> 4)));
            rgba.push_back(c == 0 ? 0 : 255);
        }
    return rgba;
}

static bool writePngs(const std::string &folder, const std::vector<icoout::Image> &images) {
    for (const icoout::Image &im : images) {
        const std::string n = std::to_string(im.size);
        const std::string dir = folder + "/hicolor/" + n + "x" + n + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!pngout::write((dir + "/panacella.png").c_str(), im.size, im.size, im.rgba, true)) {
            std::fprintf(stderr, "icon: cannot write %s/panacella.png\n", dir.c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char **argv) {
    const bool ico = argc == 3 && std::string(argv[1]) == "--ico";
    if (argc != 2 && !ico) {
        std::fprintf(stderr, "usage: icon <folder> | icon --ico <file.ico>\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    setPalState(0);
    PALETTE pal;
    get_palette(pal);
    BITMAP *designs[2] = {(BITMAP *)smoothie(12), vialTile()};
    for (BITMAP *d : designs)
        if (!d || d->w != d->h) {
            std::fprintf(stderr, "icon: a design did not decode, or is not square\n");
            return 1;
        }
    std::vector<icoout::Image> images;
    for (const auto &s : sizes) {
        BITMAP *design = designs[s.design];
        if (s.size % design->w != 0) {
            std::fprintf(stderr, "icon: %d is no whole multiple of its design\n", s.size);
            return 1;
        }
        images.push_back({s.size, iconPixels(design, s.size, pal)});
    }
    for (BITMAP *d : designs) destroy_bitmap(d);
    if (!ico) return writePngs(argv[1], images) ? 0 : 1;
    if (!pngout::save(argv[2], icoout::encode(images))) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
END_OF_MAIN()
