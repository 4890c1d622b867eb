// The game's clock on Windows: the fine system clock asked for while it runs and given back at its
// end. What it gives (ticks a second, passes a tick) is measured apart, in bench/windows_clock.cpp.
#include "screens.h"

#include <string>

namespace {

TEST(WindowsClockE2E, TheFineClockIsAskedForAtStartAndGivenBackAtTheEnd) {
    // Wine shows the calls into its own libraries that its registry names, when asked to. The
    // showing slows every call into them, so the clock itself is measured apart
    // (bench/windows_clock.cpp).
    ASSERT_EQ(
        runWithDisplay({PANACELLA_WINE_RUN, "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v",
                        "RelayInclude", "/d", "winmm.timeBeginPeriod;winmm.timeEndPeriod", "/f"}),
        0);
    Game g({}, Game::Start{{}, {"WINEDEBUG=-all,+relay"}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // Up and running, its close button heeded: the title's first picture shows.
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return s.onlyShades() && !s.uniform(); }, 60));
    EXPECT_NE(g.output().find("Call winmm.timeBeginPeriod(00000001)"), std::string::npos)
        << "the fine clock was not asked for";
    g.close();
    EXPECT_EQ(g.waitExit(120), 0) << g.output().substr(
        g.output().size() > 3000 ? g.output().size() - 3000 : 0);
    EXPECT_NE(g.output().find("Call winmm.timeEndPeriod(00000001)"), std::string::npos)
        << "the fine clock was not given back";
}

} // namespace
