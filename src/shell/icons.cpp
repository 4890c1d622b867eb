// The game's icon in every size a desktop asks for: the menu's yin-yang emblem, the one picture at
// every size. The smallest is the emblem itself, pixel for pixel; the larger ones draw the same
// figure afresh at their size, so that it stays sharp rather than blocky.
#include "shell/icons.h"

#include <allegro.h>
#include <cmath>
#include <initializer_list>

#include "assets/smoothie.h"
#include "shell/common.h"

const int iconSizes[ICON_SIZES] = {16, 32, 48, 64, 128, 256};

namespace {

constexpr int EMBLEM = 16; // the menu's emblem's size: the sizes up to it show it as it is

// The emblem's figure at size x size, each pixel a shade (0 see-through): a disc in a dark rim,
// split along the diagonal from its lower left to its upper right into a shade-2 half above and a
// shade-4 half below, each with its round head at one end of the diagonal, and in each head a dot
// of the other half's shade ringed in shade 3. The proportions are the 16x16 emblem's.
int figure(int size, int x, int y) {
    const double c = size / 2.0, r = size / 2.0;
    const double rim = size / 16.0 > 1 ? size / 24.0 + 0.5 : 1; // 1 pixel at 16, thicker above
    const double dot = r / 7, ring = r / 9;
    const double dx = x + 0.5 - c, dy = y + 0.5 - c;
    const double d = std::hypot(dx, dy);
    if (d > r) return 0;
    if (d > r - rim) return 1;
    // The heads' centres, half way out along the diagonal: shade 2's up right, shade 4's down left.
    const double h = (r - rim) / 2 / std::sqrt(2.0);
    const double to2 = std::hypot(dx - h, dy + h), to4 = std::hypot(dx + h, dy - h);
    if (to2 < dot) return 4;
    if (to4 < dot) return 2;
    if (to2 < dot + ring || to4 < dot + ring) return 3;
    if (to2 < (r - rim) / 2) return 2;
    if (to4 < (r - rim) / 2) return 4;
    return dx + dy < 0 ? 2 : 4; // above the diagonal or below it
}

} // namespace

bool drawIcon(int size, uint32_t *argb) {
    bool known = false;
    for (int s : iconSizes) known = known || s == size;
    if (!known) return false;
    BITMAP *emblem = (BITMAP *)smoothie(FL_MENU_CURSOR);
    if (!emblem) return false;
    const bool fits = emblem->w == EMBLEM && emblem->h == EMBLEM;
    if (fits) {
        PALETTE pal;
        paletteOfStep(0, 0, pal);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                int c = size <= EMBLEM ? getpixel(emblem, x, y) : figure(size, x, y);
                const RGB &p = pal[c];
                // 6-bit palette values to 8 bits, the top bits repeated so that 63 gives 255.
                uint32_t rgb = 0;
                for (int v : {p.r, p.g, p.b}) rgb = rgb << 8 | (uint32_t)((v << 2) | (v >> 4));
                // Colour 0 is see-through, but keeps the background's colour: a desktop that
                // scales the icon smoothly then blends in no dark fringe.
                argb[y * size + x] = c == 0 ? rgb : 0xff000000u | rgb;
            }
    }
    destroy_bitmap(emblem);
    return fits;
}
