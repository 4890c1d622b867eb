// The game's icon: one picture at every size a desktop asks for, so that it does not change as a
// file browser's view is made larger.
#include "harness.h"

#include "shell/icons.h"

#include <set>
#include <string>
#include <zlib.h>

#include "pngout.h"

namespace {

class IconsTest : public GameTest {};

std::vector<uint32_t> icon(int size) {
    std::vector<uint32_t> px((size_t)size * size);
    if (!drawIcon(size, px.data())) px.clear();
    return px;
}

// A pixel as the eye takes it: see-through whatever its colour, else its colour.
uint32_t seen(uint32_t argb) {
    return argb >> 24 ? argb : 0;
}

TEST_F(IconsTest, EverySizeShowsTheSmallestOnesPictureInTheSameShades) {
    const std::vector<uint32_t> small = icon(16);
    ASSERT_EQ(small.size(), 256u);
    std::set<uint32_t> shades;
    for (uint32_t p : small) shades.insert(seen(p));
    for (int size : iconSizes) {
        SCOPED_TRACE(size);
        const std::vector<uint32_t> px = icon(size);
        ASSERT_EQ(px.size(), (size_t)size * size);
        // Each pixel of the small one against the middle of the square it stands for here.
        const int k = size / 16;
        int alike = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                alike += seen(px[(size_t)(y * k + k / 2) * size + x * k + k / 2]) ==
                         seen(small[y * 16 + x]);
        EXPECT_GE(alike, 256 * 80 / 100) << "not the 16x16 picture";
        // The four corners are see-through, and nothing shows but the small one's shades.
        for (size_t i : {(size_t)0, (size_t)size - 1, px.size() - size, px.size() - 1})
            EXPECT_EQ(seen(px[i]), 0u);
        int other = 0;
        for (uint32_t p : px) other += !shades.count(seen(p));
        EXPECT_EQ(other, 0) << "a colour the small one does not have";
    }
    EXPECT_TRUE(icon(20).empty()) << "a size no desktop asks for";
}

// The icon files are PNGs of our own deflate: read back by zlib, each holds exactly the pixels
// drawn, and compressed (stored as they were, the 256-pixel one took 262,488 bytes).
TEST_F(IconsTest, ThePngFilesHoldExactlyThePixelsDrawnCompressed) {
    for (int size : iconSizes) {
        SCOPED_TRACE(size);
        const std::vector<uint32_t> px = icon(size);
        std::vector<unsigned char> rgba, rows;
        for (size_t i = 0; i < px.size(); i++) {
            if (i % size == 0) rows.push_back(0); // each row unfiltered
            for (int shift : {16, 8, 0, 24}) {
                rgba.push_back((unsigned char)(px[i] >> shift));
                rows.push_back(rgba.back());
            }
        }
        const std::vector<unsigned char> png = pngout::encode(size, size, rgba, true);
        // The one IDAT chunk, after the signature and the 25 bytes of IHDR.
        ASSERT_GT(png.size(), 41u);
        ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
        const uLong len = (uLong)png[33] << 24 | png[34] << 16 | png[35] << 8 | png[36];
        std::vector<unsigned char> back(rows.size() + 1);
        uLongf n = back.size();
        ASSERT_EQ(uncompress(back.data(), &n, png.data() + 41, len), Z_OK);
        back.resize(n);
        EXPECT_TRUE(back == rows) << "not the pixels drawn";
        EXPECT_LT(png.size(), 100 + rows.size() / 8) << "hardly compressed";
    }
    // Data the picture's runs do not show: every length and distance code, and a literal of
    // every byte value, read back alike.
    std::vector<unsigned char> mixed;
    uint32_t x = 1;
    for (int i = 0; i < 200000; i++) {
        x = x * 1103515245u + 12345u;
        mixed.push_back((unsigned char)(i % 3000 < 1500 ? x >> 24 : (i * 7) % 251));
        if (x % 97 == 0 && mixed.size() > 300) // a copy from up to 32 KB back, 3 to 258 long
            for (int k = 0, from = (int)(x >> 8) % 32768 + 1, len = 3 + (int)(x >> 4) % 256;
                 k < len && from < (int)mixed.size(); k++)
                mixed.push_back(mixed[mixed.size() - from]);
    }
    const std::vector<unsigned char> z = pngout::deflate(mixed);
    std::vector<unsigned char> back(mixed.size() + 1);
    uLongf n = back.size();
    ASSERT_EQ(uncompress(back.data(), &n, z.data(), z.size()), Z_OK);
    back.resize(n);
    EXPECT_TRUE(back == mixed);
}

} // namespace
