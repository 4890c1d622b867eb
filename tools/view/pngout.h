// Writes an RGB picture as a PNG file with no library: deflate of our own, one block of the
// format's fixed codes, which pictures of a few flat shades need no more than.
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

// Deflate's bits, first to last from the lowest bit of each byte up.
struct BitWriter {
    std::vector<unsigned char> &out;
    uint32_t acc = 0;
    int n = 0;
    void put(uint32_t v, int len) { // v's lowest bit first: the format's extra bits
        acc |= v << n;
        for (n += len; n >= 8; n -= 8, acc >>= 8) out.push_back((unsigned char)(acc & 255));
    }
    void code(uint32_t c, int len) { // a code, its highest bit first
        uint32_t r = 0;
        for (int i = 0; i < len; i++) r |= (c >> i & 1) << (len - 1 - i);
        put(r, len);
    }
    void flush() {
        if (n > 0) out.push_back((unsigned char)(acc & 255));
        acc = 0;
        n = 0;
    }
};

// A literal byte, the end of the block (256) or a length's symbol (257..285) in the fixed codes.
inline void symbol(BitWriter &b, int v) {
    if (v < 144)
        b.code(0x30 + v, 8);
    else if (v < 256)
        b.code(0x190 + v - 144, 9);
    else if (v < 280)
        b.code(v - 256, 7);
    else
        b.code(0xc0 + v - 280, 8);
}

// The last len bytes (3..258) again from dist (1..32768) back.
inline void copy(BitWriter &b, int len, int dist) {
    static const uint16_t lenBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t lenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const uint16_t distBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int i = 28;
    while (lenBase[i] > len) i--;
    symbol(b, 257 + i);
    b.put((uint32_t)(len - lenBase[i]), lenExtra[i]);
    int j = 29;
    while (distBase[j] > dist) j--;
    b.code((uint32_t)j, 5);
    b.put((uint32_t)(dist - distBase[j]), j < 4 ? 0 : j / 2 - 1);
}

// The zlib stream of data: each place's longest match among the last 64 places its first three
// bytes were seen at, within the format's 32 KB window, else the byte itself.
inline std::vector<unsigned char> deflate(const std::vector<unsigned char> &d) {
    std::vector<unsigned char> z = {0x78, 0x01};
    BitWriter b{z};
    b.put(1, 1); // the last block
    b.put(1, 2); // of the fixed codes
    const size_t n = d.size();
    constexpr int WINDOW = 32768, CHAIN = 64, MAX_LEN = 258;
    std::vector<int> head(1 << 15, -1), prev(n, -1);
    auto insert = [&](size_t i) {
        if (i + 3 > n) return;
        const int h = (d[i] << 10 ^ d[i + 1] << 5 ^ d[i + 2]) & 0x7fff;
        prev[i] = head[h];
        head[h] = (int)i;
    };
    for (size_t i = 0; i < n;) {
        int best = 0, dist = 0;
        if (i + 3 <= n) {
            const int most = (int)(n - i < (size_t)MAX_LEN ? n - i : MAX_LEN);
            int cand = head[(d[i] << 10 ^ d[i + 1] << 5 ^ d[i + 2]) & 0x7fff];
            for (int tries = 0; cand >= 0 && (int)i - cand <= WINDOW && tries < CHAIN; tries++) {
                int l = 0;
                while (l < most && d[cand + l] == d[i + l]) l++;
                if (l > best) {
                    best = l;
                    dist = (int)i - cand;
                    if (l == most) break;
                }
                cand = prev[cand];
            }
        }
        if (best >= 3) {
            copy(b, best, dist);
            for (int k = 0; k < best; k++) insert(i + k);
            i += best;
        } else {
            symbol(b, d[i]);
            insert(i++);
        }
    }
    symbol(b, 256);
    b.flush();
    uint32_t a = 1, s2 = 0;
    for (unsigned char ch : d) {
        a = (a + ch) % 65521;
        s2 = (s2 + a) % 65521;
    }
    put32(z, (s2 << 16) | a);
    return z;
}

// The PNG file of a picture: rgb holds w * h pixels, 3 bytes each (4 with alpha), rows top first.
// Every row is stored unfiltered.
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
    chunk(png, "IDAT", deflate(raw));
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
