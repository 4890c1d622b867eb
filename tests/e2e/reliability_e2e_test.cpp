// Closing the window at awkward moments, and playing with no sound device: the game must end
// with status 0 and leave its save files whole.
#include "screens.h"

#include <set>

namespace {

// What every run must leave behind: "ache.dat" of exactly 30 bytes of 0 or 255 with exactly the
// expected slots set, "max.dat" (if any) of exactly 7 bytes, and no half-written temporary file.
void expectSavesWhole(const Game &g, const std::set<int> &unlocked) {
    Bytes ache = g.file("ache.dat");
    ASSERT_EQ(ache.size(), 30u);
    for (int i = 0; i < 30; i++) {
        EXPECT_TRUE(ache[i] == 0 || ache[i] == 255) << "slot " << i << ": " << (int)ache[i];
        EXPECT_EQ(ache[i] == 255, unlocked.count(i) == 1) << "slot " << i;
    }
    if (g.hasFile("max.dat")) {
        EXPECT_EQ(g.file("max.dat").size(), 7u);
    }
    EXPECT_EQ(g.temporaries(), std::vector<std::string>());
}

// Lets go of space however the test ends, once the game is over: the display outlives it.
struct SpaceReleased {
    Game &g;
    ~SpaceReleased() { g.keyUp("space"); }
};

// ---- closing at any moment ------------------------------------------------------------------

// Unlocked beforehand in the mode cases: everything described except QUIT THE GAME, FOLLOWED
// INSTRUCTIONS and COMPLETED 10 C POTENCY, which those runs can earn. 21 slots: FAST SUCCUSSION
// is open, and no threshold is crossed to hold a fade with its notice.
const std::vector<int> seeded = {0,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12,
                                 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// A record already saved, which nothing in these runs beats.
const Bytes record = {7, 6, 5, 100, 0, 2, 0};

struct CloseCase {
    const char *name;
    bool seed;              // start from `seeded` and `record`, else from no files at all
    void (*reach)(Game &g); // brings the game to the moment of the close request
    std::set<int> earned;   // slots the run adds, QUIT THE GAME (1) included
};

// Named by its moment in test output.
void PrintTo(const CloseCase &c, std::ostream *os) {
    *os << c.name;
}

// Some of the picture shows, but not the darkest shade: palette step 1 or above of a fade.
bool midFade(const Shot &s) {
    return s.onlyShades() && !s.uniform() && s.count(1) == 0;
}

void duringFirstFadeIn(Game &g) {
    ASSERT_TRUE(g.waitFor(midFade, 10));
}

void duringNotice(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(moveCursor(g, MAIN_MENU, 0, 1)); // FIGURED OUT THE MENU SYSTEM
    ASSERT_TRUE(g.waitFor(noticeAtRest, 10));
}

void fadingOutToHomeopathy(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(openModePage(g));
    ASSERT_TRUE(moveCursor(g, MODE_MENU, 2, 0));
    // The first fade step takes the darkest shade away.
    ASSERT_TRUE(chooseOnTitle(g, MODE_MENU, 0, midFade, "the fade-out"));
}

void homeopathyCountdown(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startHomeopathy(g));
    PRESS(g, "space", countdown, "countdown");
}

void homeopathyQuitWindow(Game &g) {
    homeopathyCountdown(g);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(openQuitWindow(g));
}

void homeopathyCompletionShow(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(switchOptionOn(g, 1)); // FAST SUCCUSSION: one press completes the goal
    ASSERT_TRUE(startHomeopathy(g));
    PRESS(g, "space", countdown, "countdown");
    ASSERT_TRUE(g.waitFor(succussPrompt, 10));
    ASSERT_TRUE(succuss(g, invertedFlash, "the completion show's first flash"));
}

void faithHealingHoldingSpace(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");
    // The close comes while space is still held: the chain never ends by a release.
    Shot idle = g.last;
    g.keyDown("space");
    ASSERT_TRUE(g.waitFor(
        [&idle](const Shot &s) { return faithHealing(s) && !hintBox(s) && s.px != idle.px; }, 10))
        << "the chain never started";
}

void faithHealingQuitWindow(Game &g) {
    ASSERT_TRUE(skipToMenu(g));
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");
    ASSERT_TRUE(openQuitWindow(g));
}

void aftermathRolling(Game &g) {
    homeopathyQuitWindow(g);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(quitToAftermath(g)); // the rows still roll
}

const CloseCase closeCases[] = {
    {"DuringTheFirstFadeIn", false, duringFirstFadeIn, {0, 1}},
    {"DuringAnAchievementNotice", false, duringNotice, {0, 1, 2, 3}},
    // A close during a fade-out only changes where the fade leads: to the end, with no screen
    // showing to earn QUIT THE GAME on.
    {"DuringAFadeOut", true, fadingOutToHomeopathy, {}},
    {"InHomeopathyCountdown", true, homeopathyCountdown, {1}},
    {"InHomeopathyQuitWindow", true, homeopathyQuitWindow, {1}},
    {"DuringHomeopathyCompletionShow", true, homeopathyCompletionShow, {1, 14}},
    {"InFaithHealingHoldingSpace", true, faithHealingHoldingSpace, {1, 8}},
    {"InFaithHealingQuitWindow", true, faithHealingQuitWindow, {1}},
    {"OnTheAftermath", true, aftermathRolling, {1}},
};

class CloseE2E : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseE2E, EndsWithStatusZeroAndWholeSaves) {
    const CloseCase &c = GetParam();
    std::vector<std::pair<std::string, Bytes>> files;
    if (c.seed) files = {{"ache.dat", acheWith(seeded)}, {"max.dat", record}};
    Game g(files);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    SpaceReleased release{g};
    c.reach(g);
    if (HasFatalFailure()) return;

    g.close();
    // A notice for QUIT THE GAME (2 s) and the fade-out (1.3 s), after whatever was under way.
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    std::set<int> unlocked = c.earned;
    if (c.seed) unlocked.insert(seeded.begin(), seeded.end());
    expectSavesWhole(g, unlocked);
    if (c.seed) {
        EXPECT_EQ(g.file("max.dat"), record) << "the saved record is kept";
    } else {
        EXPECT_FALSE(g.hasFile("max.dat"));
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseE2E, ::testing::ValuesIn(closeCases),
                         [](const ::testing::TestParamInfo<CloseCase> &i) {
                             return std::string(i.param.name);
                         });

// ---- no sound device ------------------------------------------------------------------------

// With an empty ALSA configuration there is no PCM device at all: the game runs silent.
TEST(NoSoundE2E, PlaysSilentlyAndExitsOnClose) {
    Game g({}, {{}, {"ALSA_CONFIG_PATH=/dev/null"}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g)) << g.output(); // the title music has started by now
    ASSERT_TRUE(openModePage(g));
    PRESS(g, "Return", mainPageOnNewGame, "main page again");
    g.close();
    ASSERT_EQ(g.waitExit(15), 0) << g.output();
    EXPECT_NE(g.output().find("Unknown PCM default"), std::string::npos)
        << "ALSA found a device after all:\n"
        << g.output();
    EXPECT_EQ(g.soundBytes(), 0u);
    expectSavesWhole(g, {0, 1, 2, 3});
}

} // namespace
