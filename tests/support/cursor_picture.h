// cursor_picture.h -- the cursor composed over a whole copy of the screen, pixel by pixel: the
// reference the tests hold the frame kit's row-by-row painting and the window's pictures against
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "platform/frame.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

// Composes the cursor over `picture` (640 x 350 palette indices, a copy of the screen): the 16 x 16
// block has its top-left corner at (view.x - hotspot_x, view.y - hotspot_y) and is clipped to the
// screen. Nothing is drawn when the cursor is hidden.
inline void ComposeCursor(const glyph::CursorView& view, uint8_t* picture) {
    if (!view.visible) return;
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            const int x = view.x - view.hotspot_x + col;
            const int y = view.y - view.hotspot_y + row;
            if (x < 0 || x >= glyph::kScreenWidth || y < 0 || y >= glyph::kScreenHeight) continue;
            const uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
            uint8_t& pixel = picture[y * glyph::kScreenWidth + x];
            pixel = glyph::CursorPixel(pixel, (view.screen_mask[row] & bit) != 0,
                                       (view.cursor_mask[row] & bit) != 0);
        }
    }
}
