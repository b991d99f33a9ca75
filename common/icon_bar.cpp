// icon_bar.cpp -- icon buttons in a row or a column: where they go, how they are drawn, the
// editor's SAVE/EXIT bar, and the selection wait behind every mouse click of both programs
// SPDX-License-Identifier: MIT
#include "common/icon_bar.h"

#include "common/mouse.h"
#include "platform/screen.h"

namespace glyph {

IconBarRecord IconBar;
IconRecord BarIcons[kBarSlots + 1];

const IconRecord SaveButtonIcon = {{
    0xFF, 0xFF, 0xFF,  //  1 ########################
    0x80, 0x00, 0x01,  //  2 #......................#
    0x80, 0x01, 0x11,  //  3 #..............#...#...#
    0x8E, 0x01, 0x11,  //  4 #...###........#...#...#
    0x91, 0x01, 0x11,  //  5 #..#...#.......#...#...#
    0x90, 0x00, 0xA1,  //  6 #..#............#.#....#
    0x8C, 0x10, 0xA1,  //  7 #...##.....#....#.#....#
    0x86, 0x28, 0x41,  //  8 #....##...#.#....#.....#
    0x81, 0x44, 0x01,  //  9 #......#.#...#.........#
    0x91, 0x44, 0x01,  // 10 #..#...#.#...#.........#
    0x8E, 0x7C, 0xF9,  // 11 #...###..#####..#####..#
    0x80, 0x44, 0x81,  // 12 #........#...#..#......#
    0x80, 0x44, 0x81,  // 13 #........#...#..#......#
    0x80, 0x00, 0xE1,  // 14 #...............###....#
    0x80, 0x00, 0x81,  // 15 #...............#......#
    0x80, 0x00, 0x81,  // 16 #...............#......#
    0x80, 0x00, 0xF9,  // 17 #...............#####..#
    0x80, 0x00, 0x01,  // 18 #......................#
    0x80, 0x00, 0x01,  // 19 #......................#
    0xFF, 0xFF, 0xFF,  // 20 ########################
}};

const IconRecord ExitButtonIcon = {{
    0xFF, 0xFF, 0xFF,  //  1 ########################
    0x80, 0x00, 0x01,  //  2 #......................#
    0xBE, 0x00, 0x01,  //  3 #.#####................#
    0xA0, 0x00, 0x01,  //  4 #.#....................#
    0xA0, 0x00, 0x01,  //  5 #.#....................#
    0xBC, 0x00, 0x01,  //  6 #.####.................#
    0xA0, 0x08, 0x01,  //  7 #.#.........#..........#
    0xA0, 0x08, 0x01,  //  8 #.#.........#..........#
    0xBE, 0x09, 0xF1,  //  9 #.#####.....#..#####...#
    0x80, 0x08, 0x41,  // 10 #...........#....#.....#
    0x84, 0x48, 0x41,  // 11 #....#...#..#....#.....#
    0x84, 0x48, 0x41,  // 12 #....#...#..#....#.....#
    0x82, 0x88, 0x41,  // 13 #.....#.#...#....#.....#
    0x81, 0x00, 0x41,  // 14 #......#.........#.....#
    0x82, 0x80, 0x41,  // 15 #.....#.#........#.....#
    0x84, 0x40, 0x01,  // 16 #....#...#.............#
    0x84, 0x40, 0x01,  // 17 #....#...#.............#
    0x80, 0x00, 0x01,  // 18 #......................#
    0x80, 0x00, 0x01,  // 19 #......................#
    0xFF, 0xFF, 0xFF,  // 20 ########################
}};

constexpr uint16_t kRowPitch = 30;     // 24 drawn columns, then 6 untouched
constexpr uint16_t kColumnPitch = 25;  // 20 drawn rows, then 5 untouched

// The bar tables hold 32 buttons; a larger count is cut so nothing beyond them is touched.
static uint8_t buttons_held(uint8_t count) {
    return count > kBarSlots ? static_cast<uint8_t>(kBarSlots) : count;
}

void LayOutBar(uint8_t count, uint16_t x, uint16_t y, uint8_t horizontal,
               uint16_t xs[kBarSlots + 1], uint16_t ys[kBarSlots + 1]) {
    const uint8_t n = buttons_held(count);
    for (int i = 1; i <= n; ++i) {
        const uint16_t step = static_cast<uint16_t>(i - 1);
        if (horizontal != 0) {
            xs[i] = static_cast<uint16_t>(x + kRowPitch * step);
            ys[i] = y;
        } else {
            xs[i] = x;
            ys[i] = static_cast<uint16_t>(y + kColumnPitch * step);
        }
    }
}

void DrawBarButtons(uint8_t count, const uint16_t xs[kBarSlots + 1],
                    const uint16_t ys[kBarSlots + 1], uint8_t on_colour, uint8_t off_colour) {
    const uint8_t n = buttons_held(count);
    IconRecord record;
    IconBitmap bitmap;
    for (int i = 1; i <= n; ++i) {
        record = BarIcons[i];
        UnpackIcon(record, bitmap);
        // Clear cells are drawn too, so a button replaces whatever was under it.
        for (int c = 1; c <= kIconColumns; ++c)
            for (int r = 1; r <= kIconRows; ++r)
                PutPixel(xs[i] + c, ys[i] + r,
                         IconCell(bitmap, c, r) != 0 ? on_colour : off_colour);
    }
}

void DrawIconBar(uint8_t Count, uint16_t X, uint16_t Y, uint8_t Horizontal, uint8_t OnColour,
                 uint8_t OffColour) {
    const uint8_t n = buttons_held(Count);
    BarIcons[1] = SaveButtonIcon;
    BarIcons[2] = ExitButtonIcon;
    // Buttons past the two built-in ones have no icon of their own: plain OffColour blocks.
    for (int i = 3; i <= n; ++i) BarIcons[i] = IconRecord{};

    uint16_t xs[kBarSlots + 1];
    uint16_t ys[kBarSlots + 1];
    LayOutBar(n, X, Y, Horizontal, xs, ys);
    DrawBarButtons(n, xs, ys, OnColour, OffColour);

    IconBar.Count = n;
    IconBar.X = X;
    IconBar.Y = Y;
    IconBar.Horizontal = Horizontal;
    IconBar.HideAfterPick = 0;
}

// The bar's hit box: strict on all four sides, from button 1's origin to 23 columns and 19 rows
// past the last button's origin. A bar without buttons has no box.
static bool on_bar(uint8_t n, const uint16_t xs[kBarSlots + 1], const uint16_t ys[kBarSlots + 1],
                   uint16_t x, uint16_t y) {
    if (n == 0) return false;
    return x > xs[1] && x < static_cast<uint16_t>(xs[n] + 23) && y > ys[1] &&
           y < static_cast<uint16_t>(ys[n] + 19);
}

// The button under the press: each range starts at the button's origin, one pixel before its
// first drawn column or row. 0 when the press is between buttons.
static uint8_t button_hit(uint8_t n, const uint16_t xs[kBarSlots + 1],
                          const uint16_t ys[kBarSlots + 1], uint16_t x, uint16_t y) {
    uint8_t choice = 0;
    for (int j = 1; j <= n; ++j) {
        const bool hit = IconBar.Horizontal != 0
                             ? xs[j] <= x && x < static_cast<uint16_t>(xs[j] + kIconColumns)
                             : ys[j] <= y && y < static_cast<uint16_t>(ys[j] + kIconRows);
        if (hit) choice = static_cast<uint8_t>(j);
    }
    return choice;
}

void WaitIconBarSelection(uint8_t& Choice, uint16_t& X, uint16_t& Y, uint16_t& Buttons) {
    Choice = 0;
    const uint8_t n = buttons_held(IconBar.Count);
    uint16_t xs[kBarSlots + 1];
    uint16_t ys[kBarSlots + 1];
    LayOutBar(n, IconBar.X, IconBar.Y, IconBar.Horizontal, xs, ys);

    MouseShow();
    // The driver sleeps inside its status and press calls while nothing changes, so these loops
    // wait without spinning.
    do {
        Buttons = MouseStatus(X, Y);
        if (on_bar(n, xs, ys, X, Y)) {
            MouseSetCursor(kSlantedHandCursor);
            if (Buttons == 1) {
                uint16_t presses = 0;
                uint16_t release_x = 0;
                uint16_t release_y = 0;
                while (MouseButtonPress(1, presses, release_x, release_y) == 1) {
                }
                Choice = button_hit(n, xs, ys, X, Y);
                if (IconBar.HideAfterPick != 0) MouseHide();
            }
        } else {
            MouseSetCursor(kArrowCursor);
        }
    } while (Buttons == 0);
}

}  // namespace glyph
