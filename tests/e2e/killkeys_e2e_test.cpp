// The keys that would end the program at once: Ctrl+Alt+End, and Ctrl+Alt with the number pad's
// End, which the library's keyboard drivers take for an emergency exit. Pressed during a chain,
// they must neither end the game nor break the chain.
#include "screens.h"

#include <chrono>
#include <thread>

namespace {

TEST(KillKeysE2E, CtrlAltEndDuringAChainEndsNothing) {
    for (const char *end : {"End", "KP_End"}) {
        SCOPED_TRACE(std::string("Ctrl+Alt+") + end);
        Game g;
        ASSERT_TRUE(g.waitForWindow()) << g.output();
        std::chrono::steady_clock::time_point t0;
        ASSERT_TRUE(startChain(g, &t0));
        g.keyDown("Control_L");
        g.keyDown("Alt_L");
        g.key(end);
        g.keyUp("Alt_L");
        g.keyUp("Control_L");
        // Held on to four seconds: the game must still be there, the chain still running.
        std::this_thread::sleep_until(t0 + std::chrono::seconds(4));
        ASSERT_TRUE(g.running()) << "ended with status " << g.waitExit(0) << "\n" << g.output();
        Bytes rec = endChain(g);
        ASSERT_EQ(rec.size(), 7u) << "no record saved";
        // The record is in whole seconds, counted from when the game saw the press, which comes
        // after t0 (later still on a busy machine or under Wine), to when it saw the release. A
        // game that takes the keys for its emergency exit saves the chain of one second it had.
        EXPECT_TRUE(rec[0] >= 2 && rec[0] <= 5) << (int)rec[0] << " seconds";
        g.close();
        EXPECT_EQ(g.waitExit(30), 0) << g.output();
    }
}

} // namespace
