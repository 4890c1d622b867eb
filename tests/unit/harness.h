// Headless test harness: Allegro with no system driver, the game's resources, a fake keyboard
// and a clock the test feeds itself. Tests derive from GameTest.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Messages start-up showed since the last clear (the real ones go to allegro_message).
extern std::vector<std::string> shownMessages;
// Every sample the game started playing since the test began, in order (play_sample is wrapped).
extern std::vector<const SAMPLE *> playedSamples;
// The volume (0..255), pan and frequency of the last play_sample call.
struct SamplePlay {
    int volume, pan, freq, loop;
};
extern SamplePlay lastPlay;
// Every channel volume the game set on a module renderer since the test began, in order
// (dumb_it_sr_set_channel_volume is wrapped), and the renderer of the last one.
struct ChannelVolume {
    int channel, volume;
    bool operator==(const ChannelVolume &o) const {
        return channel == o.channel && volume == o.volume;
    }
};
inline std::ostream &operator<<(std::ostream &o, const ChannelVolume &v) {
    return o << "channel " << v.channel << " at " << v.volume;
}
extern std::vector<ChannelVolume> channelVolumesSet;
extern struct DUMB_IT_SIGRENDERER *lastRenderer;

class GameTest : public ::testing::Test {
  protected:
    // Each test runs in a fresh empty working folder with the game state as at program start.
    void SetUp() override;
    void TearDown() override;

    // The main loop's own start (title requested, faded out, "ache.dat" read).
    void startGame();
    // Everything a test may have changed back to its program-start value (SetUp does this).
    void resetProgramState();
    // Runs n passes that each carry one tick; stops early once the game has ended.
    void ticks(int n = 1);
    // Runs one pass with no tick: screens do not advance, and the loop draws only when the
    // picture may have changed since its last drawn pass.
    void pass();
    // A pass with no tick that draws whatever changed: for a state the test has set itself
    // between ticks, which the loop does not watch for.
    void redraw();
    // Ticks until pred() holds, at most limit ticks; returns the ticks run, or -1 if it never held.
    template <class Pred> int ticksUntil(Pred pred, int limit = 10000) {
        int t = 0;
        while (!pred()) {
            if (t >= limit || ended) return -1;
            ticks();
            t++;
        }
        return t;
    }
    // Ticks until the current screen is fully faded in and takes input.
    int untilInputAccepted(int limit = 2000);

    // Key events as a desktop's keyboard driver hands them to the library: a press (ignored
    // while the key is held), an auto-repeat of a held key (one more press, no release) and a
    // release. The game sees them through its input layer on the next tick pass.
    void keyDown(int k);
    void repeatKey(int k);
    void keyUp(int k);
    void tap(int k, int holdTicks = 1); // down, holdTicks ticks, up
    // The window's keyboard focus: the library's own doings when it goes (it lets go the keys
    // whose key[] entry is set) and the input layer's, when it goes and when it comes back. A key
    // let go meanwhile, in another window, is let go without the driver hearing of it. The
    // window system's word on which keys are held is always the test's keyDown/keyUp. The
    // focus's return takes a script of key events, as replay's ("+DOWN", "*DOWN -DOWN"): what
    // the player did after the focus came back but before the game was told of it, on a busy
    // machine. The window system's keyboard shows them at once; the driver hands them to the
    // library after the focus.
    void focusOut();
    void focusIn(const std::string &meanwhile = "");
    void keyUpElsewhere(int k);
    // A script of key events and ticks: "+SPACE 60 *SPACE -SPACE 10" presses space, runs 60
    // ticks, repeats it, releases it, runs 10 more. Key names: SPACE ENTER ESC UP DOWN LEFT RIGHT
    // TAB A.
    void replay(const std::string &script);

    // Reading the picture and the palette after a pass.
    int pixel(int x, int y) const { return getpixel(buffa_(), x, y); }
    RGB paletteEntry(int i) const;
    // Number of pixels of colour c in the rectangle (inclusive corners) of buffa.
    int countColour(int c, int x1 = 0, int y1 = 0, int x2 = 319, int y2 = 239) const;

    bool ended = false; // the game loop returned 0 (a NULL screen was switched to)
    std::string dir;    // the test's working folder

  private:
    static BITMAP *buffa_();
    std::string oldDir;
};

// The game's monotonic clock, in nanoseconds: it stands still unless a test moves it on, so that
// only the ticks a test gives reach the loop.
extern int64_t fakeNow;

// Called, when set, each time a save is flushed to disk (fsync), before the flush: a test stands
// in another program acting at that moment.
extern void (*duringFsync)();

// Writes bytes to a file in the working folder; reads a whole file back ("" if missing).
void writeFile(const char *name, const std::vector<unsigned char> &bytes);
std::vector<unsigned char> readFile(const char *name);
bool fileExists(const char *name);
// The files in the working folder whose names end in ".tmp": a save's temporaries left behind.
std::vector<std::string> temporaries();
