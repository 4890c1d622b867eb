// The desktop's joystick: the real game with a fake pad the test makes, the library's Linux
// joystick device pointed (through its configuration file) at a FIFO carrying js_event
// records, which a preloaded library lets answer the device's ioctls. The pad's d-pad, stick
// and buttons move through the title's menus as the keys do, a held button holds.
#include "e2e.h"
#include "screens.h"

#include <fcntl.h>
#include <fstream>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakePad {
  public:
    explicit FakePad(const std::string &dir) : path(dir + "/js0") {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK); // never waits for the game's end
        std::ofstream(dir + "/allegro.cfg") << "[joystick]\njoystick_device = " << path << "\n";
    }
    ~FakePad() {
        if (fd >= 0) close(fd);
    }
    void event(int type, int number, int value) {
        js_event e = {0, (int16_t)value, (uint8_t)type, (uint8_t)number};
        EXPECT_EQ(write(fd, &e, sizeof e), (ssize_t)sizeof e);
    }
    void button(int b, bool down) { event(JS_EVENT_BUTTON, b, down); }
    void axis(int a, int value) { event(JS_EVENT_AXIS, a, value); }
    const std::string path;

  private:
    int fd = -1;
};

std::string padDir() {
    char tmpl[] = "/tmp/panacella-pad-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

// Holds an input until the picture shows pred, then lets it go; false at the deadline.
bool hold(Game &g, const std::function<void(bool)> &input, const ShotPred &pred) {
    input(true);
    bool seen = g.waitFor(pred, 10);
    input(false);
    return seen;
}

TEST(PadsE2E, TheJoysticksButtonsAndDirectionsAreTheGamesKeys) {
    const std::string dir = padDir();
    ASSERT_FALSE(dir.empty());
    FakePad pad(dir);
    Game::Start start;
    start.env = {"ALLEGRO=" + dir, "LD_PRELOAD=" + std::string(PANACELLA_FAKEJS),
                 "PANACELLA_FAKE_JS=" + pad.path};
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21})}}, start);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // B (button 1) is Escape: it skips the title sequence.
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.button(1, on); }, mainPageOnNewGame))
        << g.output();
    // The d-pad (the hat, axes 6 and 7) and the left stick (axes 0 and 1) are the arrows.
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.axis(7, on ? 32767 : 0); },
        [](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 1); }));
    // Held for a second, the stick moves the cursor once.
    pad.axis(1, 32767);
    EXPECT_TRUE(g.waitFor([](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 2); }, 10));
    for (int i = 0; i < 20; i++) {
        Shot s = g.shot();
        EXPECT_TRUE(cursorOnlyOn(s, MAIN_MENU, 2))
            << "the cursor moved on while the stick was held";
        usleep(50000);
    }
    pad.axis(1, 0);
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.axis(1, on ? -32767 : 0); },
        [](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 1); }));
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.axis(6, on ? -32767 : 0); },
        [](const Shot &s) { return cursorOnlyOn(s, MAIN_MENU, 1); }))
        << "Left on the main page leaves the cursor";
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.axis(7, on ? -32767 : 0); }, mainPageOnNewGame));
    // Start (button 9) is Enter: NEW GAME opens the mode page; A (button 0) is Space: BACK.
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.button(9, on); }, modePage));
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return cursorOn(s, MODE_MENU, 2); }, 10));
    ASSERT_TRUE(hold(
        g, [&](bool on) { pad.button(0, on); }, mainPage));
    g.close();
    EXPECT_EQ(g.waitExit(), 0) << g.output();
    unlink(pad.path.c_str());
    unlink((dir + "/allegro.cfg").c_str());
    rmdir(dir.c_str());
}

TEST(PadsE2E, NoJoystickDeviceTheGamePlaysOn) {
    const std::string dir = padDir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/allegro.cfg") << "[joystick]\njoystick_device = " << dir << "/none\n";
    Game::Start start;
    start.env = {"ALLEGRO=" + dir};
    Game g({}, start);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    EXPECT_TRUE(skipToMenu(g)) << g.output();
    g.close();
    EXPECT_EQ(g.waitExit(), 0) << g.output();
    unlink((dir + "/allegro.cfg").c_str());
    rmdir(dir.c_str());
}

} // namespace
