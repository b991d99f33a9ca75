// mouse_editor_test.cpp -- what only the editor's mouse services do: move the pointer, and leave
// the driver's range alone at reset
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "common/mouse.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

// Runs the editor's reset and pointer moves through the headless driver, one test reading the
// resulting cursor position and last warp, the other the recorded driver calls. Both start
// graphics and need a reset that finds a mouse before they call MouseMoveTo.
TEST(EditorMouse, MoveToPlacesThePointer) {
    HeadlessReset();
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    ASSERT_NE(MouseReset(), 0);
    const uint16_t points[][2] = {{73, 241}, {0, 0}, {639, 349}};
    for (const auto& p : points) {
        MouseMoveTo(p[0], p[1]);
        const CursorView view = MouseCursorView();
        EXPECT_EQ(view.x, p[0]);
        EXPECT_EQ(view.y, p[1]);
        // No point uses -1, so a warp that is not reported cannot pass, even for (0, 0).
        int warp_x = -1, warp_y = -1;
        HeadlessLastWarp(warp_x, warp_y);
        EXPECT_EQ(warp_x, p[0]);
        EXPECT_EQ(warp_y, p[1]);
    }
    CloseGraphics();
}

TEST(EditorMouse, ResetIsOneCallAndMoveToHandsThePoint) {
    HeadlessReset();
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    ASSERT_NE(MouseReset(), 0);
    MouseDriverCall calls[4];
    ASSERT_EQ(HeadlessDriverCalls(calls, 4), 1) << "the editor's reset sets no range";
    EXPECT_EQ(calls[0].in.AX, 0);
    // Clearing the log drops the reset's call, so the count below covers MouseMoveTo alone.
    HeadlessClearDriverCalls();
    MouseMoveTo(73, 241);
    ASSERT_EQ(HeadlessDriverCalls(calls, 4), 1);
    EXPECT_EQ(calls[0].in.AX, 4);
    EXPECT_EQ(calls[0].in.CX, 73);
    EXPECT_EQ(calls[0].in.DX, 241);
    CloseGraphics();
}

}  // namespace
