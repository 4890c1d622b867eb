// Headless test harness: Allegro with no system driver, the game's resources, a fake keyboard
// and a clock the test feeds itself.
#include "harness.h"

#include <allegro/internal/aintern.h> // _handle_key_press and _handle_key_release, the driver's calls

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include <dumb.h>

#include "audio/sounds.h"
#include "screens/fth.h"
#include "screens/modes.h"
#include "screens/parts.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/drawkit.h"
#include "shell/input.h"
#include "shell/loop.h"
#include "shell/thegame.h"
#include "shell/tickclock.h"

std::vector<std::string> shownMessages;
int64_t fakeNow = 1000000000000; // any start will do; it only ever goes forwards
void (*duringFsync)() = NULL;
std::vector<const SAMPLE *> playedSamples;

// The unit tests link with --wrap=play_sample: the game's every sound passes through here.
extern "C" int __real_play_sample(const SAMPLE *spl, int vol, int pan, int freq, int loop);
// The linker sends the game's calls here, and `__real_play_sample` reaches the library. The call
// is recorded before it is forwarded, so a sound that gets no voice still counts. Only the pointer
// is kept: tests tell sounds apart by address.
extern "C" int __wrap_play_sample(const SAMPLE *spl, int vol, int pan, int freq, int loop) {
    playedSamples.push_back(spl);
    lastPlay = {vol, pan, freq, loop};
    return __real_play_sample(spl, vol, pan, freq, loop);
}

// And every channel volume it sets on the music (linked with --wrap too).
SamplePlay lastPlay;
std::vector<ChannelVolume> channelVolumesSet;
DUMB_IT_SIGRENDERER *lastRenderer = nullptr;
extern "C" void __real_dumb_it_sr_set_channel_volume(DUMB_IT_SIGRENDERER *sr, int channel,
                                                     int volume);
// `lastRenderer` is borrowed, not owned. SetUp empties the list but leaves this pointer as it was,
// so read it only after the test has seen a volume set.
extern "C" void __wrap_dumb_it_sr_set_channel_volume(DUMB_IT_SIGRENDERER *sr, int channel,
                                                     int volume) {
    channelVolumesSet.push_back({channel, volume});
    lastRenderer = sr;
    __real_dumb_it_sr_set_channel_volume(sr, channel, volume);
}

namespace {

void recordMessage(const char *s) {
    shownMessages.push_back(s);
}

// The keys the test holds down, as the window system would tell, now and when the focus last
// came back.
bool held[KEY_MAX], heldAtFocus[KEY_MAX];

// Answers from `held`, not from the library's `key[]`. The two may disagree, as after focusOut(),
// and the focus tests depend on that.
bool testKeysHeld(char *down) {
    for (int k = 0; k < KEY_MAX; k++) down[k] = held[k];
    return true;
}

bool testKeysHeldAtFocus(char *down) {
    for (int k = 0; k < KEY_MAX; k++) down[k] = heldAtFocus[k];
    return true;
}

// A keyboard driver with no device: the library's keyboard code runs as on a desktop, and the
// tests make the calls a real driver makes for each key event.
KEYBOARD_DRIVER noKeyboard = {
    0, "none", "none", "none", FALSE, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
};

// Brings the library up once for the whole test program, the way start-up does, minus the
// window, the timer and the sound card.
class HeadlessGame : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        install_sound(DIGI_NONE, MIDI_NONE, NULL);
        startupCalls.message = recordMessage;
        keyboard_driver = &noKeyboard;
        keysHeld = testKeysHeld;
        keysHeldAtFocus = testKeysHeldAtFocus;
        clockNow = [] { return fakeNow; };
        initInput();
        buffa = create_bitmap_ex(8, 320, 240);
        ASSERT_TRUE(loadResources()) << "the fonts and shared pictures must decode";
        initParts();
        initSound();
    }
    void TearDown() override {
        uninitTheGame();
        keyboard_driver = NULL;
    }
};

// Registered during static initialisation, before the tests run. googletest owns the object and
// deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new HeadlessGame);

const std::map<std::string, int> keyNames = {
    {"SPACE", KEY_SPACE}, {"ENTER", KEY_ENTER}, {"ESC", KEY_ESC},
    {"UP", KEY_UP},       {"DOWN", KEY_DOWN},   {"LEFT", KEY_LEFT},
    {"RIGHT", KEY_RIGHT}, {"TAB", KEY_TAB},     {"A", KEY_A},
};

int asciiOf(int k) {
    switch (k) {
    case KEY_SPACE: return ' ';
    case KEY_ENTER:
    case KEY_ENTER_PAD: return '\r';
    case KEY_ESC: return 27;
    case KEY_TAB: return '\t';
    case KEY_A: return 'a';
    default: return k >= KEY_MODIFIERS ? -1 : 0; // the desktop driver queues no modifier
    }
}

} // namespace

void GameTest::SetUp() {
    char tmpl[] = "/tmp/panacella-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    char cwd[4096];
    oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    ASSERT_EQ(chdir(dir.c_str()), 0);
    resetProgramState();
}

void GameTest::resetProgramState() {
    // The run's state as the game starts one; then what is the harness's own: its keyboard, its
    // records, a sound device found at start-up, and a palette applied to draw with.
    resetRun();
    for (int k = 0; k < KEY_MAX; k++) {
        if (_key[k]) _handle_key_release(k);
        held[k] = heldAtFocus[k] = false;
    }
    clearKeys();
    clear_keybuf();
    shownMessages.clear();
    playedSamples.clear();
    channelVolumesSet.clear();
    soundless = 0;
    setPalState(0);
    clear_to_color(buffa, 4);
}

void GameTest::TearDown() {
    for (int i = 0; i < 30; i++) {
        if (butnaps[i]) destroy_bitmap(butnaps[i]);
        // The array outlives the test: a stale pointer would be destroyed a second time by the
        // next test that replaces or frees the picture.
        butnaps[i] = NULL;
    }
    unloadTrack();
    // Leaves the folder before deleting it. ADD_FAILURE, unlike an ASSERT, lets the removal go on
    // after a failure.
    if (chdir(oldDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldDir;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
}

void GameTest::startGame() {
    ended = false;
    beginTheGame();
}

void GameTest::ticks(int n) {
    for (int i = 0; i < n && !ended; i++) {
        // Set anew for each pass: ticks(3) is three passes of one tick, not one pass of three.
        timan60 = 1;
        if (!gamePass()) ended = true;
    }
}

// Leaves `timan60` alone, so it relies on the previous pass having used up its tick.
void GameTest::pass() {
    if (!ended && !gamePass()) ended = true;
}

void GameTest::redraw() {
    drawseverypass = 1; // the loop clears it again as it draws
    pass();
}

int GameTest::untilInputAccepted(int limit) {
    return ticksUntil([] { return acceptinput == 1 && transi == 0; }, limit);
}

void GameTest::keyDown(int k) {
    // After focusOut() the key is still held here though the library has let it go, so a new
    // keyDown() does nothing until keyUp() or keyUpElsewhere().
    if (held[k]) return;
    held[k] = true;
    _handle_key_press(asciiOf(k), k);
}

// The fake driver has the library's own auto-repeat off, so repeats come only from here.
void GameTest::repeatKey(int k) {
    _handle_key_press(asciiOf(k), k);
}

void GameTest::keyUp(int k) {
    held[k] = false;
    _handle_key_release(k);
}

void GameTest::focusOut() {
    // The input layer hears of the lost focus before the releases arrive. `held` stays as it is: a
    // key held down across the switch is still down to the window system.
    focusChanged(0);
    for (int k = 0; k < KEY_MAX; k++)
        if (key[k]) _handle_key_release(k);
}

void GameTest::focusIn(const std::string &meanwhile) {
    for (int k = 0; k < KEY_MAX; k++) heldAtFocus[k] = held[k];
    std::vector<std::pair<char, int>> events;
    std::istringstream in(meanwhile);
    std::string tok;
    while (in >> tok) {
        auto it = keyNames.find(tok.substr(1));
        ASSERT_NE(it, keyNames.end()) << "unknown key in script: " << tok;
        events.push_back({tok[0], it->second});
        if (tok[0] == '+' || tok[0] == '-') held[it->second] = tok[0] == '+';
    }
    focusChanged(1);
    for (const auto &e : events) {
        if (e.first == '-')
            _handle_key_release(e.second);
        else
            _handle_key_press(asciiOf(e.second), e.second);
    }
}

void GameTest::keyUpElsewhere(int k) {
    held[k] = false;
}

// The release comes after the last tick, so the game sees it only on the next pass. With holdTicks
// 0, press and release both fall between two passes.
void GameTest::tap(int k, int holdTicks) {
    keyDown(k);
    ticks(holdTicks);
    keyUp(k);
}

void GameTest::replay(const std::string &script) {
    std::istringstream in(script);
    std::string tok;
    while (in >> tok) {
        if (tok[0] == '+' || tok[0] == '-' || tok[0] == '*') {
            auto it = keyNames.find(tok.substr(1));
            // An unknown key ends the replay here, with the rest of the script unplayed.
            ASSERT_NE(it, keyNames.end()) << "unknown key in script: " << tok;
            if (tok[0] == '+')
                keyDown(it->second);
            else if (tok[0] == '*')
                repeatKey(it->second);
            else
                keyUp(it->second);
        } else {
            // Anything without a sign is a tick count; atoi turns a word into 0, which runs
            // nothing.
            ticks(std::atoi(tok.c_str()));
        }
    }
}

RGB GameTest::paletteEntry(int i) const {
    PALETTE pal;
    get_palette(pal);
    return pal[i];
}

int GameTest::countColour(int c, int x1, int y1, int x2, int y2) const {
    int n = 0;
    // Each match adds 1. Outside the bitmap getpixel gives -1, so a rectangle reaching past the
    // edge counts only what is inside.
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += getpixel(buffa, x, y) == c;
    return n;
}

// Lets pixel() in the header read the buffer without the header including the game's own.
BITMAP *GameTest::buffa_() {
    return buffa;
}

void writeFile(const char *name, const std::vector<unsigned char> &bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<unsigned char> readFile(const char *name) {
    std::ifstream f(name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A missing file
    // and an empty one both give an empty vector; fileExists() tells them apart.
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)),
                                      std::istreambuf_iterator<char>());
}

bool fileExists(const char *name) {
    return access(name, F_OK) == 0;
}

std::vector<std::string> temporaries() {
    std::vector<std::string> found;
    if (DIR *d = opendir(".")) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            // The length test keeps the subtraction from wrapping on short names and leaves out a
            // file called just ".tmp". "a.tmp" has 5 characters and is compared from index 1.
            // Names come in readdir's order, which is not sorted.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) found.push_back(n);
        }
        closedir(d);
    }
    return found;
}
