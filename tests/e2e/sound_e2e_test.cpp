// Sound as players' machines have it: a machine with no sound device at all.
#include "screens.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

bool soundNotice(const Shot &s) {
    return shows(s, SMALL, "NO SOUND DEVICE", 1) || shows(s, SMALL, "NO SOUND DEVICE", 2);
}

// An ALSA configuration of a single device, a card that is not there, in place of the machine's
// own (and of the capture the harness gives every game): no device opens. Removed with it.
struct NoAlsaDevice {
    NoAlsaDevice() {
        char tmpl[] = "/tmp/panacella-noalsa-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        path = tmpl;
        std::ofstream(path)
            << "pcm.!default { type hw card 29 }\nctl.!default { type hw card 29 }\n";
    }
    ~NoAlsaDevice() { std::remove(path.c_str()); }
    std::string path;
};

// No sound device, as a machine without one (or a server, or a remote desktop) has it: the game
// starts all the same, plays silently, says so once in the notice that slides up, and ends as
// usual. On Linux ALSA finds no device; under Wine, Wine's own sound drivers are left out.
TEST(SoundE2E, WithNoSoundDeviceItPlaysSilentlyAndSaysSoOnce) {
    NoAlsaDevice alsa;
    Game g({}, Game::Start{{},
                           {"ALSA_CONFIG_PATH=" + alsa.path,
                            "WINEDLLOVERRIDES=winealsa.drv,winepulse.drv,wineoss.drv=d"}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    EXPECT_TRUE(g.waitFor(soundNotice, 30)) << "the player was not told\n" << g.output();
    // It goes, and play goes on: the menu answers.
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !soundNotice(s); }, 10));
    ASSERT_TRUE(skipToMenu(g)) << g.output();
    ASSERT_TRUE(openModePage(g)) << "the menu does not answer";
    EXPECT_FALSE(soundNotice(g.last)) << "told a second time";
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
