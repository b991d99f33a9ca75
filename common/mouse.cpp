// mouse.cpp -- the mouse services: each operation is one driver call through this module's
// register block. Compiled three times: GLYPH_MOUSE_DEMO 0 for the editor, 1 for the demonstration,
// and 2 for the installed kit, which has every operation of the header (MouseReset as the
// demonstration's, confining the pointer to the screen).
// SPDX-License-Identifier: MIT
#include "common/mouse.h"

#include "platform/mouse_driver.h"

namespace glyph {

#ifndef GLYPH_MOUSE_DEMO
#error "GLYPH_MOUSE_DEMO must be 0 (editor), 1 (demonstration) or 2 (the kit)"
#endif

// The one register block of the library. An operation sets only the words its driver function
// reads; the others keep what the previous call left.
static MouseRegs regs;

// MouseSetCursor's own copy of the chosen shape: the driver is handed the address of this copy,
// never of the constant table.
static CursorShape cursor_copy;

// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
const CursorShape CursorShapes[4] = {
    {},
    // 1: arrow, tip at the top left, active point one pixel right of the corner.
    {{0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
      0x003F, 0x001F, 0x000F, 0x0007, 0x1847, 0x387F, 0xFC3F, 0xFE7F},
     {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
      0x7F80, 0x7FC0, 0x7FE0, 0x6730, 0x4300, 0x0300, 0x0180, 0x0000},
     1, 0},
    // 2: slanted pointing hand, fingertip at the top-left corner.
    {{0x9FFF, 0x0FFF, 0x87FF, 0xC3FF, 0xE1F9, 0xF0F0, 0xF061, 0xE021,
      0xC001, 0xC001, 0x8001, 0x8000, 0xC000, 0xE000, 0xF001, 0xFC03},
     {0x6000, 0x9000, 0x4800, 0x2400, 0x1206, 0x0909, 0x0C92, 0x1252,
      0x2922, 0x2482, 0x5242, 0x4901, 0x2401, 0x1001, 0x0C02, 0x03FC},
     0, 0},
    // 3: upright pointing hand, fingertip five pixels right of the corner.
    {{0xFFFF, 0xF3FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE007, 0xE000,
      0x8000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003},
     {0x0000, 0x0C00, 0x1200, 0x1200, 0x1200, 0x13B0, 0x124E, 0x1249,
      0x7249, 0x9249, 0x9001, 0x8001, 0x8001, 0x8001, 0x4002, 0x3FFC},
     5, 0},
};
// clang-format on

uint8_t MouseReset() {
    regs.AX = 0;
    MouseInterrupt(regs);
    // A driver answers 0xFFFF for a mouse; callers test only for zero.
    const uint8_t status = static_cast<uint8_t>(regs.AX & 0xFF);
#if GLYPH_MOUSE_DEMO
    if (status != 0) MouseSetRanges();
#endif
    return status;
}

void MouseShow() {
    regs.AX = 1;
    MouseInterrupt(regs);
}

void MouseHide() {
    regs.AX = 2;
    MouseInterrupt(regs);
}

uint16_t MouseStatus(uint16_t& x, uint16_t& y) {
    regs.AX = 3;
    MouseInterrupt(regs);
    x = regs.CX;
    y = regs.DX;
    return regs.BX;
}

#if GLYPH_MOUSE_DEMO != 1
void MouseMoveTo(uint16_t x, uint16_t y) {
    regs.AX = 4;
    regs.CX = x;
    regs.DX = y;
    MouseInterrupt(regs);
}
#endif

uint16_t MouseButtonPress(uint16_t button, uint16_t& press_count, uint16_t& x, uint16_t& y) {
    regs.AX = 5;
    regs.BX = button;
    MouseInterrupt(regs);
    press_count = regs.BX;
    x = regs.CX;
    y = regs.DX;
    return regs.AX;
}

#if GLYPH_MOUSE_DEMO
void MouseSetRanges() {
    regs.AX = 7;
    regs.CX = 0;
    regs.DX = 639;
    MouseInterrupt(regs);
    regs.AX = 8;
    regs.CX = 0;
    regs.DX = 349;
    MouseInterrupt(regs);
}
#endif

void MouseSetCursor(uint8_t shape_number) {
    // Only shapes 1 to 3 exist; any other number must not hand the driver undefined masks.
    if (shape_number < kArrowCursor || shape_number > kUprightHandCursor) return;
    cursor_copy = CursorShapes[shape_number];
    uint16_t segment = 0;
    uint16_t offset = 0;
    FarAddress(cursor_copy.screen_mask, segment, offset);
    regs.AX = 9;
    regs.BX = cursor_copy.hotspot_x;
    regs.CX = cursor_copy.hotspot_y;
    regs.DX = offset;
    regs.ES = segment;
    MouseInterrupt(regs);
}

}  // namespace glyph
