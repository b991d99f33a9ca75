// mouse_demo_test.cpp -- what only the demonstration's mouse services do: confine the pointer to
// the screen
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "common/mouse.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

class DemoMouse : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
    }
    void TearDown() override {
        if (GraphicsActive()) CloseGraphics();
    }
    static void narrow(uint16_t function, uint16_t low, uint16_t high) {
        MouseRegs regs = {};
        regs.AX = function;
        regs.CX = low;
        regs.DX = high;
        MouseInterrupt(regs);
    }
    static void expect_reading(uint16_t x_in, uint16_t y_in, uint16_t x_out, uint16_t y_out) {
        const ScriptStep step = {ScriptStep::kReading, x_in, y_in, 0};
        HeadlessSetPointerScript(&step, 1);
        uint16_t x = 0, y = 0;
        MouseStatus(x, y);
        EXPECT_EQ(x, x_out) << "reading (" << x_in << ", " << y_in << ")";
        EXPECT_EQ(y, y_out) << "reading (" << x_in << ", " << y_in << ")";
    }
};

TEST_F(DemoMouse, SetRangesWidensANarrowedRangeToTheScreen) {
    ASSERT_NE(MouseReset(), 0);
    narrow(7, 100, 200);
    narrow(8, 50, 150);
    expect_reading(300, 300, 200, 150);
    MouseSetRanges();
    expect_reading(639, 349, 639, 349);
    expect_reading(1000, 1000, 639, 349);
    expect_reading(3, 4, 3, 4);
}

// The driver's own reset already gives the whole screen, so readings after a reset would pass
// without the library's confinement: the calls it makes are what show it.
TEST_F(DemoMouse, ResetConfinesThePointerToTheScreenOnlyWithAMouse) {
    ASSERT_NE(MouseReset(), 0);
    MouseDriverCall calls[4];
    ASSERT_EQ(HeadlessDriverCalls(calls, 4), 3);
    const uint16_t expected[3][3] = {{0, 0, 0}, {7, 0, 639}, {8, 0, 349}};  // AX, CX, DX in
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].in.AX, expected[i][0]) << "call " << i;
        if (i == 0) continue;
        EXPECT_EQ(calls[i].in.CX, expected[i][1]) << "call " << i;
        EXPECT_EQ(calls[i].in.DX, expected[i][2]) << "call " << i;
    }
}

TEST_F(DemoMouse, NoMouseReadsAsZeroAndSetsNoRange) {
    HeadlessSetMousePresent(false);
    EXPECT_EQ(MouseReset(), 0);
    MouseDriverCall calls[4];
    EXPECT_EQ(HeadlessDriverCalls(calls, 4), 1);
}

}  // namespace
