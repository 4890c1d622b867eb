// The game's icon in every size a desktop asks for, drawn from the game's own art: the menu's
// emblem for the small sizes, the remedy vial on a tile of the play area's shade for the large.
#pragma once

#include <cstdint>

constexpr int ICON_SIZES = 6;
extern const int iconSizes[ICON_SIZES]; // pixels square, smallest first: 16 .. 256

// Draws the size x size icon (one of iconSizes) into argb, row by row, as 0xAARRGGBB in the
// normal palette, see-through around the art. Each size is its design enlarged a whole
// number of times, so every pixel of the art stays one sharp square of a shade. False when the
// art cannot be decoded or size is none of iconSizes.
bool drawIcon(int size, uint32_t *argb);
