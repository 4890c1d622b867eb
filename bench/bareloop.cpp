// The yardstick for the game's idle cost: a bare Allegro program running the plain loop (clear a
// 320x240 picture, one rectangle, stretch it to the 640x480 window, rest 1 ms), nothing else.
#include <allegro.h>

namespace {
volatile int closeRequested = 0;
void onClose() {
    closeRequested = 1;
}
} // namespace

int main() {
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) return 1;
    install_keyboard();
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) return 1;
    set_window_title("Bare loop");
    set_close_button_callback(onClose);
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; i++) pal[i] = {58, 54, 39, 0};
    pal[1] = {14, 14, 10, 0};
    set_palette(pal);
    BITMAP *buf = create_bitmap(320, 240);
    while (!closeRequested) {
        clear_to_color(buf, 4);
        rectfill(buf, 100, 100, 200, 150, 1);
        stretch_blit(buf, screen, 0, 0, 320, 240, 0, 0, 640, 480);
        rest(1);
    }
    destroy_bitmap(buf);
    return 0;
}
END_OF_MAIN()
