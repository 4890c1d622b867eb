// Writes an RGB picture as a PNG file with no library: stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace pngout {

inline uint32_t crc(const unsigned char *p, size_t n, uint32_t c = 0xffffffffu) {
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return c;
}

inline void put32(std::vector<unsigned char> &v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back((unsigned char)(x >> s));
}

inline void chunk(std::vector<unsigned char> &out, const char *type,
                  const std::vector<unsigned char> &data) {
    put32(out, (uint32_t)data.size());
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc(out.data() + at, out.size() - at) ^ 0xffffffffu);
}

// The PNG file of a picture: rgb holds w * h pixels, 3 bytes each (4 with alpha), rows top first.
inline std::vector<unsigned char> encode(int w, int h, const std::vector<unsigned char> &rgb,
                                         bool alpha = false) {
    const int bpp = alpha ? 4 : 3;
    std::vector<unsigned char> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<unsigned char> ihdr;
    put32(ihdr, (uint32_t)w);
    put32(ihdr, (uint32_t)h);
    ihdr.insert(ihdr.end(), {8, (unsigned char)(alpha ? 6 : 2), 0, 0, 0}); // 8-bit RGB(A)
    chunk(png, "IHDR", ihdr);
    std::vector<unsigned char> raw; // filter byte 0, then the row
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + (size_t)y * w * bpp,
                   rgb.begin() + (size_t)(y + 1) * w * bpp);
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back((unsigned char)(n & 255));
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)(~n & 255));
        z.push_back((unsigned char)((~n >> 8) & 255));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

// Writes bytes as the whole of path; false if the file can't be made or written.
inline bool save(const char *path, const std::vector<unsigned char> &bytes) {
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the picture as a PNG file (see encode); false if the file can't be made.
inline bool write(const char *path, int w, int h, const std::vector<unsigned char> &rgb,
                  bool alpha = false) {
    return save(path, encode(w, h, rgb, alpha));
}

} // namespace pngout
