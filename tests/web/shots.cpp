// The web tests' eyes, kept in the end-to-end harness's own terms: the Python driver of the
// browser sends each picture the canvas shows, reduced to the game's 320x240 shades, and asks
// which of the harness's screens it is; and the Linux build's title menu is taken here, for the
// web build's to be compared with pixel for pixel.
//
//   PANACELLA_WEB_REFERENCE=FILE web_shots   writes the Linux game's still main page to FILE:
//                                            640x480 RGB bytes, rows top first
//   web_shots ask     reads "NAME PICTURE [PICTURE]" lines, answers 1 or 0 on a line each
#include "screens.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace {

// Unlocked, with every achievement the way to the menu and its count earn: no notice slides in.
// The web test gives its game the same file.
const std::vector<int> quietSlots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21};

// The main page on NEW GAME, whole and still: no beat's pulse on the logo's rule.
bool stillMenu(const Shot &s) {
    int r = ruleRow(s);
    return s.onlyShades() && mainPageOnNewGame(s) && r >= 0 && !ruleInterrupted(s, r);
}

} // namespace

TEST(WebReference, TheLinuxGamesStillMenu) {
    const char *path = std::getenv("PANACELLA_WEB_REFERENCE");
    ASSERT_TRUE(path && *path) << "PANACELLA_WEB_REFERENCE names no file";
    Game g({{"ache.dat", acheWith(quietSlots)}});
    ASSERT_TRUE(g.waitForWindow()) << g.output();
    ASSERT_TRUE(skipToMenu(g));
    std::vector<uint32_t> px;
    for (int tries = 0; tries < 600 && g.running() && px.empty(); tries++) {
        px = g.pixels();
        Shot s = pictureOf(px);
        if (s.px.empty() || !stillMenu(s)) px.clear();
    }
    ASSERT_FALSE(px.empty()) << "the menu never stood still";
    FILE *f = std::fopen(path, "wb");
    ASSERT_TRUE(f) << path;
    for (uint32_t p : px) {
        unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8),
                                (unsigned char)p};
        std::fwrite(rgb, 1, 3, f);
    }
    EXPECT_EQ(std::fclose(f), 0) << path;
    g.close();
    EXPECT_EQ(g.waitExit(30), 0) << g.output();
}

namespace {

// A picture as the driver writes it: 320x240 characters, '1'..'4' a shade, '0' no shade, '-' a
// block of the canvas that is not one colour.
bool parse(const std::string &text, Shot &s) {
    if (text.size() != 320 * 240) return false;
    s.width = 320;
    s.height = 240;
    s.px.clear();
    for (char c : text) s.px.push_back(c == '-' ? -1 : c - '0');
    return true;
}

// The title menu, whichever of its pages shows.
bool titleMenu(const Shot &s) {
    return mainPage(s) || modePage(s) || bonusPage(s) || triviaPage(s);
}

// The notice that a save could not be written, its heading in either shade of its flash.
bool saveNotice(const Shot &s) {
    return shows(s, SMALL, "NOTHING COULD BE SAVED", 1) ||
           shows(s, SMALL, "NOTHING COULD BE SAVED", 2);
}

// The menu cursor as the browser's checks name it, by where it stands: its left emblem's
// column (90 on the main and mode pages, 48 on the bonus page, 130 in the quit window) and the
// middle row of its line (the pages' lines 15 rows apart from 120, the quit window's NO at 127
// and YES at 142).
bool cursorAt(const Shot &s, int x, int y) {
    if (x == 130) return (y == 127 || y == 142) && cursorOn(s, QUIT_MENU, (y - 127) / 15);
    if ((y - 120) % 15 != 0 || y < 120) return false;
    int k = (y - 120) / 15;
    if (x == 48) return cursorOn(s, BONUS_MENU, k);
    return x == 90 && (cursorOn(s, MAIN_MENU, k) || cursorOn(s, MODE_MENU, k));
}

const std::map<std::string, ShotPred> &screens() {
    static const std::map<std::string, ShotPred> table = {
        {"titleMenu", titleMenu},
        {"mainPage", mainPage},
        {"mainPageOnNewGame", mainPageOnNewGame},
        {"stillMenu", stillMenu},
        {"modePage", modePage},
        {"bonusPage", bonusPage},
        {"gameMode", gameMode},
        {"homeopathy", homeopathy},
        {"homInstructions", homInstructions},
        {"countdown", countdown},
        {"succussPrompt", succussPrompt},
        {"congratulations", congratulations},
        {"faithHealing", faithHealing},
        {"fthInstructions", fthInstructions},
        {"hintBox", hintBox},
        {"quitWindow", quitWindow},
        {"noticeAtRest", noticeAtRest},
        {"saveNotice", saveNotice},
        {"aftermath", aftermath},
        {"rowsSettled", rowsSettled},
        {"faithHealingRows", faithHealingRows},
        {"onlyShades", [](const Shot &s) { return s.onlyShades(); }},
        {"anyDarkest", [](const Shot &s) { return s.count(1) > 0; }},
    };
    return table;
}

// Faith healing's record, right of the chain clock, reads alike in both.
bool sameRecord(const Shot &a, const Shot &b) {
    for (int y = 9; y <= 21; y++)
        for (int x = 180; x <= 316; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// One question a line: a screen's name and a picture; "sameClock" or "sameRecord" and two
// pictures; "option N" (bonus option N reads ON) or "cursor X Y" (the menu cursor centred
// there) and a picture.
int ask() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> w;
        size_t at = 0;
        while (at < line.size()) {
            size_t sp = line.find(' ', at);
            if (sp == std::string::npos) sp = line.size();
            w.push_back(line.substr(at, sp - at));
            at = sp + 1;
        }
        Shot a, b;
        int answer = -1;
        if (w.size() == 3 && w[0] == "sameClock" && parse(w[1], a) && parse(w[2], b))
            answer = sameClock(a, b);
        else if (w.size() == 3 && w[0] == "sameRecord" && parse(w[1], a) && parse(w[2], b))
            answer = sameRecord(a, b);
        else if (w.size() == 3 && w[0] == "option" && parse(w[2], a))
            answer = optionOn(a, std::stoi(w[1]));
        else if (w.size() == 4 && w[0] == "cursor" && parse(w[3], a))
            answer = cursorAt(a, std::stoi(w[1]), std::stoi(w[2]));
        else if (w.size() == 2 && screens().count(w[0]) && parse(w[1], a))
            answer = screens().at(w[0])(a);
        if (answer < 0) {
            std::cout << "? " << (w.empty() ? "" : w[0]) << std::endl;
            continue;
        }
        std::cout << answer << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "ask") return ask();
    ::testing::InitGoogleTest(&argc, argv); // the harness's display comes with the test run
    return RUN_ALL_TESTS();
}
