// driver_test.cpp -- the mouse driver against the headless stand-in: register results, show level,
// reset, ranges, presses, warps, cursor masks, close, script end and the call record
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "tests/support/cursor_picture.h"
#include "tests/support/lopsided_cursor.h"

using namespace glyph;

namespace {

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }

    static MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        // The words run AX, BX, CX, DX, then four that stay zero here, then ES and one more. The
        // driver answers in the same struct, which is why it is returned.
        MouseRegs regs = {ax, bx, cx, dx, 0, 0, 0, 0, 0, 0};
        MouseInterrupt(regs);
        return regs;
    }
    static void script(std::vector<ScriptStep> steps) {
        HeadlessSetPointerScript(steps.data(), static_cast<int>(steps.size()));
    }
};

// Buttons are bits: 1 left, 2 right, 4 middle, so 6 is right and middle held together.
ScriptStep reading(uint16_t x, uint16_t y, uint16_t buttons) {
    return {ScriptStep::kReading, x, y, buttons};
}

// ---- register results: one driver session, each row a call and the ten words it leaves

struct RegisterCase {
    const char* what;
    MouseRegs in;
    MouseRegs out;
};

// The rows share one session and their order matters: ranges set by one row clamp the readings of
// later rows. The two status rows and five press rows use exactly the seven scripted readings, so
// a new row with function 3 or 5 needs a reading of its own at the matching place.
TEST_F(DriverTest, RegisterResultsOfEachFunction) {
    // The words the driver does not answer in carry marks, so a stray write shows.
    constexpr uint16_t P = 0x5150, S = 0x5151, D = 0x5152, G = 0x5153, F = 0x0246;
    script({reading(100, 200, 1), reading(101, 201, 1), reading(50, 60, 0), reading(639, 349, 2),
            reading(639, 349, 2), reading(639, 349, 6), reading(7, 9, 0)});
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const RegisterCase cases[] = {
        {"0 reset with a mouse", {0, 0x1111, 0x2222, 0x3333, P, S, D, G, 0x4444, F},
         {0xFFFF, 3, 0x2222, 0x3333, P, S, D, G, 0x4444, F}},
        {"3 status, left held", {3, 0, 0, 0, P, S, D, G, 0, F}, {3, 1, 100, 200, P, S, D, G, 0, F}},
        {"5 left: one press, where it was", {5, 0, 0, 0, P, S, D, G, 0, F},
         {1, 1, 100, 200, P, S, D, G, 0, F}},
        {"5 left again: cleared", {5, 0, 9, 9, P, S, D, G, 0, F}, {0, 0, 0, 0, P, S, D, G, 0, F}},
        {"7 range given max first", {7, 0, 600, 20, P, S, D, G, 0, F},
         {7, 0, 600, 20, P, S, D, G, 0, F}},
        {"8 range", {8, 0, 10, 300, P, S, D, G, 0, F}, {8, 0, 10, 300, P, S, D, G, 0, F}},
        {"3 status clamped to the range", {3, 0, 0, 0, P, S, D, G, 0, F},
         {3, 2, 600, 300, P, S, D, G, 0, F}},
        {"5 right: the press of the last reading", {5, 1, 0, 0, P, S, D, G, 0, F},
         {2, 1, 600, 300, P, S, D, G, 0, F}},
        {"5 middle joins", {5, 2, 0, 0, P, S, D, G, 0, F}, {6, 1, 600, 300, P, S, D, G, 0, F}},
        {"5 no such button", {5, 7, 5, 5, P, S, D, G, 0, F}, {0, 0, 0, 0, P, S, D, G, 0, F}},
        {"4 move to, clamped", {4, 0x1234, 5, 5, P, S, D, G, 0, F},
         {4, 0x1234, 5, 5, P, S, D, G, 0, F}},
        {"1 show", {1, 1, 2, 3, P, S, D, G, 0, F}, {1, 1, 2, 3, P, S, D, G, 0, F}},
        {"2 hide", {2, 1, 2, 3, P, S, D, G, 0, F}, {2, 1, 2, 3, P, S, D, G, 0, F}},
        {"6 not a function of this driver", {6, 1, 2, 3, P, S, D, G, 0, F},
         {6, 1, 2, 3, P, S, D, G, 0, F}},
        {"9 unknown mask segment", {9, 1, 2, 3, P, S, D, G, 0x7777, F},
         {9, 1, 2, 3, P, S, D, G, 0x7777, F}},
    };
    // clang-format on
    for (const RegisterCase& c : cases) {
        // The driver overwrites its argument, so each call works on a copy and the table row stays
        // as the input.
        MouseRegs regs = c.in;
        MouseInterrupt(regs);
        // All ten words are compared at once, so a change to a register the function should leave
        // alone fails the row too.
        EXPECT_EQ(0, std::memcmp(&regs, &c.out, sizeof regs))
            << c.what << ": AX " << regs.AX << " BX " << regs.BX << " CX " << regs.CX << " DX "
            << regs.DX << " ES " << regs.ES;
    }
    // Function 4 leaves CX and DX as given, so the clamping shows only in the view: the ranges are
    // 20..600 and 10..300 by now, and (5, 5) becomes (20, 10).
    CursorView view = MouseCursorView();
    EXPECT_EQ(20, view.x) << "move to (5, 5) lands on the range's corner";
    EXPECT_EQ(10, view.y);
}

// ---- behaviour

TEST_F(DriverTest, ShowLevelSaturatesAtVisible) {
    struct Case {
        const char* calls;  // after a reset: S show, H hide
        bool visible;
    };
    // Reset leaves the level one step below visible. Shows stop at visible but hides add up:
    // "SSSH" ends hidden since the extra shows are not stored, and "HHHSS" ends hidden since three
    // hides and the reset need four shows.
    const Case cases[] = {
        {"", false},   {"S", true},   {"SSSH", false},  {"HS", false},
        {"HSS", true}, {"SHS", true}, {"HHHSS", false}, {"SSSSSHS", true},
    };
    for (const Case& c : cases) {
        // The level outlasts a call, so each case needs its own reset.
        call(0);
        for (const char* p = c.calls; *p; ++p) call(*p == 'S' ? 1 : 2);
        EXPECT_EQ(c.visible, MouseCursorView().visible) << "after reset and \"" << c.calls << "\"";
    }
}

TEST_F(DriverTest, ResetWithAMouseHidesCentresAndRestoresDefaults) {
    MaskBlock block = lopsided_masks();
    uint16_t seg, off;
    FarAddress(&block, seg, off);
    // Function 9 takes the hotspot in BX and CX and the address of the masks in ES:DX.
    MouseRegs regs = {9, 7, 8, off, 0, 0, 0, 0, seg, 0};
    MouseInterrupt(regs);
    call(1);
    call(7, 0, 100, 200);
    call(8, 0, 50, 60);
    // Taken before the reset, as the picture the restored default must differ from.
    CursorView custom = MouseCursorView();

    MouseRegs reset = call(0);
    EXPECT_EQ(0xFFFF, reset.AX);
    EXPECT_EQ(3, reset.BX);
    CursorView view = MouseCursorView();
    EXPECT_FALSE(view.visible);
    // The centre of 640 by 350. It lies outside the ranges set above (100..200 and 50..60), so the
    // old limits cannot have been applied to it.
    EXPECT_EQ(320, view.x);
    EXPECT_EQ(175, view.y);
    EXPECT_EQ(0, view.hotspot_x);
    EXPECT_EQ(0, view.hotspot_y);
    EXPECT_NE(0, std::memcmp(view.screen_mask, custom.screen_mask, sizeof view.screen_mask));
    int wx, wy;
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(320, wx);
    EXPECT_EQ(175, wy);
    // The whole screen is the range again.
    script({reading(639, 349, 0), reading(0, 0, 0)});
    // Each status call takes one reading: the first gives the right edge, the second the top, both
    // outside the old ranges.
    EXPECT_EQ(639, call(3).CX);
    EXPECT_EQ(0, call(3).DX);
}

TEST_F(DriverTest, ResetWithoutAMouseAnswersZero) {
    HeadlessSetMousePresent(false);
    MouseRegs regs = call(0, 0x1234);
    EXPECT_EQ(0, regs.AX);
    int wx, wy;
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(-1, wx) << "no pointer to warp";
}

TEST_F(DriverTest, RangesSwapAndClampThePointerAtOnce) {
    call(0);
    call(4, 0, 500, 300);
    // The new range is 100..400, so the pointer at 500 is moved to 400 by this call itself, with
    // no reading in between; y stays 300.
    call(7, 0, 400, 100);  // maximum first
    CursorView view = MouseCursorView();
    EXPECT_EQ(400, view.x);
    int wx, wy;
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(400, wx);
    EXPECT_EQ(300, wy);
    // 0xFFFF is read as a signed -1.
    call(8, 0, 0xFFFF, 2000);  // -1 .. 2000: kept within the screen
    script({reading(50, 349, 0), reading(639, 0, 0)});
    MouseRegs a = call(3);
    EXPECT_EQ(100, a.CX);
    EXPECT_EQ(349, a.DX);
    MouseRegs b = call(3);
    EXPECT_EQ(400, b.CX);
    EXPECT_EQ(0, b.DX);
}

TEST_F(DriverTest, PressesCountOnlyReleasedToPressedAndClearWhenRead) {
    call(0);
    // Left: pressed at (10, 20), held and moved, released, pressed at (30, 40), released.
    // Right pressed once in between, which must not touch the left count.
    script({reading(10, 20, 1), reading(15, 25, 1), reading(15, 25, 0), reading(16, 26, 2),
            reading(30, 40, 3), reading(31, 41, 0), reading(31, 41, 0), reading(31, 41, 0)});
    // Five status calls take the first five readings; the last three are left for the press calls
    // below, which read the pointer too.
    EXPECT_EQ(1, call(3).BX);
    EXPECT_EQ(1, call(3).BX);
    EXPECT_EQ(0, call(3).BX);
    EXPECT_EQ(2, call(3).BX);
    EXPECT_EQ(3, call(3).BX);
    // This call takes the release at (31, 41), yet CX and DX give the place of the last press,
    // (30, 40).
    MouseRegs left = call(5, 0);
    EXPECT_EQ(0, left.AX) << "current state of the last reading";
    EXPECT_EQ(2, left.BX);
    EXPECT_EQ(30, left.CX);
    EXPECT_EQ(40, left.DX);
    // Reading the left count has not cleared the right one: each button keeps its own.
    MouseRegs right = call(5, 1);
    EXPECT_EQ(1, right.BX);
    EXPECT_EQ(16, right.CX);
    EXPECT_EQ(26, right.DX);
    MouseRegs again = call(5, 0);
    EXPECT_EQ(0, again.BX);
    EXPECT_EQ(0, again.CX);
    EXPECT_EQ(0, again.DX);
}

TEST_F(DriverTest, MoveToWarpsThePointerWithinTheRange) {
    call(0);
    call(4, 0, 10, 349);
    int wx, wy;
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(10, wx);
    EXPECT_EQ(349, wy);
    call(4, 0, 1000, 0xFFFF);  // beyond the right edge, above the top
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(639, wx);
    EXPECT_EQ(0, wy);
    EXPECT_EQ(639, MouseCursorView().x);
}

TEST_F(DriverTest, CursorMasksAndSignedHotspotComeThroughEsDx) {
    call(0);
    MaskBlock block = lopsided_masks();
    uint16_t seg, off;
    FarAddress(&block, seg, off);
    // The segment and offset must lead back to the same block, or the driver would read its masks
    // from elsewhere.
    EXPECT_EQ(&block, NearAddress(seg, off));
    // 0xFFFD is 65533, which as a signed word is 65533 - 65536 = -3.
    MouseRegs regs = {9, 0xFFFD, 5, off, 0, 0, 0, 0, seg, 0};
    MouseInterrupt(regs);
    CursorView view = MouseCursorView();
    EXPECT_EQ(-3, view.hotspot_x);
    EXPECT_EQ(5, view.hotspot_y);
    EXPECT_EQ(0, std::memcmp(view.screen_mask, block.screen_mask, sizeof block.screen_mask));
    EXPECT_EQ(0, std::memcmp(view.cursor_mask, block.cursor_mask, sizeof block.cursor_mask));

    // The selection waits set the same cursor at every poll; that must not count as a change,
    // or an idle wait would present frames for nothing.
    uint32_t generation = MouseCursorGeneration();
    MouseInterrupt(regs = {9, 0xFFFD, 5, off, 0, 0, 0, 0, seg, 0});
    call(1);
    call(1);
    call(1);
    EXPECT_NE(generation, MouseCursorGeneration()) << "the first show makes it visible";
    // Taken again now that the cursor is visible, so that the repeated masks and the surplus show
    // below must leave it unchanged.
    generation = MouseCursorGeneration();
    MouseInterrupt(regs = {9, 0xFFFD, 5, off, 0, 0, 0, 0, seg, 0});
    call(1);
    EXPECT_EQ(generation, MouseCursorGeneration());
}

TEST_F(DriverTest, CloseMakesTheReadingCallThrowAndOnlyThatOne) {
    call(0);
    script({{ScriptStep::kClose, 0, 0, 0},
            reading(5, 6, 0),
            {ScriptStep::kClose, 0, 0, 0},
            reading(7, 8, 0)});
    // A close step is used up by the call that throws, so the next call goes on with the reading
    // after it. Functions 3 and 5 are both tried.
    EXPECT_THROW(call(3), WindowCloseRequest);
    EXPECT_EQ(5, call(3).CX);
    EXPECT_THROW(call(5, 0), WindowCloseRequest);
    call(5, 0);
    // Function 5 returns where a press was, not where the pointer is, so the reading (7, 8) is
    // looked up in the view.
    EXPECT_EQ(8, MouseCursorView().y);
}

TEST_F(DriverTest, UsedUpScriptEndsTheProgram) {
    call(0);
    script({reading(1, 2, 0)});
    call(3);
    for (uint16_t function : {3, 5}) {
        try {
            call(function);
            ADD_FAILURE() << "function " << function << " returned";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(kScriptEndedCode, end.code);
        }
    }
    // The two calls that found the script empty do not count as steps.
    EXPECT_EQ(1, HeadlessStepsTaken());
}

TEST_F(DriverTest, CursorNeverEntersTheFramebuffer) {
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    SetFillStyle(kSolidFill, kBrown);
    // The cursor is later placed at (50, 50), inside this bar, so a drawn cursor would stand on
    // known pixels.
    Bar(0, 0, 100, 100);
    std::vector<uint8_t> before(ScreenPixels(), ScreenPixels() + kScreenWidth * kScreenHeight);
    call(0);
    call(1);
    call(4, 0, 50, 50);
    script({reading(50, 50, 1)});
    call(3);
    ASSERT_TRUE(MouseCursorView().visible);
    EXPECT_EQ(0, std::memcmp(before.data(), ScreenPixels(), before.size()));
    // The presenter's copy does hold it.
    std::vector<uint8_t> copy = before;
    // Shows that the cursor does change pixels when composed, without which the equal framebuffer
    // above would prove little.
    ComposeCursor(MouseCursorView(), copy.data());
    EXPECT_NE(0, std::memcmp(before.data(), copy.data(), copy.size()));
    CloseGraphics();
}

// The record is a ring of the newest 64 calls, oldest first, however many calls came before.
TEST_F(DriverTest, TheCallRecordKeepsTheNewest64InOrder) {
    for (uint16_t n = 0; n < 200; ++n) call(0x77, n);  // an unknown function, numbered in BX
    // Larger than the ring, so the 64 returned is the record's limit and not the buffer's.
    MouseDriverCall calls[80];
    ASSERT_EQ(HeadlessDriverCalls(calls, 80), 64);
    // Of the calls numbered 0 to 199 the newest 64 begin at 200 - 64 = 136.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(calls[i].in.BX, 136 + i) << i;
    // A short buffer gets the oldest of the kept calls, 136 to 138, not the newest.
    ASSERT_EQ(HeadlessDriverCalls(calls, 3), 3);
    EXPECT_EQ(calls[2].in.BX, 138);
    HeadlessClearDriverCalls();
    call(0x77, 9);
    ASSERT_EQ(HeadlessDriverCalls(calls, 80), 1);
    EXPECT_EQ(calls[0].in.BX, 9);
}

}  // namespace
