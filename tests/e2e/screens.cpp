// What the game's screens look like in a screenshot, and the short key flows that reach them.
// Positions are those of the 320x240 picture; text widths come from the 9-pixel cells of the
// large font and the 6-pixel cells of the small one.
#include "screens.h"

#include <cctype>
#include <cstdlib>

// ---- what is on the picture ------------------------------------------------------------------

bool darkIn(const Shot &s, int x1, int y1, int x2, int y2) {
    return s.count(1, x1, y1, x2, y2) + s.count(2, x1, y1, x2, y2) > 0;
}

bool cursorAt(const Shot &s, int cx, int cy) {
    return s.count(1, cx - 8, cy - 8, cx + 7, cy + 7) > 20;
}

// Nothing between the logo and the first menu row; a dark text on the row centred at y 150.
bool titleMenu(const Shot &s) {
    return !darkIn(s, 0, 80, 319, 108) && s.count(1, 142, 144, 177, 156) > 0;
}

bool mainPage(const Shot &s) { // "NEW GAME" starts at x 124, "HOMEOPATHY" at 115
    return titleMenu(s) && s.count(1, 124, 114, 195, 126) > 0 &&
           s.count(1, 106, 114, 120, 126) == 0 && s.count(1, 60, 114, 75, 186) == 0;
}

bool mainPageOnNewGame(const Shot &s) {
    return mainPage(s) && cursorAt(s, MENU_X, rowY(0));
}

bool modePage(const Shot &s) {
    return titleMenu(s) && s.count(1, 112, 114, 120, 126) > 0;
}

bool bonusPage(const Shot &s) { // "FAST FAITH HEALING" from x 60, unlocked
    return !darkIn(s, 0, 80, 319, 108) && s.count(1, 60, 114, 75, 126) > 0;
}

bool optionOn(const Shot &s, int item) { // "ON" ends at x 260; "OFF" would reach back to 233
    int y = rowY(item);
    return s.count(2, 242, y - 6, 259, y + 6) > 0 && s.count(2, 233, y - 6, 240, y + 6) == 0;
}

bool triviaPage(const Shot &s) { // "TRIVIA NN OF 12" at y 90, BACK on the row at y 200
    return !darkIn(s, 0, 80, 319, 88) && s.count(1, 100, 90, 220, 94) > 0 &&
           s.count(2, 0, 110, 319, 175) > 0 && cursorAt(s, 130, 200);
}

// From the heading's second row down: the title's pulse, running along the logo's rule, dips to
// y 89.
std::vector<int> triviaText(const Shot &s) {
    std::vector<int> v;
    for (int y = 91; y <= 176; y++)
        for (int x = 0; x < 320; x++) v.push_back(s.at(x, y));
    return v;
}

bool invertedBackground(const Shot &s) {
    return s.at(0, 100) == 1 && s.at(319, 100) == 1 && s.at(160, 239) == 1;
}

Shot asNormal(const Shot &s) {
    Shot n = s;
    for (int &v : n.px)
        if (v >= 1 && v <= 4) v = 5 - v;
    return n;
}

bool gameMode(const Shot &s) {
    return s.at(5, 100) == 2 && s.at(314, 100) == 2 && s.at(160, 24) == 3;
}

bool homeopathy(const Shot &s) {
    return gameMode(s) && s.count(2, 130, 3, 170, 7) > 0;
}

// The instructions window spans (19, 74)-(301, 178); (22, 80) and (298, 175) are bare inside it.
bool homInstructions(const Shot &s) {
    return homeopathy(s) && s.at(22, 80) == 4 && s.at(298, 175) == 4;
}

// The countdown window (118, 109)-(201, 131) is bare at (120, 128); the big windows are not up.
bool countdown(const Shot &s) {
    return homeopathy(s) && s.at(120, 128) == 4 && s.at(22, 100) == 2;
}

bool succussPrompt(const Shot &s) { // window (84, 180)-(237, 198)
    return homeopathy(s) && s.at(232, 183) == 4 && s.at(22, 100) == 2;
}

bool congratulations(const Shot &s) { // window (19, 96)-(301, 155)
    return homeopathy(s) && s.at(22, 100) == 4 && s.at(22, 80) == 2;
}

// Opposite palette at step 0: the light strips show the darkest shade, the play area the light.
bool invertedFlash(const Shot &s) {
    return s.at(160, 0) == 1 && s.at(5, 100) == 3 && s.at(314, 100) == 3;
}

bool faithHealing(const Shot &s) {
    return gameMode(s) && s.count(2, 130, 3, 170, 7) == 0;
}

bool fthInstructions(const Shot &s) {
    return faithHealing(s) && s.at(31, 71) == 4 && s.at(289, 177) == 4;
}

bool hintBox(const Shot &s) {
    return faithHealing(s) && s.at(31, 71) == 2 && s.at(50, 175) == 4;
}

// The clock runs along the top strip, left of the record.
bool sameClock(const Shot &a, const Shot &b) {
    for (int y = 9; y <= 21; y++)
        for (int x = 3; x <= 170; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

bool quitWindow(const Shot &s) {
    return s.count(1, 100, 0, 250, 2) > 100 && s.at(102, 81) == 4;
}

// The notice's outline runs down both sides of the picture, at x 1 and 318, to y 218.
bool noticeAtRest(const Shot &s) {
    return s.count(3, 1, 200, 1, 216) == 17 && s.count(3, 318, 200, 318, 216) == 17;
}

bool aftermath(const Shot &s) { // the big window's outline, light background around it
    return s.count(3, 9, 9, 9, 224) == 216 && s.at(5, 100) == 4;
}

bool rowsSettled(const Shot &s) {
    for (int r = 0; r < 4; r++) {
        int y = 56 + 30 * r;
        if (s.count(2, 90, y, 260, y + 11) != 0 || s.count(3, 90, y, 260, y + 11) == 0 ||
            s.count(2, 261, y, 269, y + 11) == 0)
            return false;
    }
    return true;
}

// The second row reads "LIMBS REGENERATED" (ends before x 160), not the longer Homeopathy label.
bool faithHealingRows(const Shot &s) {
    return s.count(2, 50, 80, 150, 84) > 0 && s.count(2, 160, 80, 260, 84) == 0;
}

Game::Start bigScreen() {
    Game::Start big;
    big.screenWidth = BIG_W;
    big.screenHeight = BIG_H;
    return big;
}

bool fullscreenPicture(const Shot &s, const ShotPred &picture) {
    constexpr int SCALE = 4, TOP = (BIG_H - 240 * SCALE) / 2; // 1280x960, 32 rows above, below
    if (s.width != BIG_W || s.height != BIG_H) return false;
    if (s.count(4, 0, 0, BIG_W - 1, TOP - 1) != BIG_W * TOP) return false;
    if (s.count(4, 0, BIG_H - TOP, BIG_W - 1, BIG_H - 1) != BIG_W * TOP) return false;
    Shot p = s.reduced(0, TOP, SCALE);
    return p.onlyShades() && picture(p);
}

// ---- flows -----------------------------------------------------------------------------------

namespace {

// Keeps the picture of a miss where E2E_SHOTS points, to look at.
void keepMiss(const Game &g, const std::string &what) {
    const char *dir = std::getenv("E2E_SHOTS");
    if (!dir || g.last.px.empty()) return;
    std::string name = what;
    for (char &c : name)
        if (!isalnum((unsigned char)c)) c = '-';
    g.last.savePng(std::string(dir) + "/" + name + ".png");
}

bool miss(const Game &g, const std::string &key, const std::string &what) {
    keepMiss(g, what);
    ADD_FAILURE() << "after " << key << ": no " << what;
    return false;
}

} // namespace

bool press(Game &g, const std::string &key, const ShotPred &pred, const std::string &what,
           double seconds) {
    g.keyDown(key);
    bool shown = g.waitFor(pred, seconds);
    g.keyUp(key);
    return shown || miss(g, key, what);
}

bool pressAndWait(Game &g, const std::string &key, const ShotPred &taken, const ShotPred &result,
                  const std::string &what, double seconds) {
    auto either = [&taken, &result](const Shot &s) { return taken(s) || result(s); };
    return press(g, key, either, what + " begun") &&
           (g.waitFor(result, seconds) || miss(g, key, what));
}

bool moveCursor(Game &g, int x, int from, int to) {
    while (from != to) {
        bool up = to < from;
        from += up ? -1 : 1;
        int row = from;
        if (!press(
                g, up ? "Up" : "Down",
                [x, row](const Shot &s) { return cursorAt(s, x, rowY(row)); },
                "cursor on row " + std::to_string(row)))
            return false;
    }
    return true;
}

bool skipToMenu(Game &g) {
    // ESC skips the sequence on the first tick the screen takes keys, pressed during the fade-in
    // or after it (any other key skips only when pressed after it). The skip uses the key up, so
    // held on into the menu it does not go on to end the game.
    return press(g, "Escape", mainPageOnNewGame, "main page on NEW GAME", 20);
}

bool openBonusPage(Game &g) {
    return moveCursor(g, MENU_X, 0, 1) &&
           press(
               g, "Return",
               [](const Shot &s) { return bonusPage(s) && cursorAt(s, BONUS_X, rowY(4)); },
               "bonus page on BACK");
}

bool toggleOption(Game &g, int item, bool on) {
    return moveCursor(g, BONUS_X, 4, item) &&
           press(
               g, "Return",
               [item, on](const Shot &s) {
                   return optionOn(s, item) == on && cursorAt(s, BONUS_X, rowY(item));
               },
               "option " + std::to_string(item) + (on ? " on" : " off")) &&
           moveCursor(g, BONUS_X, item, 4);
}

bool leaveBonusPage(Game &g) {
    return press(
               g, "Return",
               [](const Shot &s) { return mainPage(s) && cursorAt(s, MENU_X, rowY(1)); },
               "main page on BONUS CONTENT") &&
           moveCursor(g, MENU_X, 1, 0);
}

bool switchOptionOn(Game &g, int item) {
    return openBonusPage(g) && toggleOption(g, item, true) && leaveBonusPage(g);
}

bool chooseOnTitle(Game &g, int row, const ShotPred &result, const std::string &what) {
    // The cursor goes as soon as another screen or the end is requested, and does not come back;
    // then the fade-out, a notice perhaps holding it, and the next screen's fade-in.
    return pressAndWait(
        g, "Return", [row](const Shot &s) { return !cursorAt(s, MENU_X, rowY(row)); }, result, what,
        20);
}

bool openModePage(Game &g) {
    return press(
        g, "Return", [](const Shot &s) { return modePage(s) && cursorAt(s, MENU_X, rowY(2)); },
        "mode page on BACK");
}

namespace {

bool startMode(Game &g, int row, const ShotPred &instructions, const std::string &what) {
    return openModePage(g) && moveCursor(g, MENU_X, 2, row) &&
           chooseOnTitle(g, row, instructions, what);
}

} // namespace

bool startHomeopathy(Game &g) {
    return startMode(g, 0, homInstructions, "homeopathy instructions");
}

bool startFaithHealing(Game &g) {
    return startMode(g, 1, fthInstructions, "faith healing instructions");
}

bool holdChain(Game &g) {
    Shot idle = g.last;
    g.keyDown("space");
    return g.waitFor([&idle](const Shot &s) { return !sameClock(s, idle); }, 5);
}

Bytes endChain(Game &g) {
    g.keyUp("space");
    if (!g.waitForFile(
            "max.dat", [](const Bytes &b) { return b.size() == 7; }, 10))
        return {};
    return g.file("max.dat");
}

bool openQuitWindow(Game &g) {
    return press(
        g, "Escape", [](const Shot &s) { return quitWindow(s) && cursorAt(s, 130, 127); },
        "quit window on NO");
}

bool quitToAftermath(Game &g) {
    // YES takes the cursor away at once; the window stays up during the fade-out.
    return press(
               g, "Up", [](const Shot &s) { return quitWindow(s) && cursorAt(s, 130, 142); },
               "YES in the quit window") &&
           pressAndWait(
               g, "Return", [](const Shot &s) { return !cursorAt(s, 130, 142); }, aftermath,
               "Aftermath", 20);
}

bool leaveAftermath(Game &g) {
    // The darkest shade goes with the first step of the fade-out, and comes back with the end of
    // the title's fade-in.
    return pressAndWait(
        g, "space", [](const Shot &s) { return s.count(1) == 0; }, mainPageOnNewGame,
        "title menu on NEW GAME", 20);
}

bool succuss(Game &g, const ShotPred &result, const std::string &what) {
    return pressAndWait(
        g, "space", [](const Shot &s) { return homeopathy(s) && !succussPrompt(s); }, result, what,
        10);
}

Bytes acheWith(const std::vector<int> &slots) {
    Bytes b(30, 0);
    for (int i : slots) b[i] = 255;
    return b;
}
