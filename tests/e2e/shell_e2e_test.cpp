// The real binary: its window, its picture, the close button and a start with no display.
#include "e2e.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ShellE2E, OpensOneWindowOfTheFourShadesAndClosesOnRequest) {
    Game g;
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    // Faded in: the picture is no longer one flat shade.
    ASSERT_TRUE(g.waitFor([](const Shot &s) { return !s.uniform(); }));
    EXPECT_EQ(g.last.width, 320);
    EXPECT_EQ(g.last.height, 240);
    EXPECT_TRUE(g.last.onlyShades());
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

// A start that fails says why and ends with a status that says so to whatever started it.
TEST(ShellE2E, WithoutADisplayItSaysSoAndExitsWithStatus1) {
    char tmpl[] = "/tmp/panacella-nodisplay-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string cmd = "cd " + dir + " && env -u DISPLAY HOME=" + dir + " timeout -s KILL 20 " +
                      gameBinary() + " > out.txt 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    FILE *f = std::fopen((dir + "/out.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(buf, n).find("Could not init Allegro"), std::string::npos) << buf;
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
