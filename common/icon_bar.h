// icon_bar.h -- a row or column of icon buttons: layout, drawing, and the selection wait that both
// programs use for every mouse click
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include "icon_data.h"

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

constexpr int kBarSlots = 32;

// The bar last drawn.
struct IconBarRecord {
    uint8_t Count;          // buttons 1..Count
    uint16_t X, Y;          // origin of button 1
    uint8_t Horizontal;     // non-zero: a row, left to right; zero: a column, top to bottom
    uint8_t HideAfterPick;  // the selection wait hides the pointer after a left press on the bar
};

extern IconBarRecord IconBar;
extern IconRecord BarIcons[kBarSlots + 1];  // slot i: the icon of button i

extern const IconRecord SaveButtonIcon;
extern const IconRecord ExitButtonIcon;

// Layout rule: origins of buttons 1..count (count cut to 32) into xs[1..], ys[1..]; row: 30 pixels
// apart, column: 25 pixels apart, 16-bit unsigned arithmetic.
void LayOutBar(uint8_t count, uint16_t x, uint16_t y, uint8_t horizontal,
               uint16_t xs[kBarSlots + 1], uint16_t ys[kBarSlots + 1]);
// Drawing rule: buttons 1..count from BarIcons at the given origins, every one of the 480 pixels
// of each, set cells in on_colour, clear cells in off_colour.
void DrawBarButtons(uint8_t count, const uint16_t xs[kBarSlots + 1],
                    const uint16_t ys[kBarSlots + 1], uint8_t on_colour, uint8_t off_colour);

// The editor's bar: SAVE into slot 1, EXIT into slot 2 (whatever Count is), blank icons into slots
// 3..Count, draws buttons 1..Count (cut to 32), then records the bar, with the cut Count and
// HideAfterPick false. Leaves the pointer and the cursor shape alone.
void DrawIconBar(uint8_t Count, uint16_t X, uint16_t Y, uint8_t Horizontal, uint8_t OnColour,
                 uint8_t OffColour);

// Shows the pointer and polls until a button is down; returns the chosen button (1..Count, or 0),
// the position and the button state of the poll that ended the wait (Buttons never 0). Every poll
// sets the cursor: the slanted hand inside the bar's hit box (x from X1 + 1 to Xn + 22, y from
// Y1 + 1 to Yn + 18, n the last button), the arrow outside. A left press alone inside the box waits
// for the button state to stop being exactly 1, then picks the button whose range (origin to
// origin + 23 along the bar) holds the press point, and hides the pointer when HideAfterPick is
// set, hit or not. Any other press returns at once with Choice 0 and the pointer visible. A bar of
// Count 0 has no box: the first press of any kind ends the wait with Choice 0. Reads IconBar,
// changes nothing in it.
void WaitIconBarSelection(uint8_t& Choice, uint16_t& X, uint16_t& Y, uint16_t& Buttons);

}  // namespace glyph
#pragma GCC visibility pop
