// The game's clock on Windows, measured under Wine: the ticks a second (a held chain's record
// against the time it was held by the wall clock) and the passes a tick (the Tab counter). A
// measurement, not a check: the figures depend on how busy the machine is, and Wine's own fine
// sleeps would hide a coarse clock all the same. Built into the Windows harness program
// (tests/windows/windows_tests.cmake); the Windows stage runs it apart from the tests and shows
// its "measured:" lines.
#include "screens.h"

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The small font's digits as the font's source draws them: each 5 rows of 5 columns, '#' set.
std::map<std::string, int> digitGlyphs() {
    std::map<std::string, int> glyphs;
    std::ifstream f(PANACELLA_SMALL_FONT);
    std::string line, rows;
    int digit = -1;
    while (std::getline(f, line)) {
        if (line.size() == 3 && line.compare(0, 2, ": ") == 0) {
            digit = line[2] >= '0' && line[2] <= '9' ? line[2] - '0' : -1;
            rows.clear();
        } else if (digit >= 0 && line.size() == 5) {
            rows += line;
            if (rows.size() == 25) glyphs[rows] = digit;
        }
    }
    return glyphs;
}

// The frame counter's number on a title page ("FPS " then the digits, darkest shade, top left,
// 6 pixels a letter); -1 where it shows none.
int frameCounter(const Shot &s, const std::map<std::string, int> &glyphs) {
    int n = -1;
    for (int x = 3 + 4 * 6; x + 5 <= 320; x += 6) {
        std::string cell;
        for (int y = 3; y < 8; y++)
            for (int i = 0; i < 5; i++) cell += s.at(x + i, y) == 1 ? '#' : '.';
        auto g = glyphs.find(cell);
        if (g == glyphs.end()) break;
        n = (n < 0 ? 0 : n * 10) + g->second;
    }
    return n;
}

uint32_t recordSeconds(const Bytes &b) {
    return b[0] + 60u * b[1] + 3600u * b[2] + 86400u * (b[3] | b[4] << 8) +
           365u * 86400u * (b[5] | b[6] << 8);
}

TEST(WindowsClockMeasure, TicksASecondAndPassesATick) {
    const std::map<std::string, int> glyphs = digitGlyphs();
    ASSERT_EQ(glyphs.size(), 10u) << "the small font's digits were not found";
    Game g({{"ache.dat", acheWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21})}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));

    // Passes: the counter counts those of the last 60 ticks. Its first reading covers a second
    // that began before it was shown; the next one is whole.
    g.keyDown("Tab");
    ASSERT_TRUE(g.waitFor([&glyphs](const Shot &s) { return frameCounter(s, glyphs) >= 0; }, 5));
    g.keyUp("Tab");
    int first = frameCounter(g.last, glyphs);
    ASSERT_TRUE(g.waitFor(
        [&](const Shot &s) {
            int n = frameCounter(s, glyphs);
            return n >= 0 && n != first;
        },
        10));
    int passes = frameCounter(g.last, glyphs);
    std::printf("measured: passes in 60 ticks (the Tab counter): %d\n", passes);

    // Ticks: a chain held for some seconds by the wall clock is recorded as about that long.
    ASSERT_TRUE(startFaithHealing(g));
    PRESS(g, "space", hintBox, "instructions dismissed");
    ASSERT_TRUE(holdChain(g)) << "the chain clock never started"; // a second into the chain
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5)); // the player holds on
    double held = 1 + std::chrono::duration<double>(Clock::now() - t0).count();
    Bytes record = endChain(g);
    ASSERT_EQ(record.size(), 7u) << "no record saved";
    std::printf("measured: a chain held %.1f s by the wall clock recorded as %u s: %.0f ticks a "
                "second\n",
                held, recordSeconds(record), 60 * recordSeconds(record) / held);
    g.close();
    EXPECT_EQ(g.waitExit(30), 0);
}

} // namespace
