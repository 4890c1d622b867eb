// Draws the game's desktop icon from its own art: the remedy vial on the dark play-area shade.
//
//   build/icon panacella.png
#include <allegro.h>
#include <cstdio>
#include <vector>

#include "assets/smoothie.h"
#include "pngout.h"
#include "shell/common.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon <out.png>\n");
        return 2;
    }
    constexpr int SIZE = 128;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    setPalState(0);
    PALETTE pal;
    get_palette(pal);
    BITMAP *vial = (BITMAP *)smoothie(22);
    BITMAP *icon = create_bitmap_ex(8, SIZE, SIZE);
    if (!vial || !icon) {
        std::fprintf(stderr, "icon: the vial picture did not decode\n");
        return 1;
    }
    // A rounded tile of the play area's shade with a light rim, the vial in its middle.
    clear_to_color(icon, 0);
    rectfill(icon, 8, 0, SIZE - 9, SIZE - 1, 3);
    rectfill(icon, 0, 8, SIZE - 1, SIZE - 9, 3);
    for (int cx : {8, SIZE - 9})
        for (int cy : {8, SIZE - 9}) circlefill(icon, cx, cy, 8, 3);
    rectfill(icon, 10, 3, SIZE - 11, SIZE - 4, 2);
    rectfill(icon, 3, 10, SIZE - 4, SIZE - 11, 2);
    for (int cx : {10, SIZE - 11})
        for (int cy : {10, SIZE - 11}) circlefill(icon, cx, cy, 7, 2);
    draw_sprite(icon, vial, (SIZE - vial->w) / 2, (SIZE - vial->h) / 2);
    std::vector<unsigned char> rgba; // colour 0 stays transparent
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            int c = getpixel(icon, x, y);
            const RGB &p = pal[c];
            for (int v : {p.r, p.g, p.b}) rgba.push_back((unsigned char)((v << 2) | (v >> 4)));
            rgba.push_back(c == 0 ? 0 : 255);
        }
    destroy_bitmap(vial);
    destroy_bitmap(icon);
    if (!pngout::write(argv[1], SIZE, SIZE, rgba, true)) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
END_OF_MAIN()
