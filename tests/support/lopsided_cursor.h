// lopsided_cursor.h -- a cursor whose every mask row and column tells where it came from, for the
// tests of the driver and of the frame
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An inverting column at the left edge, a white bottom-right corner pixel, a black top row; the
// rest transparent. A mirrored, flipped or shifted block shows.
struct MaskBlock {
    uint16_t screen_mask[16];
    uint16_t cursor_mask[16];
};

inline MaskBlock lopsided_masks() {
    MaskBlock block;
    for (int row = 0; row < 16; ++row) {
        block.screen_mask[row] = row == 0 ? 0x0000 : 0xFFFE;  // row 0 black, else col 15 white
        block.cursor_mask[row] = row == 0 ? 0x0000 : 0x8001;  // col 0 inverted, col 15 white
    }
    return block;
}
