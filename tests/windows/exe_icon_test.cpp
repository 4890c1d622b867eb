// The icon inside panacella.exe, read from the program's resources as Windows reads it: every
// size the same picture, pixel for pixel, as the desktop icons the Linux build installs, and
// compressed, so that it is no large part of the program.
#include "e2e.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <zlib.h>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t le(const Bytes &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}
uint32_t be32(const Bytes &b, size_t at) {
    return at + 4 <= b.size() ? (uint32_t)b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]
                              : 0;
}

// A square picture as 0xRRGGBBAA a pixel, rows top first; size 0 when it could not be read.
struct Picture {
    int size = 0;
    std::vector<uint32_t> px;
};

// An RGBA PNG with every row unfiltered, as the icon tool writes it.
Picture fromPng(const Bytes &f) {
    Picture p;
    if (f.size() < 33 || be32(f, 0) != 0x89504e47 || f[24] != 8 || f[25] != 6 || f[28] != 0)
        return p;
    const int w = (int)be32(f, 16), h = (int)be32(f, 20);
    Bytes idat;
    for (size_t at = 8; at + 12 <= f.size();) {
        uint32_t len = be32(f, at);
        if (std::string(f.begin() + at + 4, f.begin() + at + 8) == "IDAT")
            idat.insert(idat.end(), f.begin() + at + 8, f.begin() + at + 8 + len);
        at += 12 + (size_t)len;
    }
    Bytes raw((size_t)h * (1 + 4 * (size_t)w));
    uLongf n = raw.size();
    if (w != h || uncompress(raw.data(), &n, idat.data(), idat.size()) != Z_OK || n != raw.size())
        return p;
    for (int y = 0; y < h; y++) {
        const unsigned char *row = &raw[(size_t)y * (1 + 4 * (size_t)w)];
        if (row[0] != 0) return Picture();
        for (int x = 0; x < w; x++) {
            const unsigned char *c = row + 1 + 4 * x;
            p.px.push_back((uint32_t)c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3]);
        }
    }
    p.size = w;
    return p;
}

// A 32-bit icon bitmap: its header (the height counts the mask's rows too), then BGRA rows bottom
// first; the mask after them adds nothing to a picture with its own alpha.
Picture fromBitmap(const Bytes &d) {
    Picture p;
    const int w = (int)le(d, 4, 4), h2 = (int)le(d, 8, 4);
    if (le(d, 0, 4) != 40 || le(d, 14, 2) != 32 || h2 != 2 * w || d.size() < 40 + 4u * w * w)
        return p;
    p.px.resize((size_t)w * w);
    for (int y = 0; y < w; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *c = &d[40 + 4 * ((size_t)(w - 1 - y) * w + x)];
            p.px[(size_t)y * w + x] = (uint32_t)c[2] << 24 | c[1] << 16 | c[0] << 8 | c[3];
        }
    p.size = w;
    return p;
}

// The program's icon images (resources of type 3), each as stored, by resource number.
std::map<uint32_t, Bytes> iconResources(const Bytes &exe) {
    std::map<uint32_t, Bytes> found;
    const uint32_t pe = le(exe, 0x3c, 4);
    if (le(exe, pe, 4) != 0x4550) return found; // "PE\0\0"
    const uint32_t sections = le(exe, pe + 6, 2), optSize = le(exe, pe + 20, 2), opt = pe + 24;
    const bool wide = le(exe, opt, 2) == 0x20b;                        // a 64-bit program's header
    const uint32_t rsrc = le(exe, opt + (wide ? 112 : 96) + 2 * 8, 4); // data directory 2
    // Resource addresses are those of the loaded program: each maps into its section's bytes.
    auto fileOffset = [&](uint32_t rva) -> size_t {
        for (uint32_t i = 0; i < sections; i++) {
            size_t s = opt + optSize + 40 * i;
            uint32_t va = le(exe, s + 12, 4), size = le(exe, s + 16, 4), raw = le(exe, s + 20, 4);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        return 0;
    };
    const size_t root = fileOffset(rsrc);
    if (!root) return found;
    // A directory: its entries follow its 16 bytes, named ones first, each an id and an offset
    // (from the root) whose top bit marks a directory below.
    auto entries = [&](size_t dir) {
        std::vector<std::pair<uint32_t, uint32_t>> e;
        const uint32_t n = le(exe, dir + 12, 2) + le(exe, dir + 14, 2);
        for (uint32_t i = 0; i < n; i++)
            e.push_back({le(exe, dir + 16 + 8 * i, 4), le(exe, dir + 20 + 8 * i, 4)});
        return e;
    };
    for (auto type : entries(root)) {
        if (type.first != 3 || !(type.second & 0x80000000u)) continue;
        for (auto id : entries(root + (type.second & 0x7fffffff))) {
            if (!(id.second & 0x80000000u)) continue;
            for (auto lang : entries(root + (id.second & 0x7fffffff))) {
                size_t entry = root + (lang.second & 0x7fffffff);
                size_t at = fileOffset(le(exe, entry, 4));
                uint32_t size = le(exe, entry + 4, 4);
                if (at && at + size <= exe.size())
                    found[id.first] = Bytes(exe.begin() + at, exe.begin() + at + size);
            }
        }
    }
    return found;
}

TEST(WindowsIcon, TheProgramsIconIsTheDesktopIconsPictureAndCompressed) {
    const char *exePath = std::getenv("PANACELLA_WINDOWS_EXE");
    ASSERT_TRUE(exePath && *exePath) << "PANACELLA_WINDOWS_EXE names no program";
    const Bytes exe = slurp(exePath);
    const std::map<uint32_t, Bytes> icons = iconResources(exe);
    std::string bin = gameBinary();
    const std::string desktop = bin.substr(0, bin.rfind('/')) + "/icons/hicolor/";

    size_t total = 0;
    std::map<int, size_t> sizes; // icon size -> bytes stored
    for (const auto &res : icons) {
        const Bytes &data = res.second;
        const bool png = data.size() > 8 && be32(data, 0) == 0x89504e47;
        const Picture p = png ? fromPng(data) : fromBitmap(data);
        SCOPED_TRACE("icon " + std::to_string(res.first) + ", " + std::to_string(p.size) + " px");
        ASSERT_NE(p.size, 0) << "not readable";
        const std::string n = std::to_string(p.size);
        const Picture want = fromPng(slurp(desktop + n + "x" + n + "/apps/panacella.png"));
        ASSERT_EQ(want.size, p.size) << "no desktop icon of that size to compare with";
        int differ = 0;
        for (size_t i = 0; i < p.px.size(); i++)
            // A see-through pixel is see-through whatever colour it keeps.
            differ += (p.px[i] & 255 ? p.px[i] : 0) != (want.px[i] & 255 ? want.px[i] : 0);
        EXPECT_EQ(differ, 0) << "pixels unlike the desktop icon's";
        EXPECT_EQ(png, p.size >= 64) << "stored as PNG from 64 pixels up, as bitmaps below";
        sizes[p.size] = data.size();
        total += data.size();
    }
    EXPECT_EQ(sizes.size(), 6u) << "the six sizes, each once";
    // Uncompressed, the 256-pixel image alone took 262,488 bytes; compressed, all six fit in 32 KB.
    EXPECT_LT(sizes[256], 16384u);
    EXPECT_LT(total, 32768u) << "of " << exe.size() << " bytes of the program";
    std::printf("measured: the program's icon takes %zu bytes (%zu at 256 pixels) of %zu\n", total,
                sizes[256], exe.size());
}

} // namespace
