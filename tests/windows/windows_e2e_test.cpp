// The Windows build under Wine, driven as the Linux build is: its window and title menu beside
// the Linux build's, and its achievements written and read back on the next start. (With no sound
// device it plays silently, as on Linux: SoundE2E, in shared_tests.txt.)
#include "screens.h"

#include <cstdio>
#include <string>

namespace {

// Unlocked, with every achievement the way to the menu and its count earn: no notice slides in.
const std::vector<int> quietSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21};

// The main page on NEW GAME, whole and still: no beat's pulse on the logo's rule.
bool stillMenu(const Shot &s) {
    int r = ruleRow(s);
    return s.onlyShades() && mainPageOnNewGame(s) && r >= 0 && !ruleInterrupted(s, r);
}

// The window's pixels once they show the still main page; empty at the deadline.
std::vector<uint32_t> stillMenuPixels(Game &g) {
    for (int tries = 0; tries < 600 && g.running(); tries++) {
        std::vector<uint32_t> px = g.pixels();
        g.last = pictureOf(px);
        if (!g.last.px.empty() && stillMenu(g.last)) return px;
    }
    return {};
}

std::string hex(uint32_t rgb) {
    char b[8];
    std::snprintf(b, sizeof b, "%06x", rgb);
    return b;
}

TEST(WindowsE2E, ItsWindowAndTitleMenuAreTheLinuxBuildsPixelForPixel) {
    std::vector<uint32_t> native;
    {
        Game g({{"ache.dat", acheWith(quietSlots)}}, Game::Start{{gameBinary()}, {}});
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        ASSERT_TRUE(skipToMenu(g));
        native = stillMenuPixels(g);
        ASSERT_FALSE(native.empty()) << "the Linux build's menu never stood still";
        g.close();
        ASSERT_EQ(g.waitExit(30), 0) << g.output();
    }
    Game g({{"ache.dat", acheWith(quietSlots)}});
    ASSERT_TRUE(g.waitForWindow()) << g.output() << g.shownWindows();
    EXPECT_NE(g.shownWindows().find("Panacella 640x480+"), std::string::npos) << g.shownWindows();
    ASSERT_TRUE(skipToMenu(g));
    std::vector<uint32_t> windows = stillMenuPixels(g);
    ASSERT_FALSE(windows.empty()) << "the menu never stood still";
    int differ = 0, first = -1;
    for (size_t i = 0; i < windows.size(); i++)
        if (windows[i] != native[i] && differ++ == 0) first = (int)i;
    EXPECT_EQ(differ, 0) << "first at (" << first % 640 << ", " << first / 640
                         << "): " << hex(windows[first]) << " where the Linux build shows "
                         << hex(native[first]);
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

// Sets the screen's scale Wine gives a program that draws its own pixels, for as long as this
// lives; 96 dots per inch (100%) again afterwards.
class ScreenScale {
  public:
    explicit ScreenScale(int dpi) { ok = set(dpi); }
    ~ScreenScale() { set(96); }
    bool ok;

  private:
    static bool set(int dpi) {
        return runWithDisplay({PANACELLA_WINE_RUN, "reg", "add", "HKCU\\Control Panel\\Desktop",
                               "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi),
                               "/f"}) == 0;
    }
};

// The game's top-level window as "WxH+X+Y", or empty.
std::string gameWindow(Game &g) {
    std::string all = g.shownWindows() + ", ";
    size_t at = all.find("Panacella ");
    return at == std::string::npos ? "" : all.substr(at + 10, all.find(", ", at) - at - 10);
}

TEST(WindowsE2E, OnAScreenScaledTo200PercentTheWindowIsTwiceAsLargeAndCrisp) {
    ScreenScale scale(192);
    ASSERT_TRUE(scale.ok);
    Game::Start big{{}, {}, 1600, 1200};
    Game g({{"ache.dat", acheWith(quietSlots)}}, big);
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    std::string w = gameWindow(g);
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(w.c_str(), "1280x960+%d+%d", &x, &y), 2) << g.shownWindows();
    // The title's logo: every pixel of the picture a whole 4x4 square of one shade, no smoothing
    // between them.
    EXPECT_TRUE(g.waitForScreen(
        [x, y](const Shot &s) {
            Shot p = s.reduced(x, y, 4);
            return p.onlyShades() && !p.uniform() && ruleRow(p) >= 0;
        },
        30))
        << "no crisp title at 4x; windows shown: " << g.shownWindows();
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

TEST(WindowsE2E, AchievementsSavedAreReadBackOnTheNextStart) {
    // Nine unlocked: LAUNCHED THE GAME makes ten, which unlocks the bonus content and earns
    // slot 7. Both runs read "ache.dat": the first adds to what it read.
    Game first({{"ache.dat", acheWith({1, 2, 3, 4, 5, 6, 8, 9, 10})}});
    ASSERT_TRUE(first.waitForWindow()) << first.output();
    const Bytes eleven = acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(first.waitForFile(
        "ache.dat", [&eleven](const Bytes &b) { return b == eleven; }, 20))
        << "never saved as eleven unlocked";
    first.close();
    ASSERT_EQ(first.waitExit(30), 0) << first.output();
    EXPECT_EQ(first.file("ache.dat"), eleven);
    EXPECT_FALSE(first.hasFile("ache.dat.tmp"));

    // The bonus page opens only with ten unlocked.
    Game second({{"ache.dat", first.file("ache.dat")}});
    ASSERT_TRUE(second.waitForWindow()) << second.output();
    ASSERT_TRUE(skipToMenu(second));
    ASSERT_TRUE(openBonusPage(second)) << "the saved achievements were not read";
    second.close();
    EXPECT_EQ(second.waitExit(30), 0) << second.output();
    EXPECT_EQ(second.file("ache.dat"), eleven);
}

} // namespace
