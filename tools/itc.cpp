// Module compiler: turns a text score into an Impulse Tracker module the game's player reads.
//
//   itc <score> <out.it>
//
// A score is plain text, one statement a line. '#' at the start of a line, or after a blank,
// begins a comment ("C#5" is a note, "C-5 # loud" has a comment).
//
//   payload 5108            exact size of the written file; the music must fit, the rest is zeros
//   channels 5              channels 1..N are enabled (at most 6), with the game's fixed pans
//   speed 4                 the header's ticks per row (1..255) ...
//   tempo 160               ... and tempo (32..255); a row lasts speed * 2.5 / tempo seconds
//   order 0 1 2 1 3         the order list: pattern numbers, played left to right
//   include kit.inc         reads another file (relative to this one) as if written here
//
//   voice horn length 124 loop 60 124 rate 8363 [vibrato 20 8 40]
//     tone 0 124 period 64 partials 100 50 33
//     noise 0 60 seed 7 amp 40 lowpass 0.5 env fade
//     peak 100
//
// A voice is a recipe for sample data, computed here: "length" frames of 8-bit signed mono,
// optionally looping forward from the first loop frame up to (not including) the second, played
// at "rate" frames a second at note C-5; "vibrato SPEED DEPTH SWEEP" asks the player to wobble
// every note of it (sine; the depth grows over SWEEP, so short notes stay straight). Its layers are
// added frame by frame:
//   tone FROM TO period P partials A1 A2 ...   a sum of sines: harmonic k has amplitude Ak and
//                                              period P/k frames; the phase counts from frame 0,
//                                              so a loop P frames long joins without a click
//        [sweep Q]                             the period glides from P to Q across the layer
//   noise FROM TO seed S amp A [lowpass K]     white noise from a fixed seed, smoothed by a
//                                              one-pole filter (K 0..1, 1 = unfiltered)
//   either may end with an envelope over its frames: env flat | fade | rise | decay T
//   (fade: 1 down to 0; rise: 0 up to 1; decay: halves every T frames).
//   attack N fades the finished voice in over its first N frames (before the loop), so that a
//   note starts from silence even when played octaves up, where one frame of the sample passes
//   in a fraction of a millisecond and a waveform that starts steeply clicks.
//   peak X scales the finished voice so that its loudest frame is X (1..127).
//
//   sample 3 horn           sample slot 1..31 plays voice "horn"; other slots stay empty
//
// What every module of the game shares is written by the compiler itself, not the score: the
// header fields, 31 sample headers (slots 2, 7 and 8 named "bass.wav", "hihat.wav" and
// "snare.wav", default volume 64 for slots 1-8 and 0 above), channel volumes 64 and the pans.
//
//   pattern 2 rows 64       a pattern (numbered from 0 in order, 64 rows unless given), then
//   00 | C-5 03 v48 A04 | --- .. ... ... | ^^^ .. ... ...
//   01 | ...
//
// A row line starts with its row number; rows not written are empty, rows go in rising order.
// Then one cell per channel, separated by '|'; cells after the last one written are empty. A
// cell is four fields: note (C-5, C#5, "---" none, "^^^" cut, "===" off), sample ("..", or
// 1..31), volume ("...", or v0..v64) and effect ("...", or letter and two hex digits: A04 speed,
// TA0 tempo, B01 jump to order, C00 break, D04 volume slide, SC2 cut, Z01 MIDI macro, ...).
//
// Refused, with the file and line: two entries for one channel in one row, a zero speed or
// tempo, an order naming no pattern, a jump past the order list, a sample that holds no data,
// effects that would fight the game (M and N: the game fades by channel volume; SFx: it changes
// what later Zxx send, and survives a loop), a Zxx on a channel that plays notes (it would
// filter them), and music that outgrows the payload.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Properties every module of the game shares.
constexpr int MAX_CHANNELS = 6;
const int channelPan[MAX_CHANNELS] = {16, 48, 48, 16, 32, 32};
constexpr int DISABLED = 128 | 32; // pan byte of a channel that is switched off
constexpr int SAMPLES = 31;
constexpr int ROWS_MAX = 200;
constexpr int HEADER = 0xC0;
constexpr double PI = 3.14159265358979323846;

const char *sampleName(int slot) {
    switch (slot) {
    case 2: return "bass.wav";
    case 7: return "hihat.wav";
    case 8: return "snare.wav";
    default: return "";
    }
}
int defaultVolume(int slot) {
    return slot <= 8 ? 64 : 0;
}

struct Line {
    std::string file;
    int number;
    std::string text;
};

[[noreturn]] void fail(const Line &l, const std::string &msg) {
    std::fprintf(stderr, "%s:%d: %s\n", l.file.c_str(), l.number, msg.c_str());
    std::exit(1);
}
[[noreturn]] void fail(const std::string &file, const std::string &msg) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), msg.c_str());
    std::exit(1);
}

std::string stripComment(const std::string &s) {
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

void readLines(const std::string &path, std::vector<Line> &out, int depth, const Line *from) {
    std::ifstream in(path);
    if (!in) {
        if (from) fail(*from, "cannot open " + path);
        fail(path, "cannot open");
    }
    if (depth > 8) fail(*from, "includes nest too deep");
    std::string dir;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dir = path.substr(0, slash + 1);
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
        n++;
        s = stripComment(s);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.pop_back();
        size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        Line l{path, n, s.substr(a)};
        if (l.text.compare(0, 8, "include ") == 0) {
            std::istringstream ss(l.text.substr(8));
            std::string name;
            ss >> name;
            readLines(dir + name, out, depth + 1, &l);
            continue;
        }
        out.push_back(l);
    }
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream ss(s);
    std::vector<std::string> w;
    std::string t;
    while (ss >> t) w.push_back(t);
    return w;
}

int toInt(const Line &l, const std::string &s, int lo, int hi, const char *what) {
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) fail(l, std::string(what) + " must be a number, not '" + s + "'");
    if (v < lo || v > hi)
        fail(l, std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
    return (int)v;
}

double toReal(const Line &l, const std::string &s, const char *what) {
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end) fail(l, std::string(what) + " must be a number, not '" + s + "'");
    return v;
}

// ---- voices ------------------------------------------------------------------------------------

struct Voice {
    Line where;
    int length = 0, loopBegin = 0, loopEnd = 0, rate = 0;
    int vibSpeed = 0, vibDepth = 0, vibSweep = 0; // the player's own vibrato on every note
    bool loop = false;
    std::vector<double> frames;
    double peak = 0; // 0: keep the layers' own scale
    int attack = 0;  // frames of fade-in at the start; 0 for none
};

double envelope(const std::string &kind, double param, int i, int from, int to) {
    double t = to > from ? double(i - from) / (to - from) : 0;
    if (kind == "fade") return 1 - t;
    if (kind == "rise") return t;
    if (kind == "decay") return std::pow(0.5, (i - from) / param);
    return 1;
}

// Adds one tone or noise layer into the voice.
void addLayer(Voice &v, const Line &l) {
    auto w = words(l.text);
    if (w.size() < 3) fail(l, "a layer needs FROM and TO frames");
    bool tone = w[0] == "tone";
    int from = toInt(l, w[1], 0, v.length, "FROM");
    int to = toInt(l, w[2], from, v.length, "TO");
    double period = 0, sweep = 0, amp = 0, lowpass = 1, envParam = 0;
    uint32_t seed = 1;
    std::vector<double> partials;
    std::string env = "flat";
    for (size_t k = 3; k < w.size(); k++) {
        const std::string &key = w[k];
        auto next = [&](const char *what) {
            if (k + 1 >= w.size()) fail(l, key + " needs a value");
            return toReal(l, w[++k], what);
        };
        if (tone && key == "period")
            period = next("period");
        else if (tone && key == "sweep")
            sweep = next("sweep");
        else if (tone && key == "partials") {
            while (k + 1 < w.size() && (std::isdigit((unsigned char)w[k + 1][0]) ||
                                        w[k + 1][0] == '-' || w[k + 1][0] == '.'))
                partials.push_back(toReal(l, w[++k], "partial"));
        } else if (!tone && key == "seed")
            seed = (uint32_t)next("seed");
        else if (!tone && key == "amp")
            amp = next("amp");
        else if (!tone && key == "lowpass")
            lowpass = next("lowpass");
        else if (key == "env") {
            if (k + 1 >= w.size()) fail(l, "env needs flat, fade, rise or decay T");
            env = w[++k];
            if (env == "decay")
                envParam = next("decay");
            else if (env != "flat" && env != "fade" && env != "rise")
                fail(l, "env is flat, fade, rise or decay T");
        } else
            fail(l, "unknown word '" + key + "' in a " + w[0] + " layer");
    }
    if (tone && (period <= 0 || partials.empty())) fail(l, "a tone needs a period and partials");
    if (!tone && (lowpass <= 0 || lowpass > 1)) fail(l, "lowpass must be above 0 and at most 1");
    if (!tone && amp <= 0) fail(l, "a noise needs an amp above 0");
    if (env == "decay" && envParam <= 0) fail(l, "decay needs a half-life above 0");
    if (!seed) seed = 1;
    double phase = 0, y = 0;
    for (int i = from; i < to; i++) {
        double x = 0;
        if (tone) {
            // Without a sweep the phase counts from frame 0, so that any stretch of P frames
            // holds one whole period and a loop of that length joins smoothly.
            double p = i / period;
            if (sweep > 0) {
                double t = to - from > 1 ? double(i - from) / (to - from - 1) : 0;
                p = phase;
                phase += 1 / (period * std::pow(sweep / period, t));
            }
            for (size_t h = 0; h < partials.size(); h++)
                x += partials[h] * std::sin(2 * PI * (h + 1) * p);
        } else {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            double white = seed / 2147483648.0 - 1;
            y += lowpass * (white - y);
            x = amp * y;
        }
        v.frames[i] += x * envelope(env, envParam, i, from, to);
    }
}

std::vector<int8_t> render(const Voice &v) {
    std::vector<double> frames = v.frames;
    for (int i = 0; i < v.attack; i++) frames[i] *= double(i) / v.attack;
    double top = 0;
    for (double x : frames) top = std::max(top, std::fabs(x));
    double scale = v.peak > 0 && top > 0 ? v.peak / top : 1;
    std::vector<int8_t> out;
    for (double x : frames) {
        long s = std::lround(x * scale);
        if (s > 127 || s < -128)
            fail(v.where, "the voice reaches " + std::to_string(s) +
                              ", beyond -128..127: lower its layers or give a peak");
        out.push_back((int8_t)s);
    }
    return out;
}

// ---- patterns ----------------------------------------------------------------------------------

struct Cell {
    int note = -1; // 0..119 (C-5 = 60), 254 cut, 255 off; -1 none
    int sample = 0;
    int volume = -1;
    int command = 0, param = 0; // command 1..26 for A..Z
    bool empty() const { return note < 0 && !sample && volume < 0 && !command; }
};

struct Pattern {
    Line where;
    int rows = 64;
    std::vector<std::array<Cell, MAX_CHANNELS>> grid;
    std::vector<int> rowLine; // source line of each row, 0 if not written
};

int parseNote(const Line &l, const std::string &s) {
    if (s == "---") return -1;
    if (s == "^^^") return 254;
    if (s == "===") return 255;
    static const std::string names = "C-C#D-D#E-F-F#G-G#A-A#B-";
    size_t k = s.size() == 3 ? names.find(s.substr(0, 2)) : std::string::npos;
    if (k == std::string::npos || k % 2 || !std::isdigit((unsigned char)s[2]))
        fail(l, "'" + s + "' is not a note (C-5, C#5, ---, ^^^, ===)");
    return (s[2] - '0') * 12 + int(k / 2);
}

Cell parseCell(const Line &l, const std::string &text, int channel) {
    auto f = words(text);
    Cell c;
    if (f.empty()) return c;
    std::string where = "channel " + std::to_string(channel + 1) + ": ";
    if (f.size() != 4) fail(l, where + "a cell is note, sample, volume and effect");
    c.note = parseNote(l, f[0]);
    if (f[1] != "..") c.sample = toInt(l, f[1], 1, SAMPLES, "sample");
    if (f[2] != "...") {
        if (f[2][0] != 'v') fail(l, where + "volume is v0..v64 or ...");
        c.volume = toInt(l, f[2].substr(1), 0, 64, "volume");
    }
    if (f[3] != "...") {
        const std::string &e = f[3];
        char *end = nullptr;
        long p = e.size() == 3 ? std::strtol(e.substr(1).c_str(), &end, 16) : -1;
        if (e.size() != 3 || e[0] < 'A' || e[0] > 'Z' || !end || *end)
            fail(l, where + "effect '" + e + "' is a letter and two hex digits");
        c.command = e[0] - 'A' + 1;
        c.param = (int)p;
    }
    return c;
}

// ---- the score ---------------------------------------------------------------------------------

struct Score {
    std::string file;
    int payload = -1, channels = 0, speed = 0, tempo = 0;
    Line orderLine, payloadLine;
    std::vector<int> orders;
    std::map<std::string, Voice> voices;
    std::string slots[SAMPLES + 1]; // the voice each sample slot plays; empty for none
    std::vector<Pattern> patterns;
};

void parseRow(Score &sc, Pattern &p, const Line &l, int &lastRow) {
    size_t bar = l.text.find('|');
    std::string head = l.text.substr(0, bar);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    int row = toInt(l, head, 0, ROWS_MAX - 1, "row number");
    std::string where =
        "pattern " + std::to_string(&p - sc.patterns.data()) + " row " + std::to_string(row) + ": ";
    if (row >= p.rows) fail(l, where + "the pattern has only " + std::to_string(p.rows) + " rows");
    if (p.rowLine[row])
        fail(l, where + "already written on line " + std::to_string(p.rowLine[row]) +
                    " (two entries for one channel in one row)");
    if (row < lastRow) fail(l, where + "rows go in rising order");
    lastRow = row;
    p.rowLine[row] = l.number;
    int ch = 0;
    while (bar != std::string::npos) {
        size_t nextBar = l.text.find('|', bar + 1);
        std::string cell = l.text.substr(bar + 1, nextBar == std::string::npos ? std::string::npos
                                                                               : nextBar - bar - 1);
        bar = nextBar;
        if (words(cell).empty() && bar == std::string::npos) break; // trailing '|'
        if (ch >= sc.channels) {
            if (words(cell).empty()) continue;
            fail(l, where + "more cells than the " + std::to_string(sc.channels) + " channels");
        }
        p.grid[row][ch] = parseCell(l, cell, ch);
        ch++;
    }
}

void checkCell(const Score &sc, const Cell &c, const Line &l, int row, int ch,
               const std::string &where) {
    std::string at =
        where + " row " + std::to_string(row) + " channel " + std::to_string(ch + 1) + ": ";
    if (c.sample && sc.slots[c.sample].empty())
        fail(l, at + "sample " + std::to_string(c.sample) + " holds no voice");
    char e = c.command ? char('A' + c.command - 1) : 0;
    if (e == 'A' && c.param == 0) fail(l, at + "A00 would set speed 0");
    if (e == 'T' && c.param < 0x20)
        fail(l, at + "tempos below 32 (and tempo slides) are refused: T20..TFF");
    char name[16];
    std::snprintf(name, sizeof name, "%c%02X", e, c.param & 255);
    if (e == 'B' && c.param >= (int)sc.orders.size())
        fail(l, at + name + " jumps past the order list");
    if (e == 'C' && c.param >= 64) fail(l, at + "a break to row 64 or beyond");
    if (e == 'M' || e == 'N')
        fail(l, at + "channel volume belongs to the game's fades: use the volume column or D");
    if (e == 'S' && (c.param >> 4) == 0xF)
        fail(l, at + "SFx changes what later Zxx send and survives a loop");
}

Score parse(const std::string &path) {
    Score sc;
    sc.file = path;
    std::vector<Line> lines;
    readLines(path, lines, 0, nullptr);
    Voice *voice = nullptr;
    Pattern *pattern = nullptr;
    int lastRow = -1;
    for (const Line &l : lines) {
        auto w = words(l.text);
        const std::string &k = w[0];
        if (std::isdigit((unsigned char)k[0])) {
            if (!pattern) fail(l, "a row outside a pattern");
            parseRow(sc, *pattern, l, lastRow);
            continue;
        }
        if (k == "tone" || k == "noise" || k == "peak" || k == "attack") {
            if (!voice) fail(l, "'" + k + "' belongs inside a voice");
            if (k == "peak") {
                if (w.size() != 2) fail(l, "peak needs one value");
                voice->peak = toInt(l, w[1], 1, 127, "peak");
            } else if (k == "attack") {
                if (w.size() != 2) fail(l, "attack needs one value");
                voice->attack = toInt(l, w[1], 1, voice->length, "attack");
                if (voice->loop && voice->attack > voice->loopBegin)
                    fail(l, "the attack must end where the loop begins or before");
            } else
                addLayer(*voice, l);
            continue;
        }
        voice = nullptr;
        pattern = nullptr;
        auto one = [&](int lo, int hi) {
            if (w.size() != 2) fail(l, k + " needs one value");
            return toInt(l, w[1], lo, hi, k.c_str());
        };
        if (k == "payload") {
            sc.payload = one(HEADER, 65535);
            sc.payloadLine = l;
        } else if (k == "channels")
            sc.channels = one(1, MAX_CHANNELS);
        else if (k == "speed")
            sc.speed = one(1, 255);
        else if (k == "tempo")
            sc.tempo = one(32, 255);
        else if (k == "order") {
            if (w.size() < 2) fail(l, "the order list is empty");
            sc.orders.clear();
            for (size_t i = 1; i < w.size(); i++)
                sc.orders.push_back(toInt(l, w[i], 0, 199, "pattern number"));
            sc.orderLine = l;
        } else if (k == "voice") {
            if (w.size() < 2) fail(l, "a voice needs a name");
            if (sc.voices.count(w[1])) fail(l, "voice '" + w[1] + "' is defined twice");
            Voice v;
            v.where = l;
            bool hasLength = false;
            for (size_t i = 2; i < w.size(); i++) {
                auto val = [&](int lo, int hi, const char *what) {
                    if (i + 1 >= w.size()) fail(l, std::string(what) + " needs a value");
                    return toInt(l, w[++i], lo, hi, what);
                };
                if (w[i] == "length") {
                    v.length = val(1, 65535, "length");
                    hasLength = true;
                } else if (w[i] == "rate")
                    v.rate = val(1, 9999999, "rate");
                else if (w[i] == "loop") {
                    v.loopBegin = val(0, 65535, "loop begin");
                    v.loopEnd = val(0, 65535, "loop end");
                    v.loop = true;
                } else if (w[i] == "vibrato") {
                    v.vibSpeed = val(0, 64, "vibrato speed");
                    v.vibDepth = val(0, 64, "vibrato depth");
                    v.vibSweep = val(0, 255, "vibrato sweep");
                } else
                    fail(l, "unknown word '" + w[i] + "' (length, loop, rate, vibrato)");
            }
            if (!hasLength || !v.rate) fail(l, "a voice needs a length and a rate");
            if (v.loop && (v.loopBegin >= v.loopEnd || v.loopEnd > v.length))
                fail(l, "the loop must lie inside the voice and be at least one frame");
            v.frames.assign(v.length, 0.0);
            voice = &(sc.voices[w[1]] = v);
        } else if (k == "sample") {
            if (w.size() != 3) fail(l, "sample needs a slot and a voice name");
            int slot = toInt(l, w[1], 1, SAMPLES, "sample slot");
            auto it = sc.voices.find(w[2]);
            if (it == sc.voices.end()) fail(l, "no voice named '" + w[2] + "'");
            if (!sc.slots[slot].empty()) fail(l, "sample " + w[1] + " is given twice");
            sc.slots[slot] = w[2];
        } else if (k == "pattern") {
            if (!sc.channels) fail(l, "say how many channels before the first pattern");
            int n = w.size() >= 2 ? toInt(l, w[1], 0, 199, "pattern number") : -1;
            if (n != (int)sc.patterns.size())
                fail(l, "patterns are numbered from 0 in order; expected pattern " +
                            std::to_string(sc.patterns.size()));
            Pattern p;
            p.where = l;
            if (w.size() == 4 && w[2] == "rows")
                p.rows = toInt(l, w[3], 1, ROWS_MAX, "rows");
            else if (w.size() != 2)
                fail(l, "pattern N [rows R]");
            p.grid.resize(p.rows);
            p.rowLine.assign(p.rows, 0);
            sc.patterns.push_back(p);
            pattern = &sc.patterns.back();
            lastRow = -1;
        } else
            fail(l, "unknown statement '" + k + "'");
    }

    if (sc.payload < 0) fail(path, "no payload size given");
    if (!sc.channels) fail(path, "no channel count given");
    if (!sc.speed || !sc.tempo) fail(path, "the header needs a speed and a tempo");
    if (sc.orders.empty()) fail(path, "no order list");
    if (sc.patterns.empty()) fail(path, "no patterns");
    for (int o : sc.orders)
        if (o >= (int)sc.patterns.size())
            fail(sc.orderLine,
                 "order names pattern " + std::to_string(o) + ", which is not written");

    // Which channels play notes, so that a Zxx there can be refused.
    bool plays[MAX_CHANNELS] = {};
    for (const Pattern &p : sc.patterns)
        for (const auto &row : p.grid)
            for (int ch = 0; ch < MAX_CHANNELS; ch++)
                if (row[ch].note >= 0) plays[ch] = true;
    for (size_t pi = 0; pi < sc.patterns.size(); pi++) {
        const Pattern &p = sc.patterns[pi];
        for (int r = 0; r < p.rows; r++)
            for (int ch = 0; ch < sc.channels; ch++) {
                const Cell &c = p.grid[r][ch];
                Line l = p.where;
                if (p.rowLine[r]) l.number = p.rowLine[r];
                std::string where = "pattern " + std::to_string(pi);
                checkCell(sc, c, l, r, ch, where);
                if (c.command == 'Z' - 'A' + 1 && plays[ch])
                    fail(l, where + " row " + std::to_string(r) + ": Z on channel " +
                                std::to_string(ch + 1) + ", which plays notes, would filter them");
            }
    }
    return sc;
}

// ---- writing -----------------------------------------------------------------------------------

struct Out {
    std::vector<unsigned char> b;
    void u8(int v) { b.push_back((unsigned char)v); }
    void u16(int v) { u8(v & 255), u8(v >> 8 & 255); }
    void u32(long v) { u16(int(v & 0xffff)), u16(int(v >> 16 & 0xffff)); }
    void text(const char *s, size_t n) {
        for (size_t i = 0; i < n; i++) u8(i < std::char_traits<char>::length(s) ? s[i] : 0);
    }
    void put32At(size_t at, long v) {
        for (int k = 0; k < 4; k++) b[at + k] = (unsigned char)(v >> (8 * k));
    }
};

// IT's packed rows: an entry is a channel byte, a mask when it differs from the channel's last,
// and the fields the mask names; a field equal to the channel's last value costs only a mask bit.
std::vector<unsigned char> packPattern(const Pattern &p, int channels) {
    std::vector<unsigned char> d;
    int lastMask[MAX_CHANNELS], lastNote[MAX_CHANNELS], lastSample[MAX_CHANNELS],
        lastVolume[MAX_CHANNELS], lastCommand[MAX_CHANNELS], lastParam[MAX_CHANNELS];
    for (int ch = 0; ch < MAX_CHANNELS; ch++)
        lastMask[ch] = lastNote[ch] = lastSample[ch] = lastVolume[ch] = lastCommand[ch] =
            lastParam[ch] = -1;
    for (int r = 0; r < p.rows; r++) {
        for (int ch = 0; ch < channels; ch++) {
            const Cell &c = p.grid[r][ch];
            if (c.empty()) continue;
            int mask = 0;
            std::vector<unsigned char> fields;
            if (c.note >= 0) {
                if (c.note == lastNote[ch])
                    mask |= 0x10;
                else
                    mask |= 0x01, fields.push_back((unsigned char)c.note), lastNote[ch] = c.note;
            }
            if (c.sample) {
                if (c.sample == lastSample[ch])
                    mask |= 0x20;
                else
                    mask |= 0x02, fields.push_back((unsigned char)c.sample),
                        lastSample[ch] = c.sample;
            }
            if (c.volume >= 0) {
                if (c.volume == lastVolume[ch])
                    mask |= 0x40;
                else
                    mask |= 0x04, fields.push_back((unsigned char)c.volume),
                        lastVolume[ch] = c.volume;
            }
            if (c.command) {
                if (c.command == lastCommand[ch] && c.param == lastParam[ch])
                    mask |= 0x80;
                else {
                    mask |= 0x08;
                    fields.push_back((unsigned char)c.command);
                    fields.push_back((unsigned char)c.param);
                    lastCommand[ch] = c.command, lastParam[ch] = c.param;
                }
            }
            if (mask == lastMask[ch])
                d.push_back((unsigned char)(ch + 1));
            else {
                d.push_back((unsigned char)((ch + 1) | 0x80));
                d.push_back((unsigned char)mask);
                lastMask[ch] = mask;
            }
            d.insert(d.end(), fields.begin(), fields.end());
        }
        d.push_back(0);
    }
    return d;
}

std::vector<unsigned char> build(Score &sc) {
    int ordNum = (int)sc.orders.size() + 1;
    int patNum = (int)sc.patterns.size();
    Out o;
    o.text("IMPM", 4);
    o.text("", 26);    // no song name
    o.u8(4), o.u8(16); // row highlight
    o.u16(ordNum), o.u16(0), o.u16(SAMPLES), o.u16(patNum);
    o.u16(0x0217), o.u16(0x0200); // created with, compatible with
    o.u16(0x0001);                // stereo, samples without instruments
    o.u16(0x0006);                // no message, no embedded MIDI configuration
    o.u8(128), o.u8(48);          // global volume, mixing volume
    o.u8(sc.speed), o.u8(sc.tempo);
    o.u8(128), o.u8(0);           // panning separation, pitch-wheel depth
    o.u16(0), o.u32(0), o.u32(0); // message length and offset, reserved
    for (int ch = 0; ch < 64; ch++) o.u8(ch < sc.channels ? channelPan[ch] : DISABLED);
    for (int ch = 0; ch < 64; ch++) o.u8(64);
    for (int ord : sc.orders) o.u8(ord);
    o.u8(255);
    size_t samplePointers = o.b.size();
    for (int s = 0; s < SAMPLES; s++) o.u32(0);
    size_t patternPointers = o.b.size();
    for (int p = 0; p < patNum; p++) o.u32(0);
    o.u16(0); // edit history: none

    // Sample headers, each at its own offset; the data pointers are filled in below.
    std::vector<size_t> dataPointer(SAMPLES + 1);
    std::vector<std::vector<int8_t>> data(SAMPLES + 1);
    for (int s = 1; s <= SAMPLES; s++) {
        o.put32At(samplePointers + 4 * (s - 1), (long)o.b.size());
        const Voice *v = sc.slots[s].empty() ? nullptr : &sc.voices.at(sc.slots[s]);
        if (v) data[s] = render(*v);
        o.text("IMPS", 4);
        o.text(sampleName(s), 12);
        o.u8(0);
        o.u8(64); // sample global volume
        o.u8(v ? 0x01 | (v->loop ? 0x10 : 0) : 0);
        o.u8(defaultVolume(s));
        o.text(sampleName(s), 26);
        o.u8(0x01); // signed data
        o.u8(32);   // default pan, not used
        o.u32(v ? v->length : 0);
        o.u32(v && v->loop ? v->loopBegin : 0);
        o.u32(v && v->loop ? v->loopEnd : 0);
        o.u32(v ? v->rate : 8363);
        o.u32(0), o.u32(0); // no sustain loop
        dataPointer[s] = o.b.size();
        o.u32(0);
        o.u8(v ? v->vibSpeed : 0), o.u8(v ? v->vibDepth : 0), o.u8(v ? v->vibSweep : 0);
        o.u8(0); // vibrato waveform: sine
    }
    for (int p = 0; p < patNum; p++) {
        o.put32At(patternPointers + 4 * p, (long)o.b.size());
        auto packed = packPattern(sc.patterns[p], sc.channels);
        o.u16((int)packed.size()), o.u16(sc.patterns[p].rows), o.u32(0);
        o.b.insert(o.b.end(), packed.begin(), packed.end());
    }
    for (int s = 1; s <= SAMPLES; s++) {
        if (sc.slots[s].empty()) continue;
        o.put32At(dataPointer[s], (long)o.b.size());
        for (int8_t x : data[s]) o.u8((unsigned char)x);
    }
    if ((int)o.b.size() > sc.payload)
        fail(sc.payloadLine, "the module needs " + std::to_string(o.b.size()) + " bytes, " +
                                 std::to_string(o.b.size() - sc.payload) +
                                 " more than its payload of " + std::to_string(sc.payload));
    std::printf("%s: %zu of %d bytes\n", sc.file.c_str(), o.b.size(), sc.payload);
    o.b.resize(sc.payload, 0);
    return o.b;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: itc <score> <out.it>\n");
        return 2;
    }
    Score sc = parse(argv[1]);
    auto bytes = build(sc);
    std::ofstream out(argv[2], std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    if (!out) fail(argv[2], "cannot write");
    return 0;
}
