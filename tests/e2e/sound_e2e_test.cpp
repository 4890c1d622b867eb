// Sound as players' machines have it: a machine with no sound device at all, and a desktop whose
// sound server (PipeWire) is restarted while the game plays.
#include "screens.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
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

// An ALSA device that is the sound server's PulseAudio side, reached through the runtime folder
// the game is given, as a desktop's configuration has it: the game's own home, whose .asoundrc
// is read after the machine's configuration (which on some machines sends the default elsewhere),
// instead of the harness's, which records to a file.
struct AlsaToServer {
    AlsaToServer() {
        char tmpl[] = "/tmp/panacella-alsapulse-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        home = tmpl;
        std::ofstream(home + "/.asoundrc") << "pcm.!default { type pulse }\n"
                                              "ctl.!default { type pulse }\n";
    }
    ~AlsaToServer() { std::system(("rm -rf '" + home + "'").c_str()); }
    std::string home;
};

const std::string soundServerScript =
    std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/soundserver.sh";

// A private sound server (tests/e2e/soundserver.sh) for as long as this lives, in a runtime folder
// of its own, with a null sink that plays in real time; what it plays is recorded from its monitor.
class SoundServer {
  public:
    SoundServer() {
        char tmpl[] = "/tmp/panacella-pw-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        up = script("start");
    }
    ~SoundServer() {
        endRecording();
        script("end");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    bool script(const char *what) {
        return std::system((soundServerScript + " " + what + " " + dir).c_str()) == 0;
    }
    // Whether a tone its own client plays into the server is heard at the null sink's monitor.
    // Where it is not, the server carries no sound on this machine at all (as in some chroots),
    // and nothing recorded from it could tell of the game.
    bool carriesATone() {
        std::string tone = dir + "/tone.raw";
        {
            std::ofstream f(tone, std::ios::binary);
            for (int i = 0; i < 44100; i++) { // a second of a 441 Hz square wave, both channels
                int16_t v = (i / 50) % 2 ? 12000 : -12000;
                f.write((const char *)&v, 2);
                f.write((const char *)&v, 2);
            }
        }
        record();
        std::system(("XDG_RUNTIME_DIR='" + dir +
                     "' pacat --format=s16le --rate=44100 --channels=2 '" + tone + "'")
                        .c_str());
        bool heard = heardWithin(3) >= 0;
        endRecording();
        return heard;
    }
    // Records what the null sink plays to a new file, until endRecording (or the server goes).
    void record() {
        endRecording();
        recording = dir + "/rec" + std::to_string(++recordings) + ".raw";
        recorder = fork();
        if (recorder == 0) {
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            int out = open(recording.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            execlp("parec", "parec", "-d", "nullsink.monitor", "--format=s16le", "--rate=44100",
                   "--channels=2", (char *)NULL);
            _exit(127);
        }
    }
    void endRecording() {
        if (recorder > 0) {
            kill(recorder, SIGTERM);
            waitpid(recorder, NULL, 0);
        }
        recorder = -1;
    }
    // Seconds until the recording holds sound (a sample past 1000), or -1 at the deadline.
    double heardWithin(double seconds) {
        auto t0 = std::chrono::steady_clock::now();
        for (;;) {
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::ifstream f(recording, std::ios::binary);
            std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
            for (size_t i = 0; i + 1 < b.size(); i += 2)
                if (std::abs((int)(int16_t)((unsigned char)b[i] | (unsigned char)b[i + 1] << 8)) >
                    1000)
                    return t;
            if (t > seconds) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::string dir;
    bool up = false;

  private:
    std::string recording;
    int recordings = 0;
    pid_t recorder = -1;
};

// The sound server restarted during play, as an update or a crash of the desktop's does: play
// goes on meanwhile (the menu answers), and the music is heard again within a few seconds of the
// server's return, without the game being started again.
TEST(SoundServerE2E, TheMusicComesBackWhenTheSoundServerRestarts) {
    SoundServer server;
    ASSERT_TRUE(server.up) << "the private sound server did not start (see " << server.dir << ")";
    if (!server.carriesATone())
        GTEST_SKIP() << "the private sound server carries no sound on this machine: a tone played "
                        "into it by its own client was not heard at its null sink's monitor";
    AlsaToServer alsa;
    Game g({}, Game::Start{{}, {"HOME=" + alsa.home, "XDG_RUNTIME_DIR=" + server.dir}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    server.record();
    ASSERT_GE(server.heardWithin(20), 0) << "no music before the restart\n" << g.output();
    ASSERT_TRUE(server.script("stop"));
    server.endRecording();
    // The title sequence runs on to the menu, which answers.
    bool played = g.waitFor(mainPageOnNewGame, 20) && openModePage(g);
    if (!played) g.last.savePng("/tmp/panacella-soundserver-failure.png", 2);
    ASSERT_TRUE(played) << "play stopped with the sound server\n" << g.output();
    ASSERT_TRUE(server.script("start"));
    server.record();
    double back = server.heardWithin(10);
    std::printf("the music heard again %.1f s after the server was back\n", back);
    EXPECT_GE(back, 0) << "the music never came back\n" << g.output();
    EXPECT_LE(back, 5) << "the music came back only after " << back << " s";
    ASSERT_TRUE(press(
        g, "Up", [](const Shot &s) { return cursorOn(s, MODE_MENU, 1); },
        "cursor on the mode page's second row"))
        << "the menu no longer answers";
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

} // namespace
