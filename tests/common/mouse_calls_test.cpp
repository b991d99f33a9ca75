// mouse_calls_test.cpp -- the driver calls behind each mouse operation: the words each one sets,
// the results it reads back, and the words it leaves as the previous call left them
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "common/mouse.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

// Words of a MouseRegs block, by position.
enum Word { kAX, kBX, kCX, kDX, kBP, kSI, kDI, kDS, kES, kFlags, kWords };

uint16_t word(const MouseRegs& regs, int w) {
    uint16_t words[kWords];
    std::memcpy(words, &regs, sizeof words);
    return words[w];
}

struct Expected {
    const char* operation;
    uint16_t function;    // AX handed in
    uint16_t sets;        // bit w: the operation sets word w before the call
    uint16_t bx, cx, dx;  // values handed in, where set
};

MouseRegs last_out() {
    MouseDriverCall calls[64];
    const int n = HeadlessDriverCalls(calls, 64);
    return n > 0 ? calls[n - 1].out : MouseRegs{};
}

class MouseCalls : public ::testing::Test {
protected:
    MouseRegs setup_out{};

    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        ASSERT_NE(MouseReset(), 0);
        // A reading that leaves distinctive words in the block: x 517, y 203, both buttons.
        const ScriptStep steps[] = {{ScriptStep::kReading, 517, 203, 3},
                                    {ScriptStep::kReading, 517, 203, 3},
                                    {ScriptStep::kReading, 517, 203, 3}};
        HeadlessSetPointerScript(steps, 3);
        uint16_t x, y;
        MouseStatus(x, y);
        setup_out = last_out();
        HeadlessClearDriverCalls();
    }
    void TearDown() override {
        if (GraphicsActive()) CloseGraphics();
    }

    // The one call the operation made, checked against `e`; every word it does not set must be
    // handed in as the previous call handed it back.
    static void expect_single_call(const Expected& e, const MouseRegs& before) {
        MouseDriverCall calls[4];
        ASSERT_EQ(HeadlessDriverCalls(calls, 4), 1) << e.operation;
        const MouseRegs& in = calls[0].in;
        EXPECT_EQ(in.AX, e.function) << e.operation;
        // Function 9's BX, CX and DX (hotspot and mask offset) are checked on their own below.
        if (e.function != 9) {
            if (e.sets & (1 << kBX)) {
                EXPECT_EQ(in.BX, e.bx) << e.operation;
            }
            if (e.sets & (1 << kCX)) {
                EXPECT_EQ(in.CX, e.cx) << e.operation;
            }
            if (e.sets & (1 << kDX)) {
                EXPECT_EQ(in.DX, e.dx) << e.operation;
            }
        }
        for (int w = kBX; w < kFlags; ++w) {
            if (e.sets & (1 << w)) continue;
            EXPECT_EQ(word(in, w), word(before, w)) << e.operation << ": word " << w << " changed";
        }
    }
};

TEST_F(MouseCalls, EachOperationIsOneCallSettingOnlyTheWordsItsFunctionReads) {
    // The setup's status call left BX 3, CX 517, DX 203 in the block.
    MouseRegs before = setup_out;
    ASSERT_EQ(before.CX, 517);

    const uint16_t b = 1 << kBX, c = 1 << kCX, d = 1 << kDX, es = 1 << kES;
    struct Case {
        Expected e;
        void (*run)();
    };
    const Case cases[] = {
        {{"MouseShow", 1, 0, 0, 0, 0}, [] { MouseShow(); }},
        {{"MouseHide", 2, 0, 0, 0, 0}, [] { MouseHide(); }},
        {{"MouseButtonPress(1)", 5, b, 1, 0, 0},
         [] {
             uint16_t n, x, y;
             MouseButtonPress(1, n, x, y);
         }},
        {{"MouseSetCursor(2)", 9, uint16_t(b | c | d | es), 0, 0, 0},
         [] { MouseSetCursor(kSlantedHandCursor); }},
        {{"MouseStatus", 3, 0, 0, 0, 0},
         [] {
             uint16_t x, y;
             MouseStatus(x, y);
         }},
    };
    for (const Case& k : cases) {
        HeadlessClearDriverCalls();
        k.run();
        expect_single_call(k.e, before);
        before = last_out();
    }
}

TEST_F(MouseCalls, ResultsAreReadFromTheWordsTheDriverHandsBack) {
    uint16_t x = 0, y = 0;
    EXPECT_EQ(MouseStatus(x, y), 3);  // BX
    EXPECT_EQ(x, 517);                // CX
    EXPECT_EQ(y, 203);                // DX
    uint16_t presses = 0;
    // AX is the state; BX, CX and DX the named button's presses and where the last one was.
    EXPECT_EQ(MouseButtonPress(0, presses, x, y), 3);
    MouseDriverCall calls[8];
    const int n = HeadlessDriverCalls(calls, 8);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(presses, calls[1].out.BX);
    EXPECT_EQ(x, calls[1].out.CX);
    EXPECT_EQ(y, calls[1].out.DX);
    EXPECT_EQ(presses, 1);
}

TEST_F(MouseCalls, SetCursorHandsTheDriverACopyOfTheShape) {
    for (uint8_t shape = 1; shape <= 3; ++shape) {
        HeadlessClearDriverCalls();
        MouseSetCursor(shape);
        MouseDriverCall call[2];
        ASSERT_EQ(HeadlessDriverCalls(call, 2), 1);
        EXPECT_EQ(call[0].in.BX, CursorShapes[shape].hotspot_x);
        EXPECT_EQ(call[0].in.CX, CursorShapes[shape].hotspot_y);
        const void* masks = NearAddress(call[0].in.ES, call[0].in.DX);
        ASSERT_NE(masks, nullptr);
        EXPECT_NE(masks, static_cast<const void*>(CursorShapes[shape].screen_mask))
            << "the library passes its own copy, not the constant table";
        EXPECT_EQ(std::memcmp(masks, CursorShapes[shape].screen_mask, 64), 0) << "shape " << +shape;
    }
    HeadlessClearDriverCalls();
    MouseSetCursor(4);
    MouseDriverCall none[1];
    EXPECT_EQ(HeadlessDriverCalls(none, 1), 0) << "an unknown shape reaches no driver";
}

}  // namespace
