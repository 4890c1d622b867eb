// Music modules: the five built-in Impulse Tracker files, read byte by byte and played through
// the module player in-process (no sound device), timed by counting the frames rendered; and the
// module compiler's refusals.
#include <dumb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "assets/smoothie.h"

namespace {

constexpr int RATE = 44100;
constexpr int CHUNK = 32; // frames rendered between two looks at the player: 0.73 ms

using Bytes = std::vector<unsigned char>;

// The blob starts with its payload's length in two bytes, low byte first: 5108 is 0x13F4, so F4
// 13. The payload is copied out and the blob freed here, so callers own nothing but the vector. A
// null blob gives an empty one.
Bytes payloadOf(int flavour) {
    unsigned char *blob = (unsigned char *)smoothie(flavour);
    if (!blob) return {};
    size_t len = blob[0] | blob[1] << 8;
    Bytes payload(blob + 2, blob + 2 + len);
    std::free(blob);
    return payload;
}

// Low byte first, with no bounds check: at + 1 must lie inside the buffer.
int u16(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
// The upper half is widened to long before the shift, so a set top bit does not land in an int's
// sign.
long u32(const Bytes &b, size_t at) {
    return (long)u16(b, at) | (long)u16(b, at + 2) << 16;
}
// Stops at the first zero byte or after n bytes, so a padded name field compares equal to a plain
// literal.
std::string text(const Bytes &b, size_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && b[at + i]; i++) s += char(b[at + i]);
    return s;
}

// ---- the catalogue's facts -----------------------------------------------------------------

struct SampleFact {
    // Lengths and loop points count frames, which are also bytes here because the samples are
    // 8-bit mono. loopEnd is the first frame past the loop.
    int slot, length, loopBegin, loopEnd, rate; // loopEnd 0: no loop
};

// The orders leave out the closing 255, which the header test expects as one more entry in the
// file's list.
struct ModuleFact {
    int flavour, payload, channels, speed, tempo; // speed and tempo in the header
    std::vector<int> orders;
    int patterns;
    std::vector<SampleFact> samples; // the samples that hold data
};

const SampleFact S1 = {1, 124, 60, 124, 8363}, S3 = {3, 44, 10, 42, 8363},
                 KIT = {8, 2944, 0, 0, 8363};

// Header speed and tempo are not always what is heard: modules 21, 23 and 24 say speed 2 and tempo
// 150, but commands on row 0 set others at once. The row lengths in paths follow those commands.
const ModuleFact modules[] = {
    {11, 5108, 5, 4, 160, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, {S1, S3}},
    {17, 3574, 4, 25, 60, {0}, 1, {{8, 736, 0, 0, 2090}}},
    {21, 3893, 4, 2, 150, {0, 1}, 2, {S1, S3}},
    {23, 6873, 6, 2, 150, {0, 1, 2}, 3, {S1, S3, KIT}},
    {24, 7548, 4, 2, 150, {0, 1, 2, 1, 2, 3, 4, 5}, 6, {S3, KIT}},
};

// How a module plays: the orders in turn with the rows each plays, then where it loops to.
struct Path {
    int flavour;
    // Speed * 2.5 / tempo. Speed 4 at tempo 160 gives 0.0625 s; the clock's 25 at tempo 60 gives
    // 25/24 s.
    double rowSeconds;
    // Fewer than 64 rows where a break cuts the pattern short: a C command on row 1 leaves two
    // rows, one on row 31 leaves 32.
    std::vector<std::pair<int, int>> orders; // order, rows played
    int loopTo;                              // index into orders
    // The title's first pass ends at 0.125 + 8 * 4 = 32.125 s, so 36.5 s also hears order 1 again
    // and the start of order 2.
    double seconds;                          // how long to listen: past the loop
};

const Path paths[] = {
    {11,
     0.0625,
     {{0, 2}, {1, 64}, {2, 64}, {3, 64}, {4, 64}, {5, 64}, {6, 64}, {7, 64}, {8, 64}},
     1,
     36.5},
    {17, 25.0 / 24, {{0, 2}}, 0, 6.5},
    {21, 5 * 2.5 / 160, {{0, 64}, {1, 64}}, 0, 12},
    {23, 0.0625, {{0, 64}, {1, 64}, {2, 64}}, 2, 17},
    {24, 0.0625, {{0, 32}, {1, 64}, {2, 64}, {3, 64}, {4, 64}, {5, 64}, {6, 64}, {7, 64}}, 1, 34.5},
};

// ---- reading patterns ----------------------------------------------------------------------

struct Entry {
    int pattern, row, channel; // channel 1-based, as in a tracker
    int note, sample, volume;  // -1 where the entry has none
    char command;              // 0 for none, else 'A'..'Z'
    int param;
};

// The order list follows the fixed 0xC0 bytes, then come four-byte pointers to instruments,
// samples and patterns. The result is where the pattern pointers begin; for the title 192 + 10 + 4
// * 31 = 326.
size_t headerSize(const Bytes &f) {
    return 0xC0 + u16(f, 0x20) + 4 * (u16(f, 0x22) + u16(f, 0x24));
}

// IT's packed rows, the way the player unpacks them: a mask is reused when the channel byte
// does not announce a new one, and the high mask bits repeat the channel's last values.
std::vector<Entry> unpack(const Bytes &f, int pattern, int *rowsOut = nullptr) {
    std::vector<Entry> out;
    size_t p = u32(f, headerSize(f) + 4 * pattern);
    int length = u16(f, p), rows = u16(f, p + 2);
    if (rowsOut) *rowsOut = rows;
    // The length read above counts packed bytes only, without the pattern's own 8-byte header.
    size_t at = p + 8, end = at + length;
    // Both are kept per channel for the whole pattern, across rows. A -1 in last means the channel
    // has had no such value yet, so a repeat before any value reads as none.
    int mask[64] = {}, last[64][5];
    for (auto &l : last) l[0] = l[1] = l[2] = l[3] = l[4] = -1;
    for (int row = 0; row < rows && at < end;) {
        // A zero byte closes the row; rows without entries are just that byte. Other bytes name a
        // channel, counted from 1 in the low bits.
        int c = f[at++];
        if (!c) {
            row++;
            continue;
        }
        int ch = (c - 1) & 63;
        // The top bit announces a new mask byte, which must be consumed here or the bytes after it
        // would be read one place off.
        if (c & 0x80) mask[ch] = f[at++];
        int m = mask[ch];
        Entry e{pattern, row, ch + 1, -1, -1, -1, 0, 0};
        // The low four mask bits say which values follow in the stream, in this order. Mask 0x03
        // reads a note and a sample; a later 0x30 on the same channel repeats both and reads
        // nothing.
        if (m & 1) last[ch][0] = f[at++];
        if (m & 2) last[ch][1] = f[at++];
        if (m & 4) last[ch][2] = f[at++];
        // The command byte comes before its parameter; the comma operator guarantees that order of
        // the two reads.
        if (m & 8) last[ch][3] = f[at++], last[ch][4] = f[at++];
        // Bit 0x01 has just refreshed the stored note and 0x10 asks for the old one, so either way
        // the value comes from last. The three tests below pair their bits likewise.
        if (m & 0x11) e.note = last[ch][0];
        if (m & 0x22) e.sample = last[ch][1];
        if (m & 0x44) e.volume = last[ch][2];
        // Commands are numbered from 1 in the file, so 1 becomes 'A' and 3 becomes 'C'.
        if (m & 0x88) e.command = char('A' - 1 + last[ch][3]), e.param = last[ch][4];
        out.push_back(e);
    }
    return out;
}

// Walks the patterns by number, not by order, so a pattern played twice is listed once.
std::vector<Entry> allEntries(const Bytes &f) {
    std::vector<Entry> all;
    for (int p = 0; p < u16(f, 0x26); p++) {
        auto e = unpack(f, p);
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

// ---- playing -------------------------------------------------------------------------------

struct Midi {
    // Start of the chunk in which the byte was sent; expectAt() allows for the rest of the chunk.
    long frame;
    int channel;
    unsigned char byte;
};
struct RowStart {
    long frame;
    int order, row;
    DUMB_IT_CHANNEL_STATE ch0; // what channel 1 plays as the row begins
};

// Plays a module with the player's own renderer, as the game's player does, and notes when each
// row begins, every MIDI byte, and the loudness of the mix before it is clipped to 16 bits.
struct Listener {
    // Use a fresh one for each module: play() appends to these lists and carries on from frames
    // without clearing anything.
    std::vector<RowStart> rows;
    std::vector<Midi> midi;
    std::vector<float> left; // the mix of the left channel, 1.0 = full scale
    double peak = 0, sumSquares = 0;
    long frames = 0;

    // Called by the player while a chunk is being rendered. frames is advanced after the chunk, so
    // the stamp is the chunk's start. Returning 1 tells the player that the byte has been dealt
    // with and needs no handling of its own.
    static int onMidi(void *data, int channel, unsigned char byte) {
        Listener *l = (Listener *)data;
        l->midi.push_back({l->frames, channel, byte});
        return 1;
    }

    // Returns false if the module cannot be opened or read, with nothing noted. The payload vector
    // must outlive the memory file, which reads from it in place; both last until the end of this
    // function.
    bool play(int flavour, double seconds) {
        Bytes module = payloadOf(flavour);
        DUMBFILE *file = dumbfile_open_memory((const char *)module.data(), (long)module.size());
        DUH *duh = file ? dumb_read_it(file) : nullptr;
        if (!duh) {
            if (file) dumbfile_close(file);
            return false;
        }
        DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 2, 0);
        DUMB_IT_SIGRENDERER *it = duh_get_it_sigrenderer(sr);
        // Set before the first chunk is rendered, so that no early byte is missed. The player
        // keeps this pointer, and the renderer is ended before play() returns.
        dumb_it_set_midi_callback(it, onMidi, this);
        sample_t **buf = allocate_sample_buffer(2, CHUNK);
        // Notes a row when order or row differs from the last one noted. A pattern of one row
        // looping onto itself would therefore show once; the shortest loop here, the clock's, has
        // two rows.
        auto look = [&]() {
            int o = dumb_it_sr_get_current_order(it), r = dumb_it_sr_get_current_row(it);
            if (!rows.empty() && rows.back().order == o && rows.back().row == r) return;
            RowStart s{frames, o, r, {}};
            dumb_it_sr_get_channel_state(it, 0, &s.ch0);
            rows.push_back(s);
        };
        // Taken before any rendering, so the first row is noted at frame 0 and not after the first
        // chunk.
        look();
        // Whole chunks are rendered, so the end may lie a little past the time asked: 36.5 s is
        // 1609650 frames, rendered as 50302 chunks or 1609664 frames.
        for (long total = std::lround(seconds * RATE); frames < total; frames += CHUNK) {
            // The player adds its output to what the buffer holds, so without this each chunk
            // would be mixed onto the one before.
            dumb_silence(buf[0], 2 * CHUNK);
            // The step is in units of 1/65536 s per frame, so one frame advances the music by
            // 1/44100 s.
            duh_sigrenderer_generate_samples(sr, 1.0f, 65536.0f / RATE, CHUNK, buf);
            for (int i = 0; i < 2 * CHUNK; i++) {
                // Both channels lie interleaved in buf[0], left first. Full scale is 2^23, and
                // values beyond it survive here, which is what lets the peak check see clipping.
                double x = buf[0][i] / 8388608.0;
                peak = std::max(peak, std::fabs(x));
                sumSquares += x * x;
                if (i % 2 == 0) left.push_back((float)x);
            }
            // Runs before the loop adds CHUNK, so a row is stamped with the start of the chunk it
            // began in, just as the MIDI bytes are.
            look();
        }
        // The renderer still refers to the module's data, so it has to end before the module is
        // unloaded.
        destroy_sample_buffer(buf);
        duh_end_sigrenderer(sr);
        unload_duh(duh);
        dumbfile_close(file);
        return true;
    }
    // Averages over both channels, two values per frame. It needs a successful play() first: with
    // no frames this divides by zero.
    double rms() const { return std::sqrt(sumSquares / (2.0 * frames)); }
};

// An event seen after a chunk began at frame f happened in that chunk: within CHUNK frames. The
// player's tick lengths are rounded to 1/65536 s, which drifts by about 0.5 ms in 20 s; a tempo
// one step off drifts by 0.6%, 125 ms in 20 s.
void expectAt(long frame, double seconds, const std::string &what) {
    // Assumes the middle of the chunk, so the true moment is at most 16 frames, 0.36 ms, away.
    // With 1.5 ms for the drift, the tolerance is 1.86 ms.
    double at = (frame + CHUNK / 2.0) / RATE;
    EXPECT_NEAR(at, seconds, CHUNK / 2.0 / RATE + 0.0015) << what;
}

// Full scale is 0, half of it about -6. A silent module gives minus infinity, which fails the
// lower loudness bound.
double dBFS(double x) {
    return 20 * std::log10(x);
}

// ---- the files -----------------------------------------------------------------------------

TEST(MusicFiles, HeadersSamplesAndChannelsAreTheCatalogues) {
    // Reads the header at fixed offsets, then the samples through their pointers, then every
    // packed entry. Failures that would make later offsets meaningless are asserted, the others
    // merely expected.
    for (const ModuleFact &m : modules) {
        SCOPED_TRACE("flavour " + std::to_string(m.flavour));
        unsigned char *blob = (unsigned char *)smoothie(m.flavour);
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob[0] | blob[1] << 8, m.payload);
        std::free(blob);
        Bytes f = payloadOf(m.flavour);

        EXPECT_EQ(text(f, 0, 4), "IMPM");
        EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 30), Bytes(26, 0)) << "song name";
        EXPECT_EQ(f[0x1E], 4);
        EXPECT_EQ(f[0x1F], 16);
        // One more than the orders played, for the 255 that ends the list.
        ASSERT_EQ(u16(f, 0x20), (int)m.orders.size() + 1);
        EXPECT_EQ(u16(f, 0x22), 0) << "instruments";
        ASSERT_EQ(u16(f, 0x24), 31) << "samples";
        EXPECT_EQ(u16(f, 0x26), m.patterns);
        EXPECT_EQ(u16(f, 0x28), 0x0217);
        EXPECT_EQ(u16(f, 0x2A), 0x0200);
        EXPECT_EQ(u16(f, 0x2C), 0x0001) << "flags";
        EXPECT_EQ(u16(f, 0x2E), 0x0006) << "special";
        EXPECT_EQ(f[0x30], 128) << "global volume";
        EXPECT_EQ(f[0x31], 48) << "mixing volume";
        EXPECT_EQ(f[0x32], m.speed);
        EXPECT_EQ(f[0x33], m.tempo);
        EXPECT_EQ(f[0x34], 128) << "panning separation";
        EXPECT_EQ(f[0x35], 0) << "pitch-wheel depth";
        // Indexed by channel from 0; just the first m.channels values are compared, so the clock
        // uses the first four.
        const int pans[6] = {16, 48, 48, 16, 32, 32};
        for (int ch = 0; ch < 64; ch++) {
            if (ch < m.channels)
                EXPECT_EQ(f[0x40 + ch], pans[ch]) << "pan of channel " << ch + 1;
            else
                EXPECT_TRUE(f[0x40 + ch] & 128) << "channel " << ch + 1 << " is disabled";
            EXPECT_EQ(f[0x80 + ch], 64) << "volume of channel " << ch + 1;
        }
        for (size_t i = 0; i < m.orders.size(); i++) EXPECT_EQ(f[0xC0 + i], m.orders[i]);
        EXPECT_EQ(f[0xC0 + m.orders.size()], 255);

        // With no instruments, the sample pointers come straight after the order list. Slot 8's
        // pointer is 28 bytes in.
        size_t pointers = 0xC0 + m.orders.size() + 1;
        for (int slot = 1; slot <= 31; slot++) {
            SCOPED_TRACE("sample " + std::to_string(slot));
            size_t h = u32(f, pointers + 4 * (slot - 1));
            // A sample header is 80 bytes long. This must hold before the reads below, which check
            // no bounds.
            ASSERT_LE(h + 80, f.size());
            EXPECT_EQ(text(f, h, 4), "IMPS");
            const char *name = slot == 2   ? "bass.wav"
                               : slot == 7 ? "hihat.wav"
                               : slot == 8 ? "snare.wav"
                                           : "";
            EXPECT_EQ(text(f, h + 0x14, 26), name);
            EXPECT_EQ(f[h + 0x11], 64) << "global volume";
            EXPECT_EQ(f[h + 0x13], slot <= 8 ? 64 : 0) << "default volume";
            // A slot the catalogue does not list keeps length 0, so the test also proves that the
            // other slots hold no data.
            SampleFact want = {slot, 0, 0, 0, 0};
            for (const SampleFact &s : m.samples)
                if (s.slot == slot) want = s;
            int flags = f[h + 0x12];
            EXPECT_EQ(u32(f, h + 0x30), want.length);
            if (!want.length) continue;
            // The mask leaves out 0x10, the loop bit, which is compared on its own below, and
            // 0x80.
            EXPECT_EQ(flags & 0x6F, 0x01) << "8-bit mono, uncompressed, no sustain loop";
            EXPECT_EQ(f[h + 0x2E] & 1, 1) << "signed data";
            EXPECT_EQ(bool(flags & 0x10), want.loopEnd > 0) << "loop";
            if (want.loopEnd) {
                EXPECT_EQ(u32(f, h + 0x34), want.loopBegin);
                EXPECT_EQ(u32(f, h + 0x38), want.loopEnd);
            }
            EXPECT_EQ(u32(f, h + 0x3C), want.rate);
            EXPECT_LE(u32(f, h + 0x48) + want.length, (long)f.size()) << "data inside the file";
        }

        // Keyed by pattern, row and channel. insert() reports false for a key already present,
        // which is how a second entry in the same cell shows.
        std::set<std::tuple<int, int, int>> seen;
        for (const Entry &e : allEntries(f)) {
            EXPECT_TRUE(seen.insert({e.pattern, e.row, e.channel}).second)
                << "two entries for channel " << e.channel << " in row " << e.row << " of pattern "
                << e.pattern << ": the player aborts on that";
            EXPECT_LE(e.channel, m.channels) << "an entry on a disabled channel";
        }
    }
}

TEST(MusicFiles, SharedSamplesAreTheTitleModulesOwn) {
    // Follows the slot's pointer to its header, then the header's data pointer at 0x48. The length
    // at 0x30 can serve as a byte count because the data is 8-bit mono.
    auto data = [](int flavour, int slot) {
        Bytes f = payloadOf(flavour);
        size_t h = u32(f, 0xC0 + u16(f, 0x20) + 4 * (slot - 1));
        size_t at = u32(f, h + 0x48);
        return Bytes(f.begin() + at, f.begin() + at + u32(f, h + 0x30));
    };
    EXPECT_EQ(data(21, 1), data(11, 1));
    EXPECT_EQ(data(23, 1), data(11, 1));
    EXPECT_EQ(data(23, 3), data(11, 3));
    EXPECT_EQ(data(24, 3), data(11, 3));
    EXPECT_NE(data(21, 3), data(11, 3))
        << "the Aftermath module's sample 3 is a waveform of its own";
    EXPECT_EQ(data(24, 8), data(23, 8));
}

// Every speed, tempo, jump, break and MIDI macro of the modules, where the catalogue puts them
// (flavour, pattern, row, channel, command, parameter), and no others.
std::set<std::tuple<int, int, int, int, char, int>> expectedFlow() {
    // Channel 0 stands for any channel; the test maps the commands it does not tie to a channel
    // onto the same 0 before comparing.
    std::set<std::tuple<int, int, int, int, char, int>> want;
    auto speedAndTempo = [&](int flavour, int pattern, int speed) {
        want.insert({flavour, pattern, 0, 0, 'A', speed});
        want.insert({flavour, pattern, 0, 0, 'T', 160});
    };
    for (int p : {0, 1, 5, 7, 8}) speedAndTempo(11, p, 4);
    // Breaking on row 1 makes the title's intro two rows long, the 0.125 s that the heartbeat
    // times start from.
    want.insert({11, 0, 1, 0, 'C', 0});
    for (int p = 1; p <= 8; p++) {
        // Row 8 is 0.5 s into a pattern and row 40 is 2.5 s, at 0.0625 s a row. Pattern 2 has just
        // the first of the two.
        want.insert({11, p, 8, 5, 'Z', 1});
        if (p != 2) want.insert({11, p, 40, 5, 'Z', 1});
    }
    // The parameter is an order, not a pattern. These jumps must agree with loopTo in paths: 1 for
    // modules 11 and 24, 2 for module 23.
    want.insert({11, 8, 63, 5, 'B', 1});
    // The clock has no speed or tempo command, so its header's 25 and 60 hold throughout.
    want.insert({17, 0, 1, 0, 'C', 0});
    for (int p : {0, 1}) speedAndTempo(21, p, 5);
    speedAndTempo(23, 0, 4);
    want.insert({23, 2, 63, 0, 'B', 2});
    for (int p = 0; p <= 5; p++) speedAndTempo(24, p, 4);
    want.insert({24, 0, 31, 0, 'C', 0});
    want.insert({24, 5, 63, 0, 'B', 1});
    return want;
}

// Found and expected commands are compared in both directions, so a missing command and a stray
// one are each reported with their place.
TEST(MusicFiles, SpeedsTemposJumpsBreaksAndMacrosSitWhereTheCatalogueSays) {
    auto want = expectedFlow();
    std::set<std::tuple<int, int, int, int, char, int>> got;
    for (const ModuleFact &m : modules)
        for (const Entry &e : allEntries(payloadOf(m.flavour))) {
            // Commands outside this list, such as volume changes, do not affect the flow and go
            // unchecked.
            if (!e.command || std::string("ABCTZ").find(e.command) == std::string::npos) continue;
            // Only the title's macros are tied to a channel; the others may sit on any.
            int ch = e.command == 'Z' || (m.flavour == 11 && e.command == 'B') ? e.channel : 0;
            got.insert({m.flavour, e.pattern, e.row, ch, e.command, e.param});
        }
    for (const auto &w : want)
        EXPECT_TRUE(got.count(w)) << "missing: flavour " << std::get<0>(w) << " pattern "
                                  << std::get<1>(w) << " row " << std::get<2>(w) << " "
                                  << std::get<4>(w) << std::get<5>(w);
    for (const auto &g : got)
        EXPECT_TRUE(want.count(g))
            << "unexpected: flavour " << std::get<0>(g) << " pattern " << std::get<1>(g) << " row "
            << std::get<2>(g) << " " << std::get<4>(g) << std::get<5>(g);
}

TEST(MusicFiles, TitleMacroChannelAndClockRowsHoldNoMoreThanTheCatalogueGives) {
    for (const Entry &e : allEntries(payloadOf(11)))
        if (e.channel == 5) {
            EXPECT_EQ(e.note, -1) << "channel 5 of the title plays no notes";
        }

    auto clock = allEntries(payloadOf(17));
    ASSERT_EQ(clock.size(), 2u);
    // Notes count semitones from C-0, twelve to the octave, with D two above C: 110 and 98.
    const int D9 = 9 * 12 + 2, D8 = 8 * 12 + 2;
    EXPECT_EQ(std::make_tuple(clock[0].row, clock[0].channel, clock[0].note, clock[0].sample,
                              clock[0].volume),
              std::make_tuple(0, 1, D9, 8, 10));
    EXPECT_EQ(std::make_tuple(clock[1].row, clock[1].channel, clock[1].note, clock[1].sample,
                              clock[1].volume),
              std::make_tuple(1, 1, D8, 8, 10));
}

TEST(MusicFiles, TitleHeartbeatDrumSoundsOnlyWithThePulse) {
    // The drum's two strokes fall two rows before a beat and on it; the claves on the same
    // channel plays above C-7.
    const int C7 = 7 * 12;
    // Pairs of pattern and row. The claves' notes are kept out of strokes by pitch, as they share
    // channel 4 with the drum.
    std::set<std::pair<int, int>> beats, strokes;
    for (const Entry &e : allEntries(payloadOf(11))) {
        if (e.channel == 5 && e.command == 'Z') beats.insert({e.pattern, e.row});
        if (e.channel == 4 && e.note >= 0 && e.note < C7) strokes.insert({e.pattern, e.row});
    }
    // A pulse on row 8 allows strokes on rows 6 and 8. The row + 2 does not carry into the next
    // pattern, so both strokes have to lie in the pulse's own pattern.
    for (auto [pattern, row] : strokes)
        EXPECT_TRUE(beats.count({pattern, row}) || beats.count({pattern, row + 2}))
            << "a heartbeat drum at pattern " << pattern << " row " << row
            << " with no pulse on screen";
    // The stroke on the beat is required; the one two rows before it is merely permitted.
    for (auto [pattern, row] : beats)
        EXPECT_TRUE(strokes.count({pattern, row}))
            << "a pulse at pattern " << pattern << " row " << row << " with no drum";
}

// ---- playing them --------------------------------------------------------------------------

TEST(MusicPlayback, RowsFollowTheOrdersBreaksJumpsAndTempos) {
    for (const Path &path : paths) {
        SCOPED_TRACE("flavour " + std::to_string(path.flavour));
        Listener l;
        ASSERT_TRUE(l.play(path.flavour, path.seconds));
        // Time, order and row of each row start, built from the table alone and then held against
        // what the player did.
        std::vector<std::tuple<double, int, int>> want;
        double t = 0;
        // Stops one row short of the listening time, so rounding at the very end cannot ask for a
        // row that had not begun.
        for (size_t i = 0; t < path.seconds - path.rowSeconds;) {
            auto [order, rows] = path.orders[i];
            for (int r = 0; r < rows && t < path.seconds - path.rowSeconds; r++) {
                want.push_back({t, order, r});
                t += path.rowSeconds;
            }
            // After the last order, continues at the loop's index and not at 0, so the title's
            // intro is expected once.
            i = i + 1 < path.orders.size() ? i + 1 : path.loopTo;
        }
        // More rows than wanted are fine: the list stops early on purpose, and the player may have
        // begun another.
        ASSERT_GE(l.rows.size(), want.size());
        for (size_t k = 0; k < want.size(); k++) {
            auto [when, order, row] = want[k];
            const RowStart &got = l.rows[k];
            ASSERT_EQ(std::make_pair(got.order, got.row), std::make_pair(order, row))
                << "at " << when << " s";
            // Row 0 was noted before any chunk was rendered, so it has no chunk to be timed
            // within.
            if (k)
                expectAt(got.frame, when,
                         "order " + std::to_string(order) + " row " + std::to_string(row));
        }
        if (path.flavour != 11) {
            EXPECT_TRUE(l.midi.empty()) << "only the title sends MIDI";
        }
    }
}

TEST(MusicPlayback, TitleHeartbeatsReachTheHookOnTime) {
    Listener l;
    ASSERT_TRUE(l.play(11, 36.5));
    // 0.5 s into each pattern and 2 s later; pattern 2 only once; the intro lasts 0.125 s and
    // the loop of orders 1 to 8 lasts 32 s.
    std::vector<double> beats;
    // Two passes of the loop are laid out, and the beats after the end of listening are then
    // dropped. The first pass gives 15 beats; of the second, 32.625 and 34.625 remain and 36.625
    // falls away.
    for (double loop : {0.0, 32.0})
        for (int p = 1; p <= 8; p++) {
            double start = 0.125 + loop + 4 * (p - 1);
            beats.push_back(start + 0.5);
            if (p != 2) beats.push_back(start + 2.5);
        }
    while (beats.back() > 36.5) beats.pop_back();
    // Four bytes for each of the 17 beats, 68 in all. Asserted because the loop below indexes by
    // this count.
    ASSERT_EQ(l.midi.size(), 4 * beats.size());
    for (size_t b = 0; b < beats.size(); b++) {
        // Each pulse arrives as these four bytes through four calls of the hook. The last equals
        // the parameter 1 of the title's Z commands.
        const unsigned char macro[4] = {0xF0, 0xF0, 0x00, 0x01};
        for (int k = 0; k < 4; k++) {
            const Midi &m = l.midi[4 * b + k];
            EXPECT_EQ(m.byte, macro[k]) << "beat " << b;
            // The hook counts channels from 0.
            EXPECT_EQ(m.channel, 4) << "tracker channel 5";
            expectAt(m.frame, beats[b], "beat " + std::to_string(b));
        }
    }
}

TEST(MusicPlayback, ClockTicksAndTocksAnOctaveApart) {
    Listener l;
    ASSERT_TRUE(l.play(17, 6.5));
    // What channel 1 plays at each row start: D-9, then D-8, of the 2090 Hz sample.
    ASSERT_GE(l.rows.size(), 6u);
    for (size_t k = 0; k < 6; k++) {
        SCOPED_TRACE("row start " + std::to_string(k));
        EXPECT_EQ(l.rows[k].ch0.sample, 8);
        // A sample plays at its own rate on C-5, note 60. D-9 is 50 semitones above that and D-8
        // is 38, so about 37535 Hz and 18767 Hz.
        double want = 2090 * std::pow(2.0, (k % 2 ? 38 : 50) / 12.0);
        EXPECT_NEAR(l.rows[k].ch0.freq, want, want * 0.001);
    }
    // The onsets as heard: the first loud frame after a stretch of quiet.
    std::vector<double> onsets;
    // Starts as a full second of quiet, so a sound at frame 0 counts as an onset.
    long quiet = RATE;
    for (size_t i = 0; i < l.left.size(); i++) {
        bool loud = std::fabs(l.left[i]) > 0.002;
        // Half a second of quiet must come first. The wave's own dips below the threshold reset
        // nothing that matters, since they are far shorter, while the gap between strokes is about
        // a second.
        if (loud && quiet > RATE / 2) onsets.push_back(i / double(RATE));
        quiet = loud ? 0 : quiet + 1;
    }
    // Strokes fall at 0, 1.04 and so on up to 6 * 25 / 24 = 6.25 s; the next, at 7.29 s, is past
    // the 6.5 s heard.
    ASSERT_EQ(onsets.size(), 7u);
    for (size_t k = 0; k < onsets.size(); k++) EXPECT_NEAR(onsets[k], k * 25.0 / 24, 0.002);
}

TEST(MusicPlayback, ModulesDoNotClipAndSitAtSimilarLoudness) {
    // One whole loop of each and a little more; the clock is quiet by design (volume 10).
    std::vector<double> levels;
    for (const Path &path : paths) {
        SCOPED_TRACE("flavour " + std::to_string(path.flavour));
        Listener l;
        ASSERT_TRUE(l.play(path.flavour, path.seconds));
        EXPECT_LT(l.peak, 0.95) << "peak " << dBFS(l.peak) << " dBFS";
        // The clock still has to pass the clipping check above, but would spoil the comparison of
        // loudness.
        if (path.flavour == 17) continue;
        double rms = dBFS(l.rms());
        EXPECT_GT(rms, -20);
        EXPECT_LT(rms, -12);
        levels.push_back(rms);
    }
    // Points at the quietest and loudest of the four levels. In decibels, their difference is a
    // ratio of loudness.
    auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LT(*hi - *lo, 3.0) << "loudest and quietest module differ by more than 3 dB";
}

// ---- the module compiler -------------------------------------------------------------------

std::string itcPath() {
    // Finds the compiler beside the running test program, whatever the working folder: /b/tests
    // gives /b/itc. An empty path on failure makes the access() checks skip the tests.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    // readlink() writes no terminating zero, so the length has to be passed along.
    std::string path(exe, n);
    return path.substr(0, path.rfind('/') + 1) + "itc";
}

// status is what pclose() returns, 0 for a normal exit with code 0, or -1 if the folder or the
// command could not be set up. module is empty if no file was written.
struct Compiled {
    int status;
    std::string messages;
    Bytes module;
};

// Writes the score to a folder of its own, runs the compiler on it, collects messages and module,
// then removes the folder. Failures come back in the result, so each test decides what counts as
// one.
Compiled compile(const std::string &score) {
    char dir[] = "/tmp/panacella-itc-XXXXXX";
    if (!mkdtemp(dir)) return {-1, "no temporary folder", {}};
    std::string src = std::string(dir) + "/t.score", out = std::string(dir) + "/t.it";
    // The unnamed stream closes at the end of this statement, so the score is on disk before the
    // compiler starts.
    std::ofstream(src) << score;
    // popen() reads standard output alone; the redirection brings the error messages along with
    // it.
    std::string cmd = "'" + itcPath() + "' " + src + " " + out + " 2>&1";
    Compiled c{0, "", {}};
    FILE *p = popen(cmd.c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p)) c.messages += line;
    // Waits for the compiler to finish, so the module is complete when it is read below.
    c.status = p ? pclose(p) : -1;
    std::ifstream in(out, std::ios::binary);
    c.module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return c;
}

// The refusal test depends on this text: its messages name line numbers, and some cases cut or
// insert at "  peak", "order 0" and the first 12 characters. An added line shifts those numbers.
const char *scoreHead = "payload 3000\n"
                        "channels 2\n"
                        "speed 4\n"
                        "tempo 160\n"
                        "order 0\n"
                        "voice v length 32 loop 0 32 rate 8363\n"
                        "  tone 0 32 period 32 partials 100\n"
                        "  peak 100\n"
                        "sample 1 v\n"
                        "pattern 0 rows 4\n"; // line 10; rows follow from line 11

TEST(ModuleCompiler, WritesAPlayableModuleOfExactlyThePayload) {
    if (access(itcPath().c_str(), X_OK)) GTEST_SKIP() << "itc is not built next to the tests";
    Compiled c = compile(std::string(scoreHead) + "00 | C-5 01 v64 ... | E-5 01 v32 ...\n"
                                                  "03 | ^^^ .. ... C00\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_EQ(c.module.size(), 3000u);
    DUMBFILE *file = dumbfile_open_memory((const char *)c.module.data(), (long)c.module.size());
    DUH *duh = dumb_read_it(file);
    ASSERT_NE(duh, nullptr);
    // Four rows last 0.25 s, 16384 of the player's 1/65536 s units; 16 of them is about 0.24 ms.
    EXPECT_NEAR(duh_get_length(duh), 65536 / 4, 16) << "four rows of 62.5 ms";
    unload_duh(duh);
    dumbfile_close(file);
    auto rows = unpack(c.module, 0);
    // Two entries on row 0 and one on row 3; the rows between hold none. E-5 is 5 * 12 + 4 = 64,
    // and ^^^ is stored as note 254, a cut.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::make_tuple(rows[1].channel, rows[1].note, rows[1].volume),
              std::make_tuple(2, 64, 32));
    EXPECT_EQ(std::make_tuple(rows[2].row, rows[2].note, rows[2].command),
              std::make_tuple(3, 254, 'C'));
}

TEST(ModuleCompiler, AttackFadesAVoiceInAndLeavesTheRestAlone) {
    if (access(itcPath().c_str(), X_OK)) GTEST_SKIP() << "itc is not built next to the tests";
    // Compiles the same voice with or without an attack line and returns its signed frames. ASSERT
    // cannot be used in a lambda that returns a value, so a failed compile gives an empty vector,
    // which the size checks below catch.
    auto voiceData = [](const std::string &attack) {
        Compiled c = compile("payload 3000\nchannels 1\nspeed 4\ntempo 160\norder 0\n"
                             "voice v length 64 loop 16 64 rate 8363\n"
                             "  tone 0 64 period 16 partials 100 60 40\n" +
                             attack + "  peak 100\nsample 1 v\npattern 0 rows 1\n");
        EXPECT_EQ(c.status, 0) << c.messages;
        if (c.module.size() != 3000) return std::vector<int>();
        // Slot 1 has the first pointer after the order list, as the module holds no instruments.
        size_t h = u32(c.module, 0xC0 + u16(c.module, 0x20));
        size_t at = u32(c.module, h + 0x48);
        std::vector<int> d;
        for (long i = 0; i < u32(c.module, h + 0x30); i++)
            d.push_back((signed char)c.module[at + i]);
        return d;
    };
    std::vector<int> plain = voiceData(""), faded = voiceData("  attack 8\n");
    ASSERT_EQ(plain.size(), 64u);
    ASSERT_EQ(faded.size(), 64u);
    EXPECT_EQ(faded[0], 0);
    // A straight fade over 8 frames: frame 4 may reach half its plain level. The extra 1 allows
    // for rounding to whole steps.
    for (int i = 1; i < 8; i++) EXPECT_LE(std::abs(faded[i]), std::abs(plain[i]) * i / 8 + 1) << i;
    // Silence would satisfy the upper bound as well, so this lower one makes sure the level does
    // rise.
    EXPECT_GT(std::abs(faded[7]), std::abs(plain[7]) / 2) << "the fade reaches full by frame 8";
    EXPECT_EQ(std::vector<int>(faded.begin() + 8, faded.end()),
              std::vector<int>(plain.begin() + 8, plain.end()))
        << "past the attack, the loop and its level stay as they were";
}

TEST(ModuleCompiler, RefusesWhatThePlayerCannotPlaySafely) {
    if (access(itcPath().c_str(), X_OK)) GTEST_SKIP() << "itc is not built next to the tests";
    struct Case {
        std::string score, message;
    };
    const std::string h = scoreHead;
    const Case cases[] = {
        {h + "01 | C-5 01 v64 ...\n01 | --- .. ... ... | D-5 01 ... ...\n",
         "t.score:12: pattern 0 row 1: already written on line 11"},
        {h + "00 | C-5 01 v64 A00\n", "t.score:11: pattern 0 row 0 channel 1: A00"},
        {h + "00 | C-5 01 v64 T00\n", "t.score:11: pattern 0 row 0 channel 1: tempos below 32"},
        {h + "00 | C-5 01 v64 B01\n", "t.score:11: pattern 0 row 0 channel 1: B01 jumps past"},
        {h + "00 | C-5 02 v64 ...\n", "t.score:11: pattern 0 row 0 channel 1: sample 2 holds no"},
        {h + "00 | C-5 01 v64 Z01\n", "t.score:11: pattern 0 row 0: Z on channel 1, which plays"},
        {h + "00 | --- .. ... M20\n", "t.score:11: pattern 0 row 0 channel 1: channel volume"},
        {h + "00 | --- .. ... SF1\n", "t.score:11: pattern 0 row 0 channel 1: SFx"},
        {h + "04 | C-5 01 v64 ...\n", "t.score:11: pattern 0 row 4: the pattern has only 4"},
        {std::string(scoreHead).replace(std::string(scoreHead).find("  peak"), 0, "  attack 4\n"),
         "t.score:8: the attack must end where the loop begins"},
        {h + "00 | C-5 01 v64 ... | --- .. ... ... | C-5 01 v64 ...\n",
         "t.score:11: pattern 0 row 0: more cells"},
        {"payload 3000\nchannels 2\nspeed 0\n", "t.score:3: speed must be 1 to 255"},
        {"payload 3000\nchannels 2\nspeed 4\ntempo 0\n", "t.score:4: tempo must be 32 to 255"},
        {std::string(scoreHead).replace(std::string(scoreHead).find("order 0"), 7, "order 0 1"),
         "t.score:5: order names pattern 1, which is not written"},
        {std::string(scoreHead).replace(0, 12, "payload 2000") + "00 | C-5 01 v64 ...\n",
         "t.score:1: the module needs"},
    };
    for (const Case &c : cases) {
        Compiled r = compile(c.score);
        // Both are required: a failing exit and the message that names the cause. The message is
        // searched for as a part of the output, so the expected text may stop short of the full
        // sentence.
        EXPECT_NE(r.status, 0) << c.score;
        EXPECT_NE(r.messages.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << r.messages;
    }
}

} // namespace
