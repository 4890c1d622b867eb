// The game's icon in every size a desktop asks for, drawn from the game's own art: the menu's
// emblem for the small sizes, the remedy vial on a tile of the play area's shade for the large.
#include "shell/icons.h"

#include <allegro.h>
#include <initializer_list>

#include "assets/smoothie.h"
#include "shell/common.h"

const int iconSizes[ICON_SIZES] = {16, 32, 48, 64, 128, 256};

namespace {

constexpr int TILE = 128;        // the vial's tile; the vial picture fits it at 1x
constexpr int LARGE_FROM = TILE; // sizes from here up show the vial, smaller ones the emblem

// The vial in the middle of a rounded tile of the play area's shade with a light rim.
BITMAP *vialTile() {
    BITMAP *vial = (BITMAP *)smoothie(FL_VIAL);
    BITMAP *tile = vial ? create_bitmap_ex(8, TILE, TILE) : NULL;
    if (!tile) {
        if (vial) destroy_bitmap(vial);
        return NULL;
    }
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

} // namespace

bool drawIcon(int size, uint32_t *argb) {
    bool known = false;
    for (int s : iconSizes) known = known || s == size;
    if (!known) return false;
    BITMAP *design = size >= LARGE_FROM ? vialTile() : (BITMAP *)smoothie(FL_MENU_CURSOR);
    if (!design) return false;
    bool fits = design->w == design->h && size % design->w == 0;
    if (fits) {
        PALETTE pal;
        paletteOfStep(0, 0, pal);
        const int scale = size / design->w;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                int c = getpixel(design, x / scale, y / scale);
                const RGB &p = pal[c];
                // 6-bit palette values to 8 bits, the top bits repeated so that 63 gives 255.
                uint32_t rgb = 0;
                for (int v : {p.r, p.g, p.b}) rgb = rgb << 8 | (uint32_t)((v << 2) | (v >> 4));
                // Colour 0 is see-through, but keeps the background's colour: a desktop that
                // scales the icon smoothly then blends in no dark fringe.
                argb[y * size + x] = c == 0 ? rgb : 0xff000000u | rgb;
            }
    }
    destroy_bitmap(design);
    return fits;
}
