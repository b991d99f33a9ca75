// driver_test.cpp -- the mouse driver against the headless stand-in: register results, show level,
// reset, ranges, presses, warps, cursor masks, close and script end; and the frame the window shows
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }

    static MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        MouseRegs regs = {ax, bx, cx, dx, 0, 0, 0, 0, 0, 0};
        MouseInterrupt(regs);
        return regs;
    }
    static void script(std::vector<ScriptStep> steps) {
        HeadlessSetPointerScript(steps.data(), static_cast<int>(steps.size()));
    }
};

ScriptStep reading(uint16_t x, uint16_t y, uint16_t buttons) {
    return {ScriptStep::kReading, x, y, buttons};
}

// A lopsided cursor: an inverting column at the left edge, a white bottom-right corner pixel, a
// black top row; the rest transparent.
struct MaskBlock {
    uint16_t screen_mask[16];
    uint16_t cursor_mask[16];
};
MaskBlock lopsided_masks() {
    MaskBlock block;
    for (int row = 0; row < 16; ++row) {
        block.screen_mask[row] = row == 0 ? 0x0000 : 0xFFFE;  // row 0 black, else col 15 white
        block.cursor_mask[row] = row == 0 ? 0x0000 : 0x8001;  // col 0 inverted, col 15 white
    }
    return block;
}

// ---- register results: one driver session, each row a call and the ten words it leaves

struct RegisterCase {
    const char* what;
    MouseRegs in;
    MouseRegs out;
};

TEST_F(DriverTest, RegisterResultsOfEachFunction) {
    // The words the driver does not answer in carry marks, so a stray write shows.
    constexpr uint16_t P = 0x5150, S = 0x5151, D = 0x5152, G = 0x5153, F = 0x0246;
    script({reading(100, 200, 1), reading(101, 201, 1), reading(50, 60, 0), reading(639, 349, 2),
            reading(639, 349, 2), reading(639, 349, 6), reading(7, 9, 0)});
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
    for (const RegisterCase& c : cases) {
        MouseRegs regs = c.in;
        MouseInterrupt(regs);
        EXPECT_EQ(0, std::memcmp(&regs, &c.out, sizeof regs))
            << c.what << ": AX " << regs.AX << " BX " << regs.BX << " CX " << regs.CX << " DX "
            << regs.DX << " ES " << regs.ES;
    }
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
    const Case cases[] = {
        {"", false},     {"S", true},    {"SSSH", false}, {"HS", false},
        {"HSS", true},   {"SHS", true},  {"HHHSS", false}, {"SSSSSHS", true},
    };
    for (const Case& c : cases) {
        call(0);
        for (const char* p = c.calls; *p; ++p) call(*p == 'S' ? 1 : 2);
        EXPECT_EQ(c.visible, MouseCursorView().visible) << "after reset and \"" << c.calls << "\"";
    }
}

TEST_F(DriverTest, ResetWithAMouseHidesCentresAndRestoresDefaults) {
    MaskBlock block = lopsided_masks();
    uint16_t seg, off;
    FarAddress(&block, seg, off);
    MouseRegs regs = {9, 7, 8, off, 0, 0, 0, 0, seg, 0};
    MouseInterrupt(regs);
    call(1);
    call(7, 0, 100, 200);
    call(8, 0, 50, 60);
    CursorView custom = MouseCursorView();

    MouseRegs reset = call(0);
    EXPECT_EQ(0xFFFF, reset.AX);
    EXPECT_EQ(3, reset.BX);
    CursorView view = MouseCursorView();
    EXPECT_FALSE(view.visible);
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
    call(7, 0, 400, 100);  // maximum first
    CursorView view = MouseCursorView();
    EXPECT_EQ(400, view.x);
    int wx, wy;
    HeadlessLastWarp(wx, wy);
    EXPECT_EQ(400, wx);
    EXPECT_EQ(300, wy);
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
    EXPECT_EQ(1, call(3).BX);
    EXPECT_EQ(1, call(3).BX);
    EXPECT_EQ(0, call(3).BX);
    EXPECT_EQ(2, call(3).BX);
    EXPECT_EQ(3, call(3).BX);
    MouseRegs left = call(5, 0);
    EXPECT_EQ(0, left.AX) << "current state of the last reading";
    EXPECT_EQ(2, left.BX);
    EXPECT_EQ(30, left.CX);
    EXPECT_EQ(40, left.DX);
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
    EXPECT_EQ(&block, NearAddress(seg, off));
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
    generation = MouseCursorGeneration();
    MouseInterrupt(regs = {9, 0xFFFD, 5, off, 0, 0, 0, 0, seg, 0});
    call(1);
    EXPECT_EQ(generation, MouseCursorGeneration());
}

TEST_F(DriverTest, CloseMakesTheReadingCallThrowAndOnlyThatOne) {
    call(0);
    script({{ScriptStep::kClose, 0, 0, 0}, reading(5, 6, 0), {ScriptStep::kClose, 0, 0, 0},
            reading(7, 8, 0)});
    EXPECT_THROW(call(3), WindowCloseRequest);
    EXPECT_EQ(5, call(3).CX);
    EXPECT_THROW(call(5, 0), WindowCloseRequest);
    call(5, 0);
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
    EXPECT_EQ(1, HeadlessStepsTaken());
}

TEST_F(DriverTest, CursorNeverEntersTheFramebuffer) {
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    SetFillStyle(kSolidFill, kBrown);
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
    ComposeCursor(MouseCursorView(), copy.data());
    EXPECT_NE(0, std::memcmp(before.data(), copy.data(), copy.size()));
    CloseGraphics();
}

// ---- the frame: cursor composition, layout, pointer mapping, scaling

TEST(CursorComposition, MaskBitPairs) {
    struct Case {
        uint8_t under;
        bool screen_bit, cursor_bit;
        uint8_t shown;
    };
    const Case cases[] = {
        {kBrown, true, false, kBrown},      {kBrown, false, false, kBlack},
        {kBrown, false, true, kWhite},      {kBrown, true, true, kLightBlue},
        {kBlack, true, true, kWhite},       {kLightGreen, true, true, kMagenta},
        {kWhite, false, false, kBlack},     {kBlack, false, true, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, CursorPixel(c.under, c.screen_bit, c.cursor_bit))
            << int(c.under) << " with " << c.screen_bit << "/" << c.cursor_bit;
}

TEST(CursorComposition, BlockSitsAtHotspotAndIsClipped) {
    std::vector<uint8_t> picture(kScreenWidth * kScreenHeight, kBrown);
    MaskBlock block = lopsided_masks();
    CursorView view{};
    view.visible = true;
    view.hotspot_x = 2;
    view.hotspot_y = 3;
    std::memcpy(view.screen_mask, block.screen_mask, sizeof block.screen_mask);
    std::memcpy(view.cursor_mask, block.cursor_mask, sizeof block.cursor_mask);
    auto at = [&](int x, int y) { return int(picture[y * kScreenWidth + x]); };

    view.x = 102;
    view.y = 203;  // block's top-left at (100, 200)
    ComposeCursor(view, picture.data());
    EXPECT_EQ(kBlack, at(100, 200));      // row 0 black
    EXPECT_EQ(kBlack, at(115, 200));
    EXPECT_EQ(kLightBlue, at(100, 201));  // column 0 inverted
    EXPECT_EQ(kBrown, at(101, 201));      // transparent
    EXPECT_EQ(kWhite, at(115, 215));      // bottom-right white
    EXPECT_EQ(kBrown, at(99, 201));
    EXPECT_EQ(kBrown, at(116, 215));
    EXPECT_EQ(kBrown, at(100, 216));

    // At the bottom-right corner only the block's top-left part shows.
    std::fill(picture.begin(), picture.end(), kBrown);
    view.x = 639 + 2;
    view.y = 349 + 2;  // top-left at (639, 348)
    ComposeCursor(view, picture.data());
    EXPECT_EQ(kBlack, at(639, 348));
    EXPECT_EQ(kLightBlue, at(639, 349));
    EXPECT_EQ(kBrown, at(638, 349));

    view.visible = false;
    std::fill(picture.begin(), picture.end(), kBrown);
    ComposeCursor(view, picture.data());
    EXPECT_EQ(kBrown, at(639, 348));
}

TEST(Frame, LetterboxIsTheLargestCentred4To3) {
    struct Case {
        int window_w, window_h, x, y, w, h;
    };
    const Case cases[] = {
        {1280, 960, 0, 0, 1280, 960}, {1280, 1024, 0, 32, 1280, 960},
        {1600, 960, 160, 0, 1280, 960}, {801, 600, 0, 0, 800, 600},
        {1001, 750, 0, 0, 1000, 750}, {640, 480, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        FrameLayout layout;
        LayOutFrame(c.window_w, c.window_h, layout);
        EXPECT_EQ(c.x, layout.x) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(c.y, layout.y) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(c.w, layout.w) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(c.h, layout.h) << c.window_w << "x" << c.window_h;
    }
}

TEST(Frame, PointerMapsToFloorOfItsShareOfThePicture) {
    FrameLayout layout;
    LayOutFrame(1600, 1000, layout);  // picture 1333 x 1000 at (133, 0)
    ASSERT_EQ(133, layout.x);
    ASSERT_EQ(1333, layout.w);
    struct Case {
        int wx, wy, x, y;
    };
    const Case cases[] = {
        {133, 0, 0, 0},          {134, 2, 0, 0},       {136, 3, 1, 1},
        {133 + 1332, 999, 639, 349}, {0, 500, 0, 175},  {1599, 1500, 639, 349},
        {133 + 666, 333, 319, 116},  {-40, -7, 0, 0},
    };
    for (const Case& c : cases) {
        int x, y;
        FrameToScreen(layout, c.wx, c.wy, x, y);
        EXPECT_EQ(c.x, x) << "window pixel " << c.wx << ", " << c.wy;
        EXPECT_EQ(c.y, y) << "window pixel " << c.wx << ", " << c.wy;
    }
}

// The picture is drawn with the pointer's own mapping: every window pixel of the picture shows
// the screen pixel the pointer reads there, the border stays as it was, rows and columns differ in
// size by at most one, and a warp lands on a pixel that reads back as its target.
TEST(Frame, ScaledPictureAgreesWithThePointer) {
    std::vector<uint8_t> picture(kScreenWidth * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            picture[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
    const int sizes[][2] = {{1280, 960}, {1100, 800}, {641, 481}, {2560, 1920}, {1919, 1080}};
    for (const auto& size : sizes) {
        FrameLayout layout;
        LayOutFrame(size[0], size[1], layout);
        std::vector<uint32_t> window(size_t(size[0]) * size[1], 0xDEAD);
        ScaleFrame(layout, picture.data(), colours, 0, 0, kScreenWidth, kScreenHeight,
                   window.data(), size[0]);
        int wrong = 0;
        for (int wy = 0; wy < size[1]; ++wy) {
            for (int wx = 0; wx < size[0]; ++wx) {
                bool inside = wx >= layout.x && wx < layout.x + layout.w && wy >= layout.y &&
                              wy < layout.y + layout.h;
                uint32_t want = 0xDEAD;
                if (inside) {
                    int x, y;
                    FrameToScreen(layout, wx, wy, x, y);
                    want = colours[picture[y * kScreenWidth + x]];
                }
                if (window[size_t(wy) * size[0] + wx] != want && wrong++ < 3)
                    ADD_FAILURE() << size[0] << "x" << size[1] << " at " << wx << ", " << wy;
            }
        }
        EXPECT_EQ(0, wrong) << size[0] << "x" << size[1];
        int min_h = 1 << 30, max_h = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            int h = layout.row_start[y + 1] - layout.row_start[y];
            min_h = std::min(min_h, h);
            max_h = std::max(max_h, h);
        }
        EXPECT_LE(max_h - min_h, 1) << size[0] << "x" << size[1];
        for (int x = 0; x < kScreenWidth; x += 13) {
            for (int y = 0; y < kScreenHeight; y += 7) {
                int wx, wy, bx, by;
                ScreenToFrame(layout, x, y, wx, wy);
                FrameToScreen(layout, wx, wy, bx, by);
                EXPECT_TRUE(bx == x && by == y) << size[0] << "x" << size[1] << " " << x << "," << y;
            }
        }
    }
}

// A warp's echo stands for the driver's place until another report comes: that one is the user's
// move, and so is a report at the warp's window pixel after it.
TEST(Frame, OnlyTheAwaitedEchoOfAWarpKeepsTheDriversPlace) {
    PointerTrack track;
    PointerTrackStart(track);
    EXPECT_EQ(track.fed_x, 320);
    EXPECT_EQ(track.fed_y, 175);
    struct Report {
        int wx, wy, x, y, fed_x, fed_y;
    };
    const auto report = [&](const Report& r) {
        int x = r.x, y = r.y;
        PointerReported(track, r.wx, r.wy, x, y);
        EXPECT_EQ(x, r.fed_x) << "report at (" << r.wx << ", " << r.wy << ")";
        EXPECT_EQ(y, r.fed_y) << "report at (" << r.wx << ", " << r.wy << ")";
        EXPECT_EQ(track.fed_x, r.fed_x);
        EXPECT_EQ(track.fed_y, r.fed_y);
    };
    // A small window, where window pixel (100, 40) shows screen pixel (200, 79), not (201, 80).
    PointerWarped(track, 100, 40, 201, 80, true);
    report({100, 40, 200, 79, 201, 80});
    report({7, 3, 14, 6, 14, 6});
    report({100, 40, 200, 79, 200, 79});
    // A warp not asked of the display (the pointer was there) awaits no echo.
    PointerWarped(track, 100, 40, 201, 80, false);
    EXPECT_EQ(track.fed_x, 201);
    report({100, 40, 200, 79, 200, 79});
}

TEST(Frame, PartialRedrawTouchesOnlyTheChangedRect) {
    std::vector<uint8_t> before(kScreenWidth * kScreenHeight, kBlue), after = before;
    after[17 * kScreenWidth + 600] = kYellow;
    after[40 * kScreenWidth + 3] = kRed;
    int x0, y0, x1, y1;
    ASSERT_TRUE(ChangedRect(before.data(), after.data(), x0, y0, x1, y1));
    EXPECT_EQ(3, x0);
    EXPECT_EQ(601, x1);
    EXPECT_EQ(17, y0);
    EXPECT_EQ(41, y1);
    EXPECT_FALSE(ChangedRect(before.data(), before.data(), x0, y0, x1, y1));

    FrameLayout layout;
    LayOutFrame(1280, 1024, layout);
    std::vector<uint32_t> window(1280 * 1024, 7);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
    ScaleFrame(layout, after.data(), colours, 600, 17, 601, 18, window.data(), 1280);
    int wx, wy, ww, wh;
    FrameRectInWindow(layout, 600, 17, 601, 18, wx, wy, ww, wh);
    EXPECT_EQ(1200, wx);
    EXPECT_EQ(32 + 47, wy);  // ceil(17 * 960 / 350) = 47
    EXPECT_EQ(2, ww);
    EXPECT_EQ(3, wh);
    int touched = 0;
    for (size_t i = 0; i < window.size(); ++i) touched += window[i] != 7;
    EXPECT_EQ(ww * wh, touched);
    EXPECT_EQ(colours[kYellow], window[size_t(wy) * 1280 + wx + 1]);
}

// The record is a ring of the newest 64 calls, oldest first, however many calls came before.
TEST_F(DriverTest, TheCallRecordKeepsTheNewest64InOrder) {
    for (uint16_t n = 0; n < 200; ++n) call(0x77, n);  // an unknown function, numbered in BX
    MouseDriverCall calls[80];
    ASSERT_EQ(HeadlessDriverCalls(calls, 80), 64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(calls[i].in.BX, 136 + i) << i;
    ASSERT_EQ(HeadlessDriverCalls(calls, 3), 3);
    EXPECT_EQ(calls[2].in.BX, 138);
    HeadlessClearDriverCalls();
    call(0x77, 9);
    ASSERT_EQ(HeadlessDriverCalls(calls, 80), 1);
    EXPECT_EQ(calls[0].in.BX, 9);
}

}  // namespace
