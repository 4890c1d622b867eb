// Installation: the tested build installed into a fresh prefix, the files a desktop needs, and
// the launcher running the installed game in the player's data folder.
#include "e2e.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool executable(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string resolved(const std::string &path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? buf : "";
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const std::string &path) {
    std::map<std::string, std::string> keys;
    std::ifstream f(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
        size_t eq = line.find('=');
        if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

class InstallE2E : public ::testing::Test {
  protected:
    // One install for the suite: `cmake --install` of the build the binary under test came from.
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/panacella-install-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        prefix = root + "/prefix";
        std::string bin = gameBinary();
        std::string build = bin.substr(0, bin.rfind('/'));
        std::string cmd = "cmake --install '" + build + "' --prefix '" + prefix + "' 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) installLog += buf;
        installStatus = pclose(p);
    }
    static void TearDownTestSuite() {
        if (!root.empty() && !std::getenv("KEEP_E2E")) runWithDisplay({"rm", "-rf", root});
    }
    void SetUp() override { ASSERT_EQ(installStatus, 0) << installLog; }

    static std::string root, prefix, installLog;
    static int installStatus;
};
std::string InstallE2E::root, InstallE2E::prefix, InstallE2E::installLog;
int InstallE2E::installStatus = -1;

TEST_F(InstallE2E, PutsTheGameItsLauncherIconAndDesktopEntryWhereADesktopLooks) {
    EXPECT_TRUE(executable(prefix + "/libexec/panacella/panacella"));
    std::string launcher = slurp(prefix + "/bin/panacella");
    EXPECT_TRUE(executable(prefix + "/bin/panacella"));
    EXPECT_EQ(launcher.rfind("#!/bin/sh\n", 0), 0u) << launcher;

    auto entry = desktopEntry(prefix + "/share/applications/panacella.desktop");
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Panacella");
    // Exec names the launcher (found on the PATH), Icon the icon's file name without .png.
    std::string exec = entry["Exec"].substr(0, entry["Exec"].find(' '));
    EXPECT_TRUE(executable(prefix + "/bin/" + exec)) << "Exec=" << entry["Exec"];
    ASSERT_FALSE(entry["Icon"].empty());
    std::string icon =
        slurp(prefix + "/share/icons/hicolor/128x128/apps/" + entry["Icon"] + ".png");
    ASSERT_GE(icon.size(), 24u) << "Icon=" << entry["Icon"] << " has no picture";
    EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto be32 = [&icon](size_t at) {
        return (unsigned char)icon[at] << 24 | (unsigned char)icon[at + 1] << 16 |
               (unsigned char)icon[at + 2] << 8 | (unsigned char)icon[at + 3];
    };
    EXPECT_EQ(be32(16), 128) << "width, for the 128x128 folder";
    EXPECT_EQ(be32(20), 128) << "height";
}

// The launcher runs the installed binary (not one at the configured prefix) in the data folder,
// which is where the first save, "LAUNCHED THE GAME" once the title has faded in, must land.
TEST_F(InstallE2E, TheLauncherRunsTheInstalledGameInThePlayersDataFolder) {
    const std::string data = root + "/data";
    const std::string path = std::string("PATH=") + prefix + "/bin:" + std::getenv("PATH");
    struct Case {
        const char *what;
        bool byPath; // started by name from the PATH, as the desktop entry's Exec does
        bool xdg;    // XDG_DATA_HOME set; else the data folder is under HOME
    } cases[] = {
        {"by its path, XDG_DATA_HOME set", false, true},
        {"by name from the PATH, no XDG_DATA_HOME", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Game::Start start;
        start.command = {c.byPath ? "panacella" : prefix + "/bin/panacella"};
        start.env = {c.xdg ? "XDG_DATA_HOME=" + data : "XDG_DATA_HOME"};
        if (c.byPath) start.env.push_back(path);
        Game g({}, start);
        std::string saves = (c.xdg ? data : g.home + "/.local/share") + "/panacella";

        ASSERT_TRUE(g.waitForWindow()) << g.output();
        EXPECT_EQ(resolved("/proc/" + std::to_string(g.processId()) + "/exe"),
                  resolved(prefix + "/libexec/panacella/panacella"));
        bool saved = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!saved && std::chrono::steady_clock::now() < deadline) {
            std::string ache = slurp(saves + "/ache.dat");
            saved = ache.size() == 30 && (unsigned char)ache[0] == 255;
            if (!saved) usleep(50000);
        }
        EXPECT_TRUE(saved) << "no ache.dat with LAUNCHED THE GAME in " << saves;
        g.close();
        EXPECT_EQ(g.waitExit(30), 0) << g.output();
        EXPECT_FALSE(g.hasFile("ache.dat")) << "saved in the folder it was started from";
    }
}

} // namespace
