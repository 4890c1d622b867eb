// Asset compiler: turns the editable font, picture and module sources into the byte arrays ax..yx.
//
//   assetc font    <source.font> <out.cpp>     glyph grids   -> font strip
//   assetc picture <source.pic>  <out.cpp>     colour grids  -> packed picture
//   assetc blob    <flavour> <file> <out.cpp>  any file      -> sized blob
//   assetc table   <out.cpp> <flavour>...      the flavour -> array table used by smoothie
//   assetc names   <out.h>                     each flavour's name and encoding, for the game
//
// Every source names its flavour; the catalogue below fixes what each flavour must be, and a
// source that breaks it is refused with "file:line: message" so the build stops there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Kind { FONT, PICTURE, BLOB };

struct Entry {
    Kind kind;
    int w, h;         // picture size, or glyph size for fonts
    int pad;          // fonts: zero bytes after the strip; blobs: exact payload size
    const char *what; // shown in messages
    const char *name; // the flavour's constant in the generated header
};

// Indexed by flavour.
const Entry catalogue[25] = {
    {FONT, 5, 5, 10, "small font", "FL_SMALL_FONT"},
    {FONT, 8, 12, 14, "large font", "FL_LARGE_FONT"},
    {PICTURE, 9, 9, 0, "particle: speck", "FL_PARTICLE_SPECK"},
    {PICTURE, 9, 9, 0, "particle: sparkle", "FL_PARTICLE_SPARKLE"},
    {PICTURE, 9, 9, 0, "particle: burst", "FL_PARTICLE_BURST"},
    {PICTURE, 9, 9, 0, "particle: scatter", "FL_PARTICLE_SCATTER"},
    {PICTURE, 9, 9, 0, "particle: ring", "FL_PARTICLE_RING"},
    {PICTURE, 156, 58, 0, "title logo, left half", "FL_LOGO_LEFT"},
    {PICTURE, 156, 58, 0, "title logo, right half", "FL_LOGO_RIGHT"},
    {PICTURE, 33, 34, 0, "large pulse", "FL_PULSE_LARGE"},
    {PICTURE, 25, 18, 0, "small pulse", "FL_PULSE_SMALL"},
    {BLOB, 0, 0, 5108, "title music module", "FL_MUSIC_TITLE"},
    {PICTURE, 16, 16, 0, "menu cursor", "FL_MENU_CURSOR"},
    {PICTURE, 4, 8, 0, "window-shadow pattern", "FL_WINDOW_SHADOW"},
    {PICTURE, 15, 15, 0, "window end marker", "FL_WINDOW_END"},
    {PICTURE, 133, 36, 0, "oval floor glow", "FL_FLOOR_GLOW"},
    {PICTURE, 25, 40, 0, "armchair", "FL_ARMCHAIR"},
    {BLOB, 0, 0, 3574, "faith-healing clock module", "FL_MUSIC_CLOCK"},
    {PICTURE, 4, 16, 0, "bar track texture", "FL_BAR_TRACK"},
    {PICTURE, 2, 16, 0, "bar fill texture", "FL_BAR_FILL"},
    {PICTURE, 8, 8, 0, "checker pattern", "FL_CHECKER"},
    {BLOB, 0, 0, 3893, "Aftermath music module", "FL_MUSIC_AFTERMATH"},
    {PICTURE, 81, 105, 0, "remedy vial", "FL_VIAL"},
    {BLOB, 0, 0, 6873, "goal-completion music module", "FL_MUSIC_COMPLETE"},
    {BLOB, 0, 0, 7548, "Homeopathy play music module", "FL_MUSIC_PLAY"},
};

// Colour values a picture may use, as a bit set of values 0..4, for the flavours that are
// stricter than "0 to 4"; rowLimit: rows from this one down must be colour 0.
struct ColourRule {
    int flavour, allowed, rowLimit;
};
const ColourRule colourRules[] = {
    {13, (1 << 0) | (1 << 1), 6},
    {18, (1 << 0) | (1 << 2) | (1 << 3), 10},
    {19, (1 << 0) | (1 << 2) | (1 << 3) | (1 << 4), 10},
    {20, (1 << 0) | (1 << 4), 99},
};

std::string srcName;

[[noreturn]] void fail(int line, const std::string &msg) {
    if (line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", srcName.c_str(), line, msg.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", srcName.c_str(), msg.c_str());
    std::exit(1);
}

struct Line {
    int number;
    std::string text;
};

// Source lines without comments ('#' at the start) and without trailing blanks; empty lines go.
// In a font, a glyph row such as "##.##" also starts with '#': with glyphRows set, a line made
// only of '#' and '.' is data, not a comment.
std::vector<Line> readSource(const std::string &path, bool glyphRows = false) {
    srcName = path;
    std::ifstream in(path);
    if (!in) fail(0, "cannot open");
    std::vector<Line> lines;
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
        n++;
        while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
            s.pop_back();
        if (s.empty()) continue;
        if (s[0] == '#' && !(glyphRows && s.find_first_not_of("#.") == std::string::npos)) continue;
        lines.push_back({n, s});
    }
    return lines;
}

// Reads "key a b" from the next line; returns the numbers.
std::vector<int> header(const std::vector<Line> &lines, size_t &i, const char *key, int count) {
    if (i >= lines.size()) fail(0, std::string("missing '") + key + "' line");
    std::istringstream ss(lines[i].text);
    std::string k;
    ss >> k;
    if (k != key) fail(lines[i].number, std::string("expected '") + key + "'");
    std::vector<int> v(count);
    for (int &x : v)
        if (!(ss >> x))
            fail(lines[i].number,
                 std::string("'") + key + "' needs " + std::to_string(count) + " number(s)");
    i++;
    return v;
}

int flavourOf(const std::vector<Line> &lines, size_t &i, Kind kind) {
    int line = i < lines.size() ? lines[i].number : 0;
    int f = header(lines, i, "flavour", 1)[0];
    if (f < 0 || f > 24) fail(line, "flavour must be 0 to 24");
    if (catalogue[f].kind != kind)
        fail(line, "flavour " + std::to_string(f) + " (" + catalogue[f].what +
                       ") is not this kind of asset");
    return f;
}

void writeArray(const std::string &out, int flavour, const std::string &from,
                const std::vector<unsigned char> &bytes) {
    std::ofstream o(out);
    if (!o) {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        std::exit(1);
    }
    o << "// Generated by tools/assetc from " << from << ". Do not edit by hand.\n";
    o << "// Flavour " << flavour << ": " << catalogue[flavour].what << ", " << bytes.size()
      << " bytes.\n";
    o << "extern const unsigned char " << char('a' + flavour) << "x[" << bytes.size() << "] = {";
    for (size_t k = 0; k < bytes.size(); k++) {
        if (k % 16 == 0) o << "\n   ";
        o << ' ' << int(bytes[k]) << ',';
    }
    o << "\n};\n";
}

void compileFont(const std::string &src, const std::string &out) {
    auto lines = readSource(src, true);
    size_t i = 0;
    int f = flavourOf(lines, i, FONT);
    int line = i < lines.size() ? lines[i].number : 0;
    auto g = header(lines, i, "glyph", 2);
    const Entry &e = catalogue[f];
    if (g[0] != e.w || g[1] != e.h)
        fail(line, "glyphs of flavour " + std::to_string(f) + " are " + std::to_string(e.w) +
                       " x " + std::to_string(e.h));
    const std::string order = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::vector<unsigned char>> glyphs(order.size());
    std::set<char> seen;
    while (i < lines.size()) {
        const Line &l = lines[i++];
        if (l.text.size() != 3 || l.text[0] != ':' || l.text[1] != ' ')
            fail(l.number, "expected ': X' naming a glyph");
        char c = l.text[2];
        size_t gi = order.find(c);
        if (gi == std::string::npos) fail(l.number, "only A-Z and 0-9 have glyphs");
        if (!seen.insert(c).second) fail(l.number, std::string("glyph ") + c + " given twice");
        for (int r = 0; r < e.h; r++) {
            if (i >= lines.size()) fail(l.number, std::string("glyph ") + c + " is short of rows");
            const Line &row = lines[i++];
            if (int(row.text.size()) != e.w)
                fail(row.number, "glyph rows are " + std::to_string(e.w) + " wide");
            unsigned char b = 0;
            for (int x = 0; x < e.w; x++) {
                char p = row.text[x];
                if (p != '#' && p != '.') fail(row.number, "glyph pixels are '#' or '.'");
                if (p == '#') b |= 1 << (e.w - 1 - x);
            }
            glyphs[gi].push_back(b);
        }
    }
    for (char c : order)
        if (!seen.count(c)) fail(0, std::string("glyph ") + c + " is missing");
    std::vector<unsigned char> bytes = {(unsigned char)e.w, (unsigned char)e.h};
    for (auto &gl : glyphs) bytes.insert(bytes.end(), gl.begin(), gl.end());
    bytes.insert(bytes.end(), e.pad, 0);
    writeArray(out, f, src, bytes);
}

void compilePicture(const std::string &src, const std::string &out) {
    auto lines = readSource(src);
    size_t i = 0;
    int f = flavourOf(lines, i, PICTURE);
    int line = i < lines.size() ? lines[i].number : 0;
    auto sz = header(lines, i, "size", 2);
    const Entry &e = catalogue[f];
    if (sz[0] != e.w || sz[1] != e.h)
        fail(line, "flavour " + std::to_string(f) + " (" + e.what + ") is " + std::to_string(e.w) +
                       " x " + std::to_string(e.h));
    int allowed = 0x1f, rowLimit = 999;
    for (const ColourRule &r : colourRules)
        if (r.flavour == f) allowed = r.allowed, rowLimit = r.rowLimit;
    if (int(lines.size() - i) != e.h)
        fail(0, "needs exactly " + std::to_string(e.h) + " pixel rows, has " +
                    std::to_string(lines.size() - i));
    int b = (e.w + 1) / 2;
    std::vector<unsigned char> bytes = {(unsigned char)e.w, (unsigned char)e.h};
    for (int y = 0; y < e.h; y++) {
        const Line &row = lines[i + y];
        if (int(row.text.size()) != e.w)
            fail(row.number, "rows are " + std::to_string(e.w) + " pixels wide, this one has " +
                                 std::to_string(row.text.size()));
        for (int j = 0; j < b; j++) {
            int v[2] = {0, 0};
            for (int k = 0; k < 2 && 2 * j + k < e.w; k++) {
                char p = row.text[2 * j + k];
                int c = p == '.' ? 0 : p - '0';
                if (c < 0 || c > 4) fail(row.number, "pixels are '.' or 1 to 4");
                if (!(allowed & (1 << c)) || (y >= rowLimit && c != 0))
                    fail(row.number, std::string("colour ") + p +
                                         " is not allowed here in flavour " + std::to_string(f));
                v[k] = c;
            }
            bytes.push_back((unsigned char)(v[0] << 4 | v[1]));
        }
    }
    writeArray(out, f, src, bytes);
}

void compileBlob(int f, const std::string &src, const std::string &out) {
    srcName = src;
    if (f < 0 || f > 24 || catalogue[f].kind != BLOB) fail(0, "not a blob flavour");
    std::ifstream in(src, std::ios::binary);
    if (!in) fail(0, "cannot open");
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (int(data.size()) != catalogue[f].pad)
        fail(0, "payload of flavour " + std::to_string(f) + " must be " +
                    std::to_string(catalogue[f].pad) + " bytes, is " + std::to_string(data.size()));
    std::vector<unsigned char> bytes = {(unsigned char)(data.size() & 255),
                                        (unsigned char)(data.size() >> 8)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    writeArray(out, f, src, bytes);
}

void writeTable(const std::string &out, const std::vector<int> &present) {
    std::ofstream o(out);
    o << "// Generated by tools/assetc: the built-in arrays by flavour. Do not edit by hand.\n";
    bool has[25] = {};
    for (int f : present) has[f] = true;
    for (int f = 0; f < 25; f++)
        if (has[f]) o << "extern const unsigned char " << char('a' + f) << "x[];\n";
    o << "extern const unsigned char *const flavourData[25];\n";
    o << "const unsigned char *const flavourData[25] = {\n";
    for (int f = 0; f < 25; f++)
        o << "    " << (has[f] ? std::string(1, char('a' + f)) + "x" : std::string("nullptr"))
          << ",\n";
    o << "};\n";
}

// The header through which the game and its tools name flavours instead of numbering them, and
// know each flavour's encoding (which are fonts, which music) from this catalogue alone.
void writeNames(const std::string &out) {
    std::ofstream o(out);
    o << "// Generated by tools/assetc from its catalogue of the built-in assets. Do not edit by "
         "hand.\n"
         "// Each flavour by name, and each flavour's encoding.\n"
         "#pragma once\n\n";
    for (int f = 0; f < 25; f++)
        o << "constexpr int " << catalogue[f].name << " = " << f << "; // " << catalogue[f].what
          << "\n";
    o << "\nconstexpr int FLAVOURS = 25; // flavours are 0 to FLAVOURS - 1\n\n"
         "// How a flavour's array is laid out: font strip, packed picture or sized blob (a music\n"
         "// module).\n"
         "enum AssetEncoding { FONT_STRIP, PACKED_PICTURE, SIZED_BLOB };\n"
         "constexpr AssetEncoding flavourEncoding[FLAVOURS] = {\n";
    const char *encoding[] = {"FONT_STRIP", "PACKED_PICTURE", "SIZED_BLOB"};
    for (int f = 0; f < 25; f++) o << "    " << encoding[catalogue[f].kind] << ",\n";
    o << "};\n";
    if (!o) {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "font" && argc == 4)
        compileFont(argv[2], argv[3]);
    else if (mode == "picture" && argc == 4)
        compilePicture(argv[2], argv[3]);
    else if (mode == "blob" && argc == 5)
        compileBlob(std::atoi(argv[2]), argv[3], argv[4]);
    else if (mode == "table" && argc >= 3) {
        std::vector<int> present;
        for (int k = 3; k < argc; k++) {
            // The table has one row per flavour: anything but a whole number 0..24 would index
            // past it.
            char *end = nullptr;
            long f = std::strtol(argv[k], &end, 10);
            if (!*argv[k] || *end || f < 0 || f > 24) {
                std::fprintf(stderr, "assetc table: flavour '%s' is not a number 0 to 24\n",
                             argv[k]);
                return 2;
            }
            present.push_back(int(f));
        }
        writeTable(argv[2], present);
    } else if (mode == "names" && argc == 3)
        writeNames(argv[2]);
    else {
        std::fprintf(stderr, "usage: assetc font|picture <source> <out.cpp>\n"
                             "       assetc blob <flavour> <file> <out.cpp>\n"
                             "       assetc table <out.cpp> <flavour>...\n"
                             "       assetc names <out.h>\n");
        return 2;
    }
    return 0;
}
