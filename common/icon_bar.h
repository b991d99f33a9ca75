// icon_bar.h -- a row or column of icon buttons: layout, drawing, and the selection wait that both
// programs use for every mouse click
#pragma once
#include <cstdint>
#include "common/icon_data.h"

constexpr int kBarSlots = 32;

// The bar last drawn.
struct IconBarRecord {
    uint8_t Count;          // buttons 1..Count
    uint16_t X, Y;          // origin of button 1
    uint8_t Horizontal;     // non-zero: a row, left to right; zero: a column, top to bottom
    uint8_t HideAfterPick;  // the selection wait hides the pointer after a left press on the bar
};

extern IconBarRecord IconBar;
extern IconRecord BarIcons[kBarSlots + 1];      // slot i: the icon of button i

extern const IconRecord SaveButtonIcon;
extern const IconRecord ExitButtonIcon;

// Layout rule: origins of buttons 1..count (count cut to 32) into xs[1..], ys[1..]; row: 30 pixels
// apart, column: 25 pixels apart, 16-bit unsigned arithmetic.
void LayOutBar(uint8_t count, uint16_t x, uint16_t y, uint8_t horizontal,
               uint16_t xs[kBarSlots + 1], uint16_t ys[kBarSlots + 1]);
// Drawing rule: buttons 1..count from BarIcons at the given origins, every one of the 480 pixels
// of each, set cells in on_colour, clear cells in off_colour.
void DrawBarButtons(uint8_t count, const uint16_t xs[kBarSlots + 1], const uint16_t ys[kBarSlots + 1],
                    uint8_t on_colour, uint8_t off_colour);

// The editor's bar: SAVE into slot 1, EXIT into slot 2, blank icons into slots 3..count, draws
// buttons 1..count (cut to 32), then records the bar with HideAfterPick false.
void DrawIconBar(uint8_t Count, uint16_t X, uint16_t Y, uint8_t Horizontal, uint8_t OnColour,
                 uint8_t OffColour);

// Shows the pointer and polls until a button is down; returns the chosen button (1..Count, or 0),
// the position and the button state of the poll that ended the wait.
void WaitIconBarSelection(uint8_t& Choice, uint16_t& X, uint16_t& Y, uint16_t& Buttons);
