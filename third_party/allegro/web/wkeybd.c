/* The library's keyboard from the page's key events: each key by its place on the keyboard
 * (the event's code), pressed and let go; the browser's repeats of a held key are left out by
 * the page's script. */
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <emscripten.h>
#include <string.h>

#include "alweb.h"
#include "webplat.h"

/* The browser's names of the keys, each with the library's scancode. */
static const struct {
   const char *code;
   int scancode;
} keys[] = {
   {"Escape", KEY_ESC}, {"Backquote", KEY_TILDE}, {"Minus", KEY_MINUS}, {"Equal", KEY_EQUALS},
   {"Backspace", KEY_BACKSPACE}, {"Tab", KEY_TAB}, {"BracketLeft", KEY_OPENBRACE},
   {"BracketRight", KEY_CLOSEBRACE}, {"Enter", KEY_ENTER}, {"Semicolon", KEY_COLON},
   {"Quote", KEY_QUOTE}, {"Backslash", KEY_BACKSLASH}, {"IntlBackslash", KEY_BACKSLASH2},
   {"Comma", KEY_COMMA}, {"Period", KEY_STOP}, {"Slash", KEY_SLASH}, {"Space", KEY_SPACE},
   {"Insert", KEY_INSERT}, {"Delete", KEY_DEL}, {"Home", KEY_HOME}, {"End", KEY_END},
   {"PageUp", KEY_PGUP}, {"PageDown", KEY_PGDN}, {"ArrowLeft", KEY_LEFT},
   {"ArrowRight", KEY_RIGHT}, {"ArrowUp", KEY_UP}, {"ArrowDown", KEY_DOWN},
   {"NumpadDivide", KEY_SLASH_PAD}, {"NumpadMultiply", KEY_ASTERISK},
   {"NumpadSubtract", KEY_MINUS_PAD}, {"NumpadAdd", KEY_PLUS_PAD},
   {"NumpadDecimal", KEY_DEL_PAD}, {"NumpadEnter", KEY_ENTER_PAD}, {"PrintScreen", KEY_PRTSCR},
   {"Pause", KEY_PAUSE}, {"ShiftLeft", KEY_LSHIFT}, {"ShiftRight", KEY_RSHIFT},
   {"ControlLeft", KEY_LCONTROL}, {"ControlRight", KEY_RCONTROL}, {"AltLeft", KEY_ALT},
   {"AltRight", KEY_ALTGR}, {"MetaLeft", KEY_LWIN}, {"MetaRight", KEY_RWIN},
   {"ContextMenu", KEY_MENU}, {"ScrollLock", KEY_SCRLOCK}, {"NumLock", KEY_NUMLOCK},
   {"CapsLock", KEY_CAPSLOCK},
};

static char down[KEY_MAX]; /* 1: the page saw the key go down and not yet up */
static int installed;

/* The scancode of a key's code, 0 for a key the game has no scancode for. The letters, the
 * digits, the number pad's digits and F1..F12 go by their place in the code's name. */
static int scancode_of(const char *code)
{
   size_t n = strlen(code);
   if (n == 4 && !strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z')
      return KEY_A + (code[3] - 'A');
   if (n == 6 && !strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9')
      return KEY_0 + (code[5] - '0');
   if (n == 7 && !strncmp(code, "Numpad", 6) && code[6] >= '0' && code[6] <= '9')
      return KEY_0_PAD + (code[6] - '0');
   if ((n == 2 || n == 3) && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
      int f = code[1] - '0';
      if (n == 3) {
         if (code[2] < '0' || code[2] > '9') return 0;
         f = f * 10 + (code[2] - '0');
      }
      return f >= 1 && f <= 12 ? KEY_F1 + f - 1 : 0;
   }
   for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++)
      if (!strcmp(code, keys[i].code)) return keys[i].scancode;
   return 0;
}

/* A key event from the page: pressed 1 (a press, never a repeat), 0 (let go) or -1 (a repeat,
 * only looked up), the key's code, and the character it types (0 for none). Returns the
 * scancode it was taken as, 0 when the game has no use for the key and the browser may have it. */
EMSCRIPTEN_KEEPALIVE int web_key(int pressed, const char *code, int ascii)
{
   int sc = scancode_of(code);
   if (!sc || !installed || pressed < 0) return sc;
   if (pressed) {
      if (down[sc]) return sc; /* its release went elsewhere: the press is the same hold */
      down[sc] = 1;
      if (!ascii) {
         if (sc == KEY_ENTER || sc == KEY_ENTER_PAD) ascii = 13;
         else if (sc == KEY_ESC) ascii = 27;
         else if (sc == KEY_BACKSPACE) ascii = 8;
         else if (sc == KEY_TAB) ascii = 9;
      }
      _handle_key_press(ascii, sc);
   } else if (down[sc]) {
      down[sc] = 0;
      _handle_key_release(sc);
   }
   return sc;
}

/* The page lost the keyboard (blur, hidden): every held key is let go, as the window systems'
 * drivers do when the game's window loses the focus; gained it back: the game is told. */
EMSCRIPTEN_KEEPALIVE void web_focus(int in)
{
   if (!installed) return;
   if (in) {
      _switch_in();
      return;
   }
   for (int k = 1; k < KEY_MAX; k++)
      if (down[k]) {
         down[k] = 0;
         _handle_key_release(k);
      }
   _switch_out();
}

void web_keys_held(char *held)
{
   memcpy(held, down, KEY_MAX);
   held[0] = 0;
}

static int keyboard_init(void)
{
   memset(down, 0, sizeof down);
   installed = 1;
   return 0;
}

static void keyboard_exit(void) { installed = 0; }

KEYBOARD_DRIVER _web_keyboard = {
   AL_ID('W', 'E', 'B', 'K'),
   empty_string,
   empty_string,
   "Page keys",
   FALSE, /* no repeats of its own: a held key is one press */
   keyboard_init,
   keyboard_exit,
   NULL, /* poll: the events come as they happen, recorded for the program's own polls */
   NULL, NULL, NULL, NULL, NULL, NULL,
};
