// The game's icon: one picture at every size a desktop asks for, so that it does not change as a
// file browser's view is made larger.
#include "harness.h"

#include "shell/icons.h"

#include <set>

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

} // namespace
