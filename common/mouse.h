// mouse.h -- mouse services: one driver call per operation, and the three graphics cursor shapes.
// Three builds of one source: the editor's (MouseMoveTo; MouseReset sets no range), the
// demonstration's (MouseSetRanges, called by MouseReset; no MouseMoveTo), and the installed kit's
// (libglyph: every operation, with the demonstration's MouseReset). Each program links its own;
// calling an operation its build lacks fails to link.
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// One 16 x 16 graphics cursor: AND and XOR masks (bit 15 of a row the leftmost pixel) and the
// hotspot. 68 bytes, words little-endian.
struct CursorShape {
    uint16_t screen_mask[16];
    uint16_t cursor_mask[16];
    uint16_t hotspot_x;
    uint16_t hotspot_y;
};
static_assert(sizeof(CursorShape) == 68, "a cursor shape is 68 bytes");

constexpr uint8_t kArrowCursor = 1;
constexpr uint8_t kSlantedHandCursor = 2;
constexpr uint8_t kUprightHandCursor = 3;

// Shapes 1 arrow, 2 slanted pointing hand, 3 upright pointing hand (index 0 unused).
extern const CursorShape CursorShapes[4];

// Resets and detects: 0 no mouse, non-zero (0xFF) a mouse. Test only for zero. The demonstration's
// version then confines the pointer to the screen with MouseSetRanges.
uint8_t MouseReset();
// Raise and lower the driver's hide level; the pointer shows exactly at level 0, and show never
// goes above it, so one hide undoes any number of shows.
void MouseShow();
void MouseHide();
// Button state (bit 0 left, bit 1 right, bit 2 middle); x and y the pointer.
uint16_t MouseStatus(uint16_t& x, uint16_t& y);
// Editor's version (and the kit's): puts the pointer at (x, y), within the driver's range.
void MouseMoveTo(uint16_t x, uint16_t y);
// Current button state; count, x and y: presses of `button` (0 left, 1 right, 2 middle) since the
// last query and where the last one was. The selection wait passes 1 and reads only the state.
uint16_t MouseButtonPress(uint16_t button, uint16_t& press_count, uint16_t& x, uint16_t& y);
// Demonstration's version (and the kit's): x 0..639, y 0..349.
void MouseSetRanges();
// Shapes 1 to 3: copies the shape into the library's own buffer and hands the driver that copy's
// masks (ES:DX) and hotspot (BX, CX). Any other number leaves the cursor unchanged and calls
// nothing.
void MouseSetCursor(uint8_t shape_number);

}  // namespace glyph
#pragma GCC visibility pop
