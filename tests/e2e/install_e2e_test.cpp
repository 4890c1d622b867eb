// Installation: the tested build installed into a fresh prefix, the files a desktop and a manual
// reader need, crisp icons at every size, and the launcher running the installed game in the
// player's data folder.
#include "e2e.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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

uint32_t be32(const std::string &s, size_t at) {
    return (uint32_t)(unsigned char)s[at] << 24 | (unsigned char)s[at + 1] << 16 |
           (unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
}

// An RGBA PNG as the icon tool writes it (8 bits a channel, no interlace, every row unfiltered),
// read back pixel by pixel; width 0 when the file is not one.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[(size_t)y * width + x]; }
};
Rgba readIcon(const std::string &path) {
    Rgba img;
    std::string f = slurp(path), idat;
    if (f.size() < 33 || f.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return img;
    if (f[24] != 8 || f[25] != 6 || f[28] != 0) return img; // 8-bit RGBA, not interlaced
    const int w = (int)be32(f, 16), h = (int)be32(f, 20);
    for (size_t at = 8; at + 8 <= f.size();) {
        uint32_t len = be32(f, at);
        if (f.compare(at + 4, 4, "IDAT") == 0) idat += f.substr(at + 8, len);
        at += 12 + (size_t)len;
    }
    std::vector<unsigned char> raw((size_t)h * (1 + 4 * (size_t)w));
    uLongf n = raw.size();
    if (uncompress(raw.data(), &n, (const Bytef *)idat.data(), idat.size()) != Z_OK ||
        n != raw.size())
        return img;
    for (int y = 0; y < h; y++) {
        const unsigned char *row = &raw[(size_t)y * (1 + 4 * (size_t)w)];
        if (row[0] != 0) return img;
        for (int x = 0; x < w; x++) {
            const unsigned char *p = row + 1 + 4 * x;
            img.px.push_back((uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        }
    }
    img.width = w;
    img.height = h;
    return img;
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

TEST_F(InstallE2E, PutsTheGameItsLauncherAndDesktopEntryWhereADesktopLooks) {
    EXPECT_TRUE(executable(prefix + "/libexec/panacella/panacella"));
    std::string launcher = slurp(prefix + "/games/panacella");
    EXPECT_TRUE(executable(prefix + "/games/panacella"));
    EXPECT_EQ(launcher.rfind("#!/bin/sh\n", 0), 0u) << launcher;

    auto entry = desktopEntry(prefix + "/share/applications/panacella.desktop");
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Panacella");
    // Exec names the launcher (found on the PATH), Icon the icons' file name without .png.
    std::string exec = entry["Exec"].substr(0, entry["Exec"].find(' '));
    EXPECT_TRUE(executable(prefix + "/games/" + exec)) << "Exec=" << entry["Exec"];
    EXPECT_EQ(entry["Icon"], "panacella");

    // The manual page (compressed), the software-centre metadata and the licence.
    EXPECT_EQ(slurp(prefix + "/share/man/man6/panacella.6.gz").substr(0, 2), "\x1f\x8b");
    // The metainfo file is named after its reverse-domain ID, as software centres look it up.
    EXPECT_NE(slurp(prefix + "/share/metainfo/invalid.example.panacella.metainfo.xml")
                  .find("<id>invalid.example.panacella</id>"),
              std::string::npos);
    EXPECT_NE(slurp(prefix + "/share/doc/panacella/copyright").find("License: Expat"),
              std::string::npos);
}

// Each icon is crisp pixel art (no blurred edge, no colour but the four shades and full
// transparency) showing one picture at every size, so a file browser's view does not change its
// icon as it is made larger.
TEST_F(InstallE2E, IconsAtEveryHicolorSizeShowOnePictureCrisp) {
    auto seen = [](uint32_t rgba) { return rgba & 255 ? rgba : 0u; }; // see-through is see-through
    auto icon = [](int size) {
        std::string n = std::to_string(size);
        return readIcon(prefix + "/share/icons/hicolor/" + n + "x" + n + "/apps/panacella.png");
    };
    const Rgba small = icon(16);
    ASSERT_EQ(small.width, 16) << "no readable 16x16 icon";
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const Rgba img = icon(size);
        ASSERT_EQ(img.width, size);
        ASSERT_EQ(img.height, size);
        // Compressed: stored as it is, the 256-pixel one took 262,488 bytes.
        const std::string n = std::to_string(size);
        EXPECT_LT(
            slurp(prefix + "/share/icons/hicolor/" + n + "x" + n + "/apps/panacella.png").size(),
            8192u);
        std::set<uint32_t> colours;
        int blurred = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                uint32_t c = img.at(x, y);
                if (c & 255) colours.insert(c);
                blurred += (c & 255) != 0 && (c & 255) != 255;
            }
        EXPECT_EQ(blurred, 0) << "pixels neither opaque nor see-through";
        EXPECT_LE(colours.size(), 4u);
        EXPECT_GE(colours.size(), 3u) << "the art, not a flat square";
        // The 16x16 picture at every size: each of its pixels against the middle of the square it
        // stands for here, most alike (the larger ones are drawn with finer detail).
        const int k = size / 16;
        int alike = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                alike += seen(img.at(x * k + k / 2, y * k + k / 2)) == seen(small.at(x, y));
        EXPECT_GE(alike, 256 * 80 / 100) << "not the 16x16 picture";
    }
}

// The launcher runs the installed binary (not one at the configured prefix) in the data folder,
// which is where the first save, "LAUNCHED THE GAME" once the title has faded in, must land.
TEST_F(InstallE2E, TheLauncherRunsTheInstalledGameInThePlayersDataFolder) {
    const std::string data = root + "/data";
    const std::string path = std::string("PATH=") + prefix + "/games:" + std::getenv("PATH");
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
        start.command = {c.byPath ? "panacella" : prefix + "/games/panacella"};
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
