// mouse_driver.h -- the interrupt-33h mouse driver, answered from the window's pointer
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace glyph {

// The register block handed to the interrupt call, ten 16-bit words in this order.
struct MouseRegs {
    uint16_t AX, BX, CX, DX, BP, SI, DI, DS, ES, Flags;
};
static_assert(sizeof(MouseRegs) == 20, "MouseRegs is ten words");

// Raises interrupt 33h: the driver reads the block and writes all ten words back.
// Functions: 0 reset (AX = 0xFFFF with a mouse, 0 without; pointer hidden, centred, default range
// and cursor), 1 show, 2 hide (a saturating level: visible exactly at 0, show never above 0),
// 3 status (BX buttons, CX x, DX y), 4 move to (CX, DX), 5 button press information for button BX
// (AX buttons, BX presses since the last query, CX/DX the last press), 7/8 horizontal/vertical range
// (CX min, DX max), 9 graphics cursor (BX hotspot x, CX hotspot y, ES:DX the 32 mask words).
// Functions 3 and 5 first take the window's waiting events; when nothing has changed since the
// last call they sleep until the next event, or a few milliseconds. They throw WindowCloseRequest
// when the user has closed the window. An unknown function leaves the block as it was.
void MouseInterrupt(MouseRegs& regs);

// One driver call as the driver saw it: the block handed in and the block handed back.
struct MouseDriverCall {
    MouseRegs in;
    MouseRegs out;
};

// A flat address as segment:offset words, for ES:DX. The segment names a block registered here;
// FarAddress registers `block` (at most 16 distinct blocks), NearAddress resolves it (null for an
// unknown segment).
void FarAddress(const void* block, uint16_t& segment, uint16_t& offset);
const void* NearAddress(uint16_t segment, uint16_t offset);

// What the presenter needs to draw the cursor over a copy of the picture.
struct CursorView {
    bool visible;
    int x, y;  // pointer position, screen pixels
    int hotspot_x, hotspot_y;
    uint16_t screen_mask[16];  // AND mask, bit 15 the leftmost pixel
    uint16_t cursor_mask[16];  // XOR mask
};
CursorView MouseCursorView();
// Counts every change of the cursor's look or place.
uint32_t MouseCursorGeneration();

}  // namespace glyph
