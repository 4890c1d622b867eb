// The input layer driven by key events as a desktop's driver sends them: presses, auto-repeats
// and releases, between tick passes and the drawn passes that poll the keyboard in between.
#include "harness.h"

#include <cctype>
#include <map>
#include <sstream>

#include <allegro/internal/aintern.h> // _key_shifts: the driver's Num Lock

#include "shell/input.h"

namespace {

// How a screen reads a key on a tick pass: one that acts writes 0 into it after acting, one that
// watches a held key (faith healing's space) leaves it.
enum Reader { ACTS, WATCHES };

struct Case {
    const char *name;
    Reader reader;
    // "+K" press, "*K" auto-repeat of the held key, "-K" release, "t" a tick pass that reads the
    // key, "p" a drawn pass between ticks (it polls the keyboard, as keypressed() does), "o" and
    // "i" the window's focus going and coming back, "n" Num Lock pressed (it starts off).
    const char *events;
    const char *seen;            // per tick pass: 'x' the key read as down, '.' as up
    const char *reads = nullptr; // the key the reader reads; by default the last one named
};

const Case cases[] = {
    {"a hold with repeats acts once", ACTS, "+DOWN t *DOWN p *DOWN t t *DOWN p t -DOWN t", "x...."},
    {"release then press acts twice", ACTS, "+DOWN t -DOWN t +DOWN t -DOWN t", "x.x."},
    {"a tap between two ticks acts once", ACTS, "t +DOWN -DOWN t t", ".x."},
    {"a tap across a drawn pass acts once", ACTS, "+DOWN p -DOWN p t t", "x."},
    {"two taps between ticks act on two ticks", ACTS, "+DOWN -DOWN +DOWN -DOWN t t t t", "x.x."},
    {"a tap then a hold between ticks act twice", ACTS, "+DOWN -DOWN +DOWN t t t t -DOWN t",
     "x.x.."},
    {"two taps between ticks show a tick up between", WATCHES,
     "+SPACE -SPACE +SPACE -SPACE t t t t", "x.x."},
    {"a hold is down on every tick until released", WATCHES,
     "+SPACE t *SPACE t t *SPACE p t -SPACE t t", "xxxx.."},
    {"an unread tap is down for one tick", WATCHES, "+SPACE -SPACE t t", "x."},
    {"a modifier acts once", ACTS, "+LSHIFT t t -LSHIFT t +LSHIFT t", "x..x"},
    {"a held modifier is down until released", WATCHES, "+LSHIFT t t -LSHIFT t", "xx."},
    // The number pad's Enter is Enter, whatever the platform's driver calls it.
    {"keypad Enter acts as Enter", ACTS, "+PADENTER t t -PADENTER t +PADENTER t -PADENTER t",
     "x..x.", "ENTER"},
    {"a keypad Enter tap between ticks acts as Enter", ACTS, "t +PADENTER -PADENTER t t", ".x.",
     "ENTER"},
    {"keypad Enter held is Enter held", WATCHES, "+PADENTER t *PADENTER t -PADENTER t", "xx.",
     "ENTER"},
    {"Enter is up once both Enters are", WATCHES, "+ENTER t +PADENTER t -ENTER t -PADENTER t",
     "xxx.", "ENTER"},
    // Another window had the focus meanwhile: the repeats that follow it back are no press.
    {"a key held across a focus change does not act again", ACTS,
     "+DOWN t o t i *DOWN t *DOWN t -DOWN t +DOWN t", "x....x"},
    // The number pad's arrows are arrows while Num Lock is off, and digits while it is on.
    {"the keypad's 2 acts as Down with Num Lock off", ACTS, "+PAD2 t t -PAD2 t +PAD2 t", "x..x",
     "DOWN"},
    {"the keypad's 8 held is Up held with Num Lock off", WATCHES, "+PAD8 t *PAD8 t -PAD8 t", "xx.",
     "UP"},
    {"the keypad's 2 is no arrow with Num Lock on", ACTS, "n +PAD2 t -PAD2 t", "..", "DOWN"},
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << '"' << c.events << '"';
}

class InputTest : public GameTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Runs the events and returns what the reader saw on each tick pass.
    std::string run(const Case &c) {
        std::istringstream in(c.events);
        std::string tok, seen;
        int k = c.reads ? keys.at(c.reads) : 0;
        _key_shifts = 0;
        while (in >> tok) {
            if (tok == "t") {
                readKeys();
                seen += key[k] ? 'x' : '.';
                if (c.reader == ACTS) key[k] = 0;
            } else if (tok == "p") {
                keypressed();
            } else if (tok == "o") {
                focusOut();
            } else if (tok == "i") {
                focusIn();
            } else if (tok == "n") {
                _key_shifts ^= KB_NUMLOCK_FLAG;
            } else {
                int named = keys.at(tok.substr(1));
                if (!c.reads) k = named;
                if (tok[0] == '+')
                    keyDown(named);
                else if (tok[0] == '*')
                    repeatKey(named);
                else
                    keyUp(named);
            }
        }
        return seen;
    }
    const std::map<std::string, int> keys = {{"DOWN", KEY_DOWN},          {"SPACE", KEY_SPACE},
                                             {"LSHIFT", KEY_LSHIFT},      {"ENTER", KEY_ENTER},
                                             {"PADENTER", KEY_ENTER_PAD}, {"UP", KEY_UP},
                                             {"PAD2", KEY_2_PAD},         {"PAD8", KEY_8_PAD}};
};

TEST_P(InputTest, ReadsAsAScreenSeesIt) {
    EXPECT_EQ(run(GetParam()), GetParam().seen) << GetParam().events;
}

INSTANTIATE_TEST_SUITE_P(Sequences, InputTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &p) {
                             std::string n;
                             for (const char *c = p.param.name; *c; c++)
                                 if (std::isalnum((unsigned char)*c)) n += *c;
                             return n;
                         });

} // namespace
