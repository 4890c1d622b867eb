// What the game's screens look like in a screenshot, and the short key flows that reach them.
#pragma once

#include "e2e.h"

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
using ShotPred = std::function<bool(const Shot &)>;

// ---- what is on the picture ------------------------------------------------------------------

// A place on the picture: the top-left corner of what was found; false where nothing was.
struct Spot {
    int x = -1, y = -1;
    explicit operator bool() const { return x >= 0; }
};
// Whether the picture shows text somewhere, printed in the game's small or large font in shade,
// and where: textAt looks only at tops on rows y1..y2 (to the bottom where y2 is negative).
enum TextFont { SMALL = 0, LARGE = 1 };
Spot textAt(const Shot &s, TextFont f, const std::string &text, int shade, int y1 = 0, int y2 = -1);
bool shows(const Shot &s, TextFont f, const std::string &text, int shade);
int textWidth(TextFont f, const std::string &text); // pixels, the blank column after each glyph in
int textHeight(TextFont f);

// A menu by its lines as they read, top to bottom; the quit window's NO and YES are one too.
using Menu = std::vector<std::string>;
extern const Menu MAIN_MENU, MODE_MENU, BONUS_MENU, TRIVIA_MENU, QUIT_MENU;
// The menu cursor pair, the emblem drawn in assets/pictures, either side of line k of m.
bool cursorOn(const Shot &s, const Menu &m, int k);
bool cursorOnlyOn(const Shot &s, const Menu &m, int k); // and beside no other line
bool cursorOnRow(const Shot &s, int row);               // the main page, its cursor on row alone

// Title screen: each page known by its lines.
bool mainPage(const Shot &s);
bool mainPageOnNewGame(const Shot &s); // the main page, its cursor on the first row
bool modePage(const Shot &s);
bool bonusPage(const Shot &s);              // its first option unlocked
bool optionOn(const Shot &s, int item);     // bonus item 0..2 reads ON
bool triviaPage(const Shot &s);             // heading, text and BACK with its cursor
std::vector<int> triviaText(const Shot &s); // the page's heading and text, not the pulse
bool invertedBackground(const Shot &s);     // the background shows the darkest shade
Shot asNormal(const Shot &s); // a picture of the inverted palette, each shade turned end for end
// The logo's rule: the upper of its two rows, -1 where it does not show; and whether a beat's
// pulse lies on it (nowhere else does the title move once its menu shows).
int ruleRow(const Shot &s);
bool ruleInterrupted(const Shot &s, int r);

// The two game modes: the dark play area between the light strips.
bool gameMode(const Shot &s);
bool homeopathy(const Shot &s); // "LEVEL" on the top strip
bool homInstructions(const Shot &s);
bool countdown(const Shot &s);
bool succussPrompt(const Shot &s);
bool congratulations(const Shot &s);
bool invertedFlash(const Shot &s); // the completion show's flash in the opposite palette
bool faithHealing(const Shot &s);  // "MAX CHAIN": the chain clock and the record
bool fthInstructions(const Shot &s);
bool hintBox(const Shot &s);
bool sameClock(const Shot &a, const Shot &b); // the chain clock reads alike in both
bool quitWindow(const Shot &s);   // either mode's REALLY QUIT window, checkered shade behind
bool noticeAtRest(const Shot &s); // an achievement notice, resting at the bottom

// Aftermath.
bool aftermath(const Shot &s);
bool rowsSettled(const Shot &s); // every counter row shows its dim zeros and one dark zero
bool faithHealingRows(const Shot &s);

// Fullscreen on a 1280x1024 display: the whole screen shows the picture at 4x between two bands
// of the background shade, every 4x4 block one of the four shades, and picture holds of it.
constexpr int BIG_W = 1280, BIG_H = 1024;
Game::Start bigScreen(); // a game on such a display
bool fullscreenPicture(const Shot &s, const ShotPred &picture);

// ---- flows -----------------------------------------------------------------------------------
// Each one presses keys and waits for what they should bring about; on a miss it records a
// failure saying what never came and returns false.

// Presses key and keeps it down until pred shows, then lets it go; false at the deadline. A key
// held acts once, as soon as the screen takes keys (a fade-in takes none until some ticks after
// the picture is whole), however long it stays down. Nothing is pressed twice: a press the game
// loses is a failure.
bool press(Game &g, const std::string &key, const ShotPred &pred, const std::string &what,
           double seconds = 10);
#define PRESS(g, ...) ASSERT_TRUE(press(g, __VA_ARGS__))
// For a slower result: presses until the sign `taken` (or the result) shows, then waits for the
// result with the key let go.
bool pressAndWait(Game &g, const std::string &key, const ShotPred &taken, const ShotPred &result,
                  const std::string &what, double seconds = 20);

// Moves a menu cursor on line `from` of m to line `to`, one press at a time.
bool moveCursor(Game &g, const Menu &m, int from, int to);
// From the title sequence, its fade-in over or not, to the main page on NEW GAME.
bool skipToMenu(Game &g);
// From the main page on NEW GAME to the bonus page on BACK.
bool openBonusPage(Game &g);
// On the bonus page from BACK: switches option item (0..2) and returns to BACK. The picture is
// read in the normal palette.
bool toggleOption(Game &g, int item, bool on);
// From the bonus page on BACK to the main page on NEW GAME.
bool leaveBonusPage(Game &g);
// From the main page on NEW GAME: switches bonus option item (0..2) on and comes back.
bool switchOptionOn(Game &g, int item);
// ENTER on the title menu's line that leaves the title screen, waiting for result.
bool chooseOnTitle(Game &g, const Menu &m, int row, const ShotPred &result,
                   const std::string &what);
// From the main page on NEW GAME to the mode page on BACK.
bool openModePage(Game &g);
// From the main page on NEW GAME into a mode, up to its instructions.
bool startHomeopathy(Game &g);
bool startFaithHealing(Game &g);
// In faith healing past its instructions: holds space down until the chain clock moves.
bool holdChain(Game &g);
// From the title sequence into faith healing, past its instructions, and holds the chain on: t0
// is when space went down for it.
bool startChain(Game &g, std::chrono::steady_clock::time_point *t0);
// Lets space go and returns the record "max.dat" then holds (7 bytes), or nothing after 10 s.
Bytes endChain(Game &g);
// In either mode: ESC opens the quit window on NO.
bool openQuitWindow(Game &g);
// From the quit window on NO: YES, and on to the Aftermath.
bool quitToAftermath(Game &g);
// From the Aftermath with its rows settled back to the title menu on NEW GAME.
bool leaveAftermath(Game &g);
// In homeopathy at the succuss prompt: one counted succussion, then waits for result.
bool succuss(Game &g, const ShotPred &result, const std::string &what);

// An "ache.dat" with the given slots unlocked.
Bytes acheWith(const std::vector<int> &slots);
