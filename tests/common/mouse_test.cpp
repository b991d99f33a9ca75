// mouse_test.cpp -- the mouse services both versions share, through the headless driver, and the
// three cursor shapes against their pictures
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/mouse.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

// '.' transparent, '#' black, 'O' white, 'x' inverted.
const char* const kShapePictures[4][16] = {
    {},
    {"##..............", "#O#.............", "#OO#............", "#OOO#...........",
     "#OOOO#..........", "#OOOOO#.........", "#OOOOOO#........", "#OOOOOOO#.......",
     "#OOOOOOOO#......", "#OOOOOOOOO#.....", "#OOOOOOOOOO#....", "#OO##OOO##OO#...",
     "#O#..#OO#.###...", "##...#OO#.......", "......#OO#......", ".......##......."},
    {".OO.............", "O##O............", ".O##O...........", "..O##O..........",
     "...O##O......OO.", "....O##O....O##O", "....OO##O..O##O.", "...O##O##O.O##O.",
     "..O#O##O##O###O.", "..O##O##O#####O.", ".O#O##O##O####O.", ".O##O##O#######O",
     "..O##O#########O", "...O###########O", "....OO########O.", "......OOOOOOOO.."},
    {"................", "....OO..........", "...O##O.........", "...O##O.........",
     "...O##O.........", "...O##Oxx.xx....", "...O##O##O##Oxx.", "...O##O##O##O##O",
     ".OOO##O##O##O##O", "O##O##O##O##O##O", "O##O###########O", "O##############O",
     "O##############O", "O##############O", ".O############O.", "..OOOOOOOOOOOO.."},
};
// Pairs of x and y, indexed by shape number like the pictures; entry 0 only fills the place, since
// shapes count from 1.
const int kHotspots[4][2] = {{0, 0}, {1, 0}, {0, 0}, {5, 0}};

// Each pair of mask rows is turned back into picture characters and compared as text, so a failure
// prints the row as drawn.
TEST(CursorShapes, MasksAndHotspotsMatchThePictures) {
    for (int shape = 1; shape <= 3; ++shape) {
        for (int row = 0; row < 16; ++row) {
            std::string drawn;
            // Bit 15 is the leftmost pixel, so counting down builds the string from left to right.
            for (int bit = 15; bit >= 0; --bit) {
                const bool screen = (CursorShapes[shape].screen_mask[row] >> bit) & 1;
                const bool cursor = (CursorShapes[shape].cursor_mask[row] >> bit) & 1;
                // The screen bit keeps what is behind the pointer and the cursor bit then inverts:
                // 1,0 is transparent, 0,0 black, 0,1 white and 1,1 inverted. The row
                // "#O#............." is therefore screen 0x1FFF with cursor 0x4000.
                drawn += screen ? (cursor ? 'x' : '.') : (cursor ? 'O' : '#');
            }
            EXPECT_EQ(drawn, kShapePictures[shape][row]) << "shape " << shape << " row " << row;
        }
        EXPECT_EQ(CursorShapes[shape].hotspot_x, kHotspots[shape][0]) << "shape " << shape;
        EXPECT_EQ(CursorShapes[shape].hotspot_y, kHotspots[shape][1]) << "shape " << shape;
    }
}

// Every test starts on a reset headless machine with the 640 x 350 EGA screen open. The mouse
// itself is not reset here, so tests that use it call MouseReset first.
class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
    }
    void TearDown() override {
        if (GraphicsActive()) CloseGraphics();
    }
    static void script(std::initializer_list<ScriptStep> steps) {
        HeadlessSetPointerScript(steps.begin(), static_cast<int>(steps.size()));
    }
    // The buttons are a mask, 1 for left and 2 for right, unlike the button number
    // MouseButtonPress takes, where right is 1.
    static ScriptStep reading(uint16_t x, uint16_t y, uint16_t buttons) {
        return {ScriptStep::kReading, x, y, buttons};
    }
};

// The headless driver's answer is 0xFF, but callers may rely only on it being non-zero. A reset
// also leaves the cursor hidden.
TEST_F(MouseTest, ResetReportsTheMouseAsAnyNonZeroValue) {
    EXPECT_EQ(MouseReset(), 0xFF);
    EXPECT_FALSE(MouseCursorView().visible);
    // The fixture has already set up a machine with a mouse, so it is built again from the start
    // without one.
    HeadlessReset();
    HeadlessSetMousePresent(false);
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    EXPECT_EQ(MouseReset(), 0);
}

// Take the level as -1 after a reset and visible at 0. The second show stays at 0, so one hide is
// enough to hide the cursor. Hides do add up: two from 0 reach -2, and one show then gives only
// -1, still hidden.
TEST_F(MouseTest, ShowAndHideMoveASaturatingLevel) {
    ASSERT_NE(MouseReset(), 0);
    MouseShow();
    MouseShow();
    EXPECT_TRUE(MouseCursorView().visible);
    MouseHide();
    EXPECT_FALSE(MouseCursorView().visible);
    MouseShow();
    EXPECT_TRUE(MouseCursorView().visible);
    MouseHide();
    MouseHide();
    MouseShow();
    EXPECT_FALSE(MouseCursorView().visible);
}

// Each MouseStatus call takes the next scripted reading, so the expected rows follow the script's
// order.
TEST_F(MouseTest, StatusGivesButtonsAndPosition) {
    ASSERT_NE(MouseReset(), 0);
    script({reading(17, 301, 1), reading(638, 2, 3), reading(0, 349, 4), reading(5, 5, 0)});
    const uint16_t expected[][3] = {{17, 301, 1}, {638, 2, 3}, {0, 349, 4}, {5, 5, 0}};
    for (const auto& e : expected) {
        // 9999 lies outside the screen, so a coordinate the call failed to store cannot match by
        // chance.
        uint16_t x = 9999, y = 9999;
        EXPECT_EQ(MouseStatus(x, y), e[2]);
        EXPECT_EQ(x, e[0]);
        EXPECT_EQ(y, e[1]);
    }
}

TEST_F(MouseTest, ButtonPressGivesStateAndTheNamedButtonsPresses) {
    ASSERT_NE(MouseReset(), 0);
    // Two right presses, then the left button alone: button 1 (right) reports its own presses
    // while the state says left.
    script(
        {reading(5, 6, 2), reading(5, 6, 0), reading(7, 8, 2), reading(9, 9, 1), reading(9, 9, 0)});
    uint16_t x = 0, y = 0;
    // Three status calls take the first three readings, which hold both right presses. The button
    // calls below take the remaining two, so adding or dropping a call here shifts every expected
    // value.
    MouseStatus(x, y);
    MouseStatus(x, y);
    MouseStatus(x, y);
    uint16_t presses = 99;
    // This call takes the reading (9, 9) with the left button down, so the state is 1. The count
    // and position belong to the right button: two presses, the last at (7, 8), not where the
    // pointer is now.
    EXPECT_EQ(MouseButtonPress(1, presses, x, y), 1);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Asking for the count also clears it, so with no new right press the second answer is 0.
    EXPECT_EQ(MouseButtonPress(1, presses, x, y), 0);
    EXPECT_EQ(presses, 0);
}

TEST_F(MouseTest, SetCursorHandsTheDriverTheChosenShape) {
    ASSERT_NE(MouseReset(), 0);
    for (uint8_t shape : {kSlantedHandCursor, kUprightHandCursor, kArrowCursor}) {
        MouseSetCursor(shape);
        const CursorView view = MouseCursorView();
        // 32 bytes are the 16 rows of one mask at two bytes each.
        EXPECT_EQ(std::memcmp(view.screen_mask, CursorShapes[shape].screen_mask, 32), 0);
        EXPECT_EQ(std::memcmp(view.cursor_mask, CursorShapes[shape].cursor_mask, 32), 0);
        EXPECT_EQ(view.hotspot_x, CursorShapes[shape].hotspot_x);
        EXPECT_EQ(view.hotspot_y, CursorShapes[shape].hotspot_y);
    }
}

// The values lie on both sides of the valid 1 to 3, plus the largest a byte can hold. Masks,
// hotspot and generation must all stay as the last valid call left them.
TEST_F(MouseTest, SetCursorIgnoresUnknownShapes) {
    ASSERT_NE(MouseReset(), 0);
    MouseSetCursor(kSlantedHandCursor);
    const CursorView before = MouseCursorView();
    const uint32_t generation = MouseCursorGeneration();
    for (uint8_t shape : {0, 4, 255}) MouseSetCursor(shape);
    const CursorView after = MouseCursorView();
    EXPECT_EQ(std::memcmp(after.screen_mask, before.screen_mask, 32), 0);
    EXPECT_EQ(std::memcmp(after.cursor_mask, before.cursor_mask, 32), 0);
    EXPECT_EQ(after.hotspot_x, before.hotspot_x);
    EXPECT_EQ(MouseCursorGeneration(), generation);
}

}  // namespace
