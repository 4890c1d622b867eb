// Writes square RGBA pictures as one Windows icon file (.ico), one image per size.
#pragma once

#include <cstdint>
#include <vector>

#include "pngout.h"

namespace icoout {

struct Image {
    int size;                        // width and height, 1..256
    std::vector<unsigned char> rgba; // size * size pixels, 4 bytes each, rows top first
};

inline void put16le(std::vector<unsigned char> &v, uint32_t x) {
    v.push_back((unsigned char)(x & 255));
    v.push_back((unsigned char)(x >> 8 & 255));
}
inline void put32le(std::vector<unsigned char> &v, uint32_t x) {
    put16le(v, x & 0xffff);
    put16le(v, x >> 16);
}

// An image as the icon format's device-independent bitmap: a header giving twice the height
// (the colour rows, then the mask's), the colours as BGRA with the bottom row first, then a mask
// of one bit a pixel, set where the picture is transparent, each row padded to 32 bits.
inline std::vector<unsigned char> dib(const Image &im) {
    const int n = im.size, maskRow = (n + 31) / 32 * 4;
    std::vector<unsigned char> d;
    put32le(d, 40);
    put32le(d, (uint32_t)n);
    put32le(d, (uint32_t)(2 * n));
    put16le(d, 1);  // planes
    put16le(d, 32); // bits a pixel
    put32le(d, 0);  // no compression
    put32le(d, (uint32_t)(n * n * 4 + maskRow * n));
    for (int i = 0; i < 4; i++) put32le(d, 0); // resolution and palette: none
    for (int y = n - 1; y >= 0; y--)
        for (int x = 0; x < n; x++) {
            const unsigned char *p = &im.rgba[((size_t)y * n + x) * 4];
            d.insert(d.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = n - 1; y >= 0; y--) {
        std::vector<unsigned char> row((size_t)maskRow, 0);
        for (int x = 0; x < n; x++)
            if (im.rgba[((size_t)y * n + x) * 4 + 3] == 0)
                row[x / 8] |= (unsigned char)(0x80 >> x % 8);
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

// The icon file. Images of 64 pixels and more go in as PNG, compressed (Windows expects it at 256,
// and reads it at any size since Vista); the smaller ones as bitmaps, which every part of Windows
// reads, the window's own icons among them.
constexpr int PNG_FROM = 64;
inline std::vector<unsigned char> encode(const std::vector<Image> &images) {
    std::vector<unsigned char> head, body;
    put16le(head, 0);
    put16le(head, 1); // an icon
    put16le(head, (uint32_t)images.size());
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (const Image &im : images) {
        std::vector<unsigned char> data =
            im.size >= PNG_FROM ? pngout::encode(im.size, im.size, im.rgba, true) : dib(im);
        head.push_back((unsigned char)(im.size & 255)); // 0 stands for 256
        head.push_back((unsigned char)(im.size & 255));
        head.push_back(0); // no palette
        head.push_back(0);
        put16le(head, 1);
        put16le(head, 32);
        put32le(head, (uint32_t)data.size());
        put32le(head, offset);
        offset += (uint32_t)data.size();
        body.insert(body.end(), data.begin(), data.end());
    }
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

} // namespace icoout
