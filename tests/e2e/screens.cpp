// What the game's screens look like in a screenshot, and the short key flows that reach them.
// Positions are those of the 320x240 picture; text widths come from the 9-pixel cells of the
// large font and the 6-pixel cells of the small one. A window is known by its words, read with
// the game's fonts as drawn in their sources.
#include "screens.h"

#include <algorithm>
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

namespace {

// Where grid shows with its top-left corner on rows y1..y2: '1'..'4' a pixel of that shade, '#'
// one of shade `ink`, '.' any pixel but `ink` (nothing is said of it when ink is 0).
std::vector<Spot> findAll(const Shot &s, const std::vector<std::string> &grid, int ink, int y1,
                          int y2, bool firstOnly) {
    std::vector<Spot> found;
    int h = (int)grid.size(), w = h ? (int)grid[0].size() : 0;
    if (w == 0) return found;
    for (int y0 = std::max(y1, 0); y0 <= y2 && y0 + h <= s.height; y0++)
        for (int x0 = 0; x0 + w <= s.width; x0++) {
            bool same = true;
            for (int y = 0; y < h && same; y++)
                for (int x = 0; x < w && same; x++) {
                    char c = grid[y][x];
                    int v = s.at(x0 + x, y0 + y);
                    same = c == '#' ? v == ink : c == '.' ? (ink == 0 || v != ink) : v == c - '0';
                }
            if (same) {
                found.push_back({x0, y0});
                if (firstOnly) return found;
            }
        }
    return found;
}

// The text's ink, as the game prints it: each glyph, then a blank column; anything but a capital
// or a digit is blank.
std::vector<std::string> inkOf(TextFont f, const std::string &text) {
    const Drawn &font = fontOf(f);
    int cell = font.w + 1;
    std::vector<std::string> ink(font.h, std::string(cell * text.size(), '.'));
    for (size_t k = 0; k < text.size(); k++) {
        auto g = font.glyphs.find(text[k]);
        if (g == font.glyphs.end()) continue;
        for (int y = 0; y < font.h; y++)
            for (int x = 0; x < font.w; x++) ink[y][k * cell + x] = g->second[y][x];
    }
    return ink;
}

// The menu cursor as drawn.
const std::vector<std::string> &cursorPicture() {
    static std::vector<std::string> rows;
    if (rows.empty())
        for (const std::string &path : sourcesIn("pictures", ".pic")) {
            Drawn d = readSource(path);
            if (d.flavour == 12) rows = d.rows;
        }
    return rows;
}

} // namespace

Spot textAt(const Shot &s, TextFont f, const std::string &text, int shade, int y1, int y2) {
    if (fontOf(f).h == 0 || text.empty()) return {};
    std::vector<Spot> v = findAll(s, inkOf(f, text), shade, y1, y2 < 0 ? s.height : y2, true);
    return v.empty() ? Spot{} : v[0];
}

bool shows(const Shot &s, TextFont f, const std::string &text, int shade) {
    return (bool)textAt(s, f, text, shade);
}

int textWidth(TextFont f, const std::string &text) {
    return (fontOf(f).w + 1) * (int)text.size();
}

int textHeight(TextFont f) {
    return fontOf(f).h;
}

// ---- what is on the picture ------------------------------------------------------------------

const Menu MAIN_MENU = {"NEW GAME", "BONUS CONTENT", "EXIT"};
const Menu MODE_MENU = {"HOMEOPATHY", "FAITH HEALING", "BACK"};
const Menu BONUS_MENU = {"FAST FAITH HEALING", "FAST SUCCUSSION", "INVERTED PALETTE", "TRIVIA",
                         "BACK"};
const Menu TRIVIA_MENU = {"BACK"};
const Menu QUIT_MENU = {"NO", "YES"};

// A menu line in the large font, dark while it can be chosen, light while locked.
// A locked line shares its shade with its own shadow, so only its ink is looked for.
Spot lineAt(const Shot &s, const Menu &m, int k) {
    Spot open = textAt(s, LARGE, m[k], 1);
    if (open) return open;
    std::vector<std::string> ink = inkOf(LARGE, m[k]);
    for (std::string &row : ink)
        for (char &c : row)
            if (c == '#') c = '3';
    std::vector<Spot> locked = findAll(s, ink, 0, 0, s.height, true);
    return locked.empty() ? Spot{} : locked[0];
}

// The cursor stands as a pair: one left of the line, one right of it, each level with it (its
// middle row within the line's rows).
bool cursorOn(const Shot &s, const Menu &m, int k) {
    Spot line = lineAt(s, m, k);
    const std::vector<std::string> &cur = cursorPicture();
    if (!line || cur.empty()) return false;
    int size = (int)cur.size(), h = textHeight(LARGE);
    bool left = false, right = false;
    for (Spot c : findAll(s, cur, 0, line.y - size / 2, line.y + h - 1 - size / 2, false)) {
        left = left || c.x + size <= line.x;
        right = right || c.x >= line.x + textWidth(LARGE, m[k]);
    }
    return left && right;
}

bool cursorOnlyOn(const Shot &s, const Menu &m, int k) {
    for (int j = 0; j < (int)m.size(); j++)
        if (cursorOn(s, m, j) != (j == k)) return false;
    return true;
}

bool cursorOnRow(const Shot &s, int row) {
    return cursorOnlyOn(s, MAIN_MENU, row) && mainPage(s);
}

// Every line shows, in the order written, one under the other.
bool menuShows(const Shot &s, const Menu &m) {
    int above = -1;
    for (int k = 0; k < (int)m.size(); k++) {
        Spot line = lineAt(s, m, k);
        if (!line || line.y <= above) return false;
        above = line.y;
    }
    return true;
}

bool mainPage(const Shot &s) {
    return menuShows(s, MAIN_MENU);
}

bool mainPageOnNewGame(const Shot &s) {
    return mainPage(s) && cursorOn(s, MAIN_MENU, 0);
}

bool modePage(const Shot &s) {
    return menuShows(s, MODE_MENU);
}

bool bonusPage(const Shot &s) {
    return menuShows(s, BONUS_MENU) && textAt(s, LARGE, BONUS_MENU[0], 1);
}

// The option's state stands right of its line, on its rows, in the middle shade.
bool optionOn(const Shot &s, int item) {
    Spot line = lineAt(s, BONUS_MENU, item);
    if (!line) return false;
    Spot on = textAt(s, LARGE, "ON", 2, line.y, line.y);
    return on && on.x > line.x + textWidth(LARGE, BONUS_MENU[item]) &&
           !textAt(s, LARGE, "OFF", 2, line.y, line.y);
}

namespace {

const char *const TRIVIA_PROMPT = "PRESS LEFT OR RIGHT TO CHANGE ITEM";

// The heading "TRIVIA NN OF NN" and the prompt under the page's text.
bool triviaFrame(const Shot &s, Spot &heading, Spot &prompt) {
    heading = textAt(s, SMALL, "TRIVIA", 1);
    prompt = textAt(s, SMALL, TRIVIA_PROMPT, 1);
    return heading && prompt && heading.y < prompt.y;
}

} // namespace

// The text in the lighter shade between the heading and the prompt, BACK with its cursor.
bool triviaPage(const Shot &s) {
    Spot heading, prompt;
    return triviaFrame(s, heading, prompt) &&
           s.count(2, 0, heading.y + textHeight(SMALL), s.width - 1, prompt.y - 1) > 0 &&
           cursorOn(s, TRIVIA_MENU, 0);
}

// From the heading's second row down to the prompt: the title's pulse, running along the logo's
// rule, dips only to the heading's first row.
std::vector<int> triviaText(const Shot &s) {
    std::vector<int> v;
    Spot heading, prompt;
    if (!triviaFrame(s, heading, prompt)) return v;
    for (int y = heading.y + 1; y < prompt.y; y++)
        for (int x = 0; x < s.width; x++) v.push_back(s.at(x, y));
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

// Light strips along the picture's top and bottom edges, the dark play area reaching both sides
// between them.
bool gameMode(const Shot &s) {
    int midX = s.width / 2, midY = s.height / 2;
    return s.at(midX, 0) == 4 && s.at(midX, s.height - 1) == 4 && s.at(0, midY) == 2 &&
           s.at(s.width - 1, midY) == 2;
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

// The flash is a matter of the palette, so it is read by its shades: the homeopathy screen with
// every shade turned end for end, the light strips darkest and the play area light.
bool invertedFlash(const Shot &s) {
    return homeopathy(asNormal(s));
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

// The clocks stand on the top strip under the labels, from the labels' lower edge down to the
// strip's own: the chain's clock, and the record's, which moves only after it.
bool sameClock(const Shot &a, const Shot &b) {
    Spot label = textAt(a, SMALL, "ELAPSED", 2);
    if (!label || a.width != b.width || a.height != b.height) return false;
    int top = label.y + textHeight(SMALL), bottom = top;
    while (bottom < a.height && a.at(0, bottom) == 4) bottom++;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < a.width; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

bool quitWindow(const Shot &s) { // the checkered shade over the screen behind it
    return s.count(1, 100, 0, 250, 2) > 100 && shows(s, LARGE, "REALLY QUIT", 2);
}

// The notice whole on the picture: its heading, either wording, in either shade of its flash;
// the window's outline round it; under the outline the first row of its shadow,
// which goes below the picture's bottom as soon as the notice slides away.
bool noticeAtRest(const Shot &s) {
    Spot heading;
    for (const char *words : {"ACHIEVEMENT UNLOCKED", "ACHIEVEMENTS UNLOCKED"})
        for (int shade : {1, 2})
            if (!heading) heading = textAt(s, SMALL, words, shade);
    if (!heading) return false;
    // The outline's top edge over the heading, followed out to its corners.
    int top = heading.y;
    while (top >= 0 && s.at(heading.x, top) != 3) top--;
    if (top < 0) return false;
    int left = heading.x, right = heading.x;
    while (left > 0 && s.at(left - 1, top) == 3) left--;
    while (right + 1 < s.width && s.at(right + 1, top) == 3) right++;
    int bottom = top;
    while (bottom < s.height && s.at(left, bottom) == 3 && s.at(right, bottom) == 3) bottom++;
    return bottom < s.height &&
           s.count(3, left, bottom - 1, right, bottom - 1) == right - left + 1 &&
           s.at((left + right) / 2, bottom) == 2;
}

bool aftermath(const Shot &s) {
    return shows(s, LARGE, "AFTERMATH", 1);
}

// A settled counter reads twenty zeros, the last one bright and the others dim; a rolling one
// shows bright digits all along. The Aftermath has four.
bool rowsSettled(const Shot &s) {
    std::vector<std::string> settled = inkOf(LARGE, std::string(20, '0'));
    int last = (int)settled[0].size() - (fontOf(LARGE).w + 1);
    for (std::string &row : settled)
        for (int x = 0; x < (int)row.size(); x++)
            if (row[x] == '#') row[x] = x >= last ? '2' : '3';
    return findAll(s, settled, 0, 0, s.height, false).size() == 4;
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

bool moveCursor(Game &g, const Menu &m, int from, int to) {
    while (from != to) {
        bool up = to < from;
        from += up ? -1 : 1;
        int row = from;
        if (!press(
                g, up ? "Up" : "Down", [&m, row](const Shot &s) { return cursorOn(s, m, row); },
                "cursor on " + m[row]))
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
    return moveCursor(g, MAIN_MENU, 0, 1) &&
           press(
               g, "Return",
               [](const Shot &s) { return bonusPage(s) && cursorOn(s, BONUS_MENU, 4); },
               "bonus page on BACK");
}

bool toggleOption(Game &g, int item, bool on) {
    return moveCursor(g, BONUS_MENU, 4, item) &&
           press(
               g, "Return",
               [item, on](const Shot &s) {
                   return optionOn(s, item) == on && cursorOn(s, BONUS_MENU, item);
               },
               "option " + std::to_string(item) + (on ? " on" : " off")) &&
           moveCursor(g, BONUS_MENU, item, 4);
}

bool leaveBonusPage(Game &g) {
    return press(
               g, "Return", [](const Shot &s) { return mainPage(s) && cursorOn(s, MAIN_MENU, 1); },
               "main page on BONUS CONTENT") &&
           moveCursor(g, MAIN_MENU, 1, 0);
}

bool switchOptionOn(Game &g, int item) {
    return openBonusPage(g) && toggleOption(g, item, true) && leaveBonusPage(g);
}

bool chooseOnTitle(Game &g, const Menu &m, int row, const ShotPred &result,
                   const std::string &what) {
    // The cursor goes as soon as another screen or the end is requested, and does not come back;
    // then the fade-out, a notice perhaps holding it, and the next screen's fade-in.
    return pressAndWait(
        g, "Return", [&m, row](const Shot &s) { return !cursorOn(s, m, row); }, result, what, 20);
}

bool openModePage(Game &g) {
    return press(
        g, "Return", [](const Shot &s) { return modePage(s) && cursorOn(s, MODE_MENU, 2); },
        "mode page on BACK");
}

namespace {

bool startMode(Game &g, int row, const ShotPred &instructions, const std::string &what) {
    return openModePage(g) && moveCursor(g, MODE_MENU, 2, row) &&
           chooseOnTitle(g, MODE_MENU, row, instructions, what);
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

bool startChain(Game &g, std::chrono::steady_clock::time_point *t0) {
    if (!skipToMenu(g) || !startFaithHealing(g) ||
        !press(g, "space", hintBox, "instructions dismissed"))
        return false;
    *t0 = std::chrono::steady_clock::now();
    if (holdChain(g)) return true;
    ADD_FAILURE() << "the chain clock never moved";
    return false;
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
        g, "Escape", [](const Shot &s) { return quitWindow(s) && cursorOn(s, QUIT_MENU, 0); },
        "quit window on NO");
}

bool quitToAftermath(Game &g) {
    // YES takes the cursor away at once; the window stays up during the fade-out.
    return press(
               g, "Up", [](const Shot &s) { return quitWindow(s) && cursorOn(s, QUIT_MENU, 1); },
               "YES in the quit window") &&
           pressAndWait(
               g, "Return", [](const Shot &s) { return !cursorOn(s, QUIT_MENU, 1); }, aftermath,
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
