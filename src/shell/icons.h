// The game's icon in every size a desktop asks for: the menu's yin-yang emblem at every size.
#pragma once

#include <cstdint>

constexpr int ICON_SIZES = 6;
extern const int iconSizes[ICON_SIZES]; // pixels square, smallest first: 16 .. 256

// Draws the size x size icon (one of iconSizes) into argb, row by row, as 0xAARRGGBB in the
// normal palette, see-through around the art: the 16x16 emblem pixel for pixel, and the larger
// sizes the same figure drawn at their own size in the same shades. False when the art cannot be
// decoded or size is none of iconSizes.
bool drawIcon(int size, uint32_t *argb);
