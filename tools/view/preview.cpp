// Preview sheet: every built-in picture and both fonts, enlarged, in the normal palette, with
// flavour numbers, plus the title logo as it sits on the title screen. Writes one PNG.
//
//   build/preview sheet.png
#include <allegro.h>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/smoothie.h"
#include "pngout.h"
#include "shell/common.h"

namespace {

// Everything is drawn on one tall 8-bit bitmap of palette indexes, and colours are only worked out
// at the end, when main turns each index into RGB bytes for the PNG. The draw functions share a
// single Flow, which hands out the next free spot, so the order of the calls in main is the order
// on the sheet. Each of them puts a caption in the top 12 rows of its spot and the enlarged
// picture below.
constexpr int SHEET_W = 1400;
constexpr int SHEET_H = 2400;
constexpr int CHECK_A = 5, CHECK_B = 6; // palette entries showing transparency as a grey checker
constexpr int INK = 1;

// The order here is the order on the sheet. The two fonts are left out because drawFont has to
// turn their bitmaps into fonts first.
const int pictureFlavours[] = {
    FL_PARTICLE_SPECK, FL_PARTICLE_SPARKLE, FL_PARTICLE_BURST, FL_PARTICLE_SCATTER,
    FL_PARTICLE_RING,  FL_MENU_CURSOR,      FL_WINDOW_SHADOW,  FL_WINDOW_END,
    FL_BAR_TRACK,      FL_BAR_FILL,         FL_CHECKER,        FL_PULSE_LARGE,
    FL_PULSE_SMALL,    FL_ARMCHAIR,         FL_FLOOR_GLOW,     FL_VIAL,
    FL_LOGO_LEFT,      FL_LOGO_RIGHT};

void checker(BITMAP *bmp, int x1, int y1, int x2, int y2) {
    // Both corners are inclusive. The 8-pixel squares are aligned to the sheet, not to the
    // picture: (10, 22) gives 1 + 2, odd, so CHECK_A, while (16, 22) gives 2 + 2, even, so
    // CHECK_B.
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            putpixel(bmp, x, y, ((x / 8 + y / 8) & 1) ? CHECK_A : CHECK_B);
}

// Lays pictures out left to right, wrapping into rows.
struct Flow {
    int x = 10, y = 10, rowH = 0;
    // Returns the top left corner in ox, oy and moves on by the width plus a gap of 24. A 640-wide
    // item at x 10 leaves x at 674; a second ends at 1314 and still fits, but a third would pass
    // 1390 and starts a new row below the tallest item so far. The height must include the
    // caption.
    void place(int w, int h, int &ox, int &oy) {
        if (x + w > SHEET_W - 10) {
            x = 10;
            y += rowH + 24;
            rowH = 0;
        }
        ox = x;
        oy = y;
        x += w + 24;
        if (h > rowH) rowH = h;
    }
};

void drawPicture(BITMAP *sheet, Flow &flow, int flavour) {
    BITMAP *b = (BITMAP *)smoothie(flavour);
    if (!b) return;
    // Up to 40 pixels both ways gives 8x, larger 4x, and wider than 100 gives 2x whatever the
    // height: 40x40 becomes 320 wide, 41x40 becomes 164, and a width of 101 becomes 202.
    int scale = b->w <= 40 && b->h <= 40 ? 8 : 4;
    if (b->w > 100) scale = 2;
    int w = b->w * scale, h = b->h * scale, x, y;
    // The minimum width of 110 keeps the caption of a narrow picture from running into its
    // neighbour.
    flow.place(w > 110 ? w : 110, h + 12, x, y);
    textprintf_ex(sheet, font, x, y, INK, -1, "%d (%dx%d)", flavour, b->w, b->h);
    checker(sheet, x, y + 12, x + w - 1, y + 12 + h - 1);
    // The masked blit skips index 0, which lets the checker show through.
    masked_stretch_blit(b, sheet, 0, 0, b->w, b->h, x, y + 12, w, h);
    destroy_bitmap(b);
}

void drawFont(BITMAP *sheet, Flow &flow, int flavour, int scale) {
    BITMAP *carrier = (BITMAP *)smoothie(flavour);
    if (!carrier) return;
    FONT *f = grab_font_from_bitmap(carrier);
    // The font holds its own copy of the glyphs, so the carrier can go before any text is drawn.
    destroy_bitmap(carrier);
    if (!f) return;
    const char *lines[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789 THE QUICK BROWN FOX"};
    int lw = text_length(f, lines[1]) > text_length(f, lines[0]) ? text_length(f, lines[1])
                                                                 : text_length(f, lines[0]);
    int lh = text_height(f);
    BITMAP *tmp = create_bitmap_ex(8, lw, lh * 2 + 2);
    clear_to_color(tmp, 4);
    textout_ex(tmp, f, lines[0], 0, 0, 1, -1);
    textout_ex(tmp, f, lines[1], 0, lh + 2, 1, -1);
    int x, y;
    flow.place(tmp->w * scale, tmp->h * scale + 12, x, y);
    textprintf_ex(sheet, font, x, y, INK, -1, "%d (font, %d high)", flavour, lh);
    stretch_blit(tmp, sheet, 0, 0, tmp->w, tmp->h, x, y + 12, tmp->w * scale, tmp->h * scale);
    destroy_bitmap(tmp);
    destroy_font(f);
}

// The title screen's logo line at row ly with the pulse centred at px (0: none), 2x like the
// window.
void drawTitle(BITMAP *sheet, Flow &flow, int ly, int px, const char *label) {
    BITMAP *l = (BITMAP *)smoothie(FL_LOGO_LEFT), *r = (BITMAP *)smoothie(FL_LOGO_RIGHT);
    BITMAP *pulse = (BITMAP *)smoothie(px >= 160 ? FL_PULSE_LARGE : FL_PULSE_SMALL);
    if (!l || !r) return;
    BITMAP *scr = create_bitmap_ex(8, 320, 240);
    clear_to_color(scr, 4);
    // The two halves meet at column 160, the middle of the 320-wide screen.
    draw_sprite(scr, l, 160 - l->w, ly - l->h / 2);
    draw_sprite(scr, r, 160, ly - l->h / 2);
    // Any px up to 50 draws no pulse, not just 0. The pulse goes over the logo, centred one row
    // above its lower edge: a logo 40 high at row 120 puts it on row 139.
    if (pulse && px > 50)
        draw_sprite(scr, pulse, px - pulse->w / 2, ly + l->h / 2 - pulse->h / 2 - 1);
    int x, y;
    flow.place(640, 480 + 12, x, y);
    textprintf_ex(sheet, font, x, y, INK, -1, "%s", label);
    stretch_blit(scr, sheet, 0, 0, 320, 240, x, y + 12, 640, 480);
    for (BITMAP *b : {l, r, pulse, scr})
        if (b) destroy_bitmap(b);
}

// A picture as a game screen shows it: on the shade-2 play area, with a margin, at 4x.
void drawOnPlayArea(BITMAP *sheet, Flow &flow, BITMAP *pic, const char *label) {
    // A null picture is skipped and takes no room on the sheet. The caller keeps ownership of pic
    // and destroys it afterwards.
    if (!pic) return;
    constexpr int margin = 10, scale = 4;
    BITMAP *area = create_bitmap_ex(8, pic->w + 2 * margin, pic->h + 2 * margin);
    clear_to_color(area, 2);
    draw_sprite(area, pic, margin, margin);
    int x, y;
    flow.place(area->w * scale, area->h * scale + 12, x, y);
    textprintf_ex(sheet, font, x, y, INK, -1, "%s", label);
    stretch_blit(area, sheet, 0, 0, area->w, area->h, x, y + 12, area->w * scale, area->h * scale);
    destroy_bitmap(area);
}

// The faith-healing scene composed the way its screen builds it: the glow at (0, 31), then the
// chair at (53, 0), on a transparent 133 x 67 picture.
void drawScene(BITMAP *sheet, Flow &flow) {
    BITMAP *glow = (BITMAP *)smoothie(FL_FLOOR_GLOW), *chair = (BITMAP *)smoothie(FL_ARMCHAIR);
    if (glow && chair) {
        BITMAP *scene = create_bitmap_ex(8, 133, 67);
        // Index 0 is what draw_sprite skips, so the play area shade shows wherever neither sprite
        // covers the scene.
        clear_to_color(scene, 0);
        draw_sprite(scene, glow, 0, 31);
        draw_sprite(scene, chair, 53, 0);
        drawOnPlayArea(sheet, flow, scene, "faith healing scene on the play area");
        destroy_bitmap(scene);
    }
    // Kept outside the test above because one picture may have loaded without the other.
    for (BITMAP *b : {glow, chair})
        if (b) destroy_bitmap(b);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview <sheet.png>\n");
        return 2;
    }
    // No window is needed, as all drawing goes to memory bitmaps.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    setPalState(0);
    PALETTE pal;
    get_palette(pal);
    // Only this local copy gets the two greys; it is used when the sheet is converted below.
    pal[CHECK_A] = {40, 40, 40, 0};
    pal[CHECK_B] = {48, 48, 48, 0};
    BITMAP *sheet = create_bitmap_ex(8, SHEET_W, SHEET_H);
    clear_to_color(sheet, 4);
    Flow flow;
    drawFont(sheet, flow, FL_SMALL_FONT, 4);
    drawFont(sheet, flow, FL_LARGE_FONT, 3);
    for (int f : pictureFlavours) drawPicture(sheet, flow, f);
    drawScene(sheet, flow);
    BITMAP *vial = (BITMAP *)smoothie(FL_VIAL);
    drawOnPlayArea(sheet, flow, vial, "vial on the play area");
    if (vial) destroy_bitmap(vial);
    drawTitle(sheet, flow, 120, 200, "title: logo holding, large pulse");
    drawTitle(sheet, flow, 45, 110, "title: logo risen (menu), small pulse");
    // Cuts the image off 10 rows below the last row of items. The cap matters because getpixel
    // returns -1 outside the bitmap, which would index before the start of pal.
    int usedH = flow.y + flow.rowH + 10;
    if (usedH > SHEET_H) usedH = SHEET_H;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < usedH; y++)
        for (int x = 0; x < SHEET_W; x++) {
            const RGB &c = pal[getpixel(sheet, x, y)];
            // Allegro palette levels run from 0 to 63. Repeating the top two bits at the bottom
            // stretches them to the full byte range: 63 becomes 252 + 3 = 255, and 40 becomes 160
            // + 2 = 162.
            for (int v : {c.r, c.g, c.b}) rgb.push_back((unsigned char)((v << 2) | (v >> 4)));
        }
    destroy_bitmap(sheet);
    if (!pngout::write(argv[1], SHEET_W, usedH, rgb)) {
        std::fprintf(stderr, "preview: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
END_OF_MAIN()
