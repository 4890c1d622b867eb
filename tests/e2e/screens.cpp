// What the game's screens look like in a screenshot, and the short key flows that reach them.
// Positions are those of the 320x240 picture; text widths come from the 9-pixel cells of the
// large font and the 6-pixel cells of the small one. A window is known by its words, read with
// the game's fonts as drawn in their sources.
#include "screens.h"

#include <cctype>
#include <cstdlib>

#include "../artsource.h"

// ---- the picture's words ---------------------------------------------------------------------

namespace {

// The font of a flavour (0 small, 1 large), read from its source once.
const Drawn &fontOf(int flavour) {
    static std::map<int, Drawn> fonts;
    if (fonts.empty())
        for (const std::string &path : sourcesIn("fonts", ".font")) {
            Drawn d = readSource(path);
            fonts[d.flavour] = d;
        }
    return fonts[flavour];
}

} // namespace

bool shows(const Shot &s, TextFont f, const std::string &text, int shade) {
    const Drawn &font = fontOf(f);
    if (font.h == 0 || text.empty()) return false;
    int cell = font.w + 1, w = cell * (int)text.size(), h = font.h;
    // The text's ink, as the game prints it: each glyph, then a blank column; anything but a
    // capital or a digit is blank.
    std::vector<std::string> ink(h, std::string(w, '.'));
    for (size_t k = 0; k < text.size(); k++) {
        auto g = font.glyphs.find(text[k]);
        if (g == font.glyphs.end()) continue;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < font.w; x++) ink[y][k * cell + x] = g->second[y][x];
    }
    for (int y0 = 0; y0 + h <= s.height; y0++)
        for (int x0 = 0; x0 + w <= s.width; x0++) {
            bool same = true;
            for (int y = 0; y < h && same; y++)
                for (int x = 0; x < w && same; x++)
                    same = (ink[y][x] == '#') == (s.at(x0 + x, y0 + y) == shade);
            if (same) return true;
        }
    return false;
}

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

// The logo's rule: two rows mostly of shade 2 across the middle of the screen, with the empty
// row 55 of the logo above and nothing of the logo below. -1 if no such pair of rows shows.
int ruleRow(const Shot &s) {
    for (int r = 1; r + 2 < s.height; r++) {
        if (s.count(2, 40, r, 280, r) < 190 || s.count(2, 40, r + 1, 280, r + 1) < 190) continue;
        if (241 - s.count(4, 40, r - 1, 280, r - 1) > 12) continue;
        if (241 - s.count(4, 40, r + 2, 280, r + 2) > 12) continue;
        return r;
    }
    return -1;
}

// Where the pulse lies on the rule, its shade-4 baseline replaces the rule: a stretch of
// background on both rows.
bool ruleInterrupted(const Shot &s, int r) {
    int run = 0;
    for (int x = 40; x <= 280; x++) {
        run = s.at(x, r) == 4 && s.at(x, r + 1) == 4 ? run + 1 : 0;
        if (run >= 6) return true;
    }
    return false;
}

bool gameMode(const Shot &s) {
    return s.at(5, 100) == 2 && s.at(314, 100) == 2 && s.at(160, 24) == 3;
}

bool homeopathy(const Shot &s) {
    return gameMode(s) && shows(s, SMALL, "LEVEL", 2);
}

namespace {
bool continuePrompt(const Shot &s) {
    return shows(s, SMALL, "PRESS SPACE TO CONTINUE", 1);
}
} // namespace

bool homInstructions(const Shot &s) {
    return homeopathy(s) && shows(s, LARGE, "HOMEOPATHY", 1) && continuePrompt(s);
}

// The countdown's window reads the level over its words; the big windows are not up.
bool countdown(const Shot &s) {
    return homeopathy(s) && shows(s, LARGE, "LEVEL", 2) && !continuePrompt(s);
}

bool succussPrompt(const Shot &s) {
    return homeopathy(s) && shows(s, SMALL, "PRESS SPACE TO SUCCUSS", 2) && !continuePrompt(s);
}

bool congratulations(const Shot &s) {
    return homeopathy(s) && shows(s, LARGE, "CONGRATULATIONS", 1) && continuePrompt(s);
}

// Opposite palette at step 0: the light strips show the darkest shade, the play area the light.
bool invertedFlash(const Shot &s) {
    return s.at(160, 0) == 1 && s.at(5, 100) == 3 && s.at(314, 100) == 3;
}

bool faithHealing(const Shot &s) {
    // The label flashes dark after a record.
    return gameMode(s) && (shows(s, SMALL, "MAX CHAIN", 2) || shows(s, SMALL, "MAX CHAIN", 1));
}

bool fthInstructions(const Shot &s) {
    return faithHealing(s) && shows(s, LARGE, "FAITH HEALING", 1) && continuePrompt(s);
}

bool hintBox(const Shot &s) {
    return faithHealing(s) && shows(s, SMALL, "PRESS AND HOLD SPACE TO EXECUTE", 2) &&
           !continuePrompt(s);
}

// The clock runs along the top strip, left of the record.
bool sameClock(const Shot &a, const Shot &b) {
    for (int y = 9; y <= 21; y++)
        for (int x = 3; x <= 170; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

bool quitWindow(const Shot &s) { // the checkered shade over the screen behind it
    return s.count(1, 100, 0, 250, 2) > 100 && shows(s, LARGE, "REALLY QUIT", 2);
}

// The notice's outline runs down both sides of the picture, at x 1 and 318, to y 218.
bool noticeAtRest(const Shot &s) {
    return s.count(3, 1, 200, 1, 216) == 17 && s.count(3, 318, 200, 318, 216) == 17;
}

bool aftermath(const Shot &s) {
    return shows(s, LARGE, "AFTERMATH", 1);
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

bool faithHealingRows(const Shot &s) {
    return shows(s, SMALL, "LIMBS REGENERATED", 2);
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
