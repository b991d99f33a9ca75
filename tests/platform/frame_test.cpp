// frame_test.cpp -- the kit every window backend shares: first size, letterbox and borders, pacing,
// pointer mapping, buttons, warps, cursor composition and scaling, each against a table of cases
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/internal.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"
#include "tests/support/cursor_picture.h"
#include "tests/support/lopsided_cursor.h"

using namespace glyph;

// The smallest rectangle of screen pixels in which `before` and `after` (both 640 x 350) differ, as
// columns x0 <= x < x1 and rows y0 <= y < y1; false when they are the same: what a frame made
// over the one before must report, worked out here the plain way.
static bool ChangedRect(const uint8_t* before, const uint8_t* after, int& x0, int& y0, int& x1,
                        int& y1) {
    int left = kScreenWidth, right = 0, top = kScreenHeight, bottom = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (before[y * kScreenWidth + x] != after[y * kScreenWidth + x]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (right == 0) return false;
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    return true;
}

namespace {

// ---- the first window size

TEST(FirstSize, FitsTheDisplayAt4To3AndNeverBelowTheLeast) {
    struct Case {
        int display_w, display_h, w, h;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {4000, 3000, 1280, 960},  // room to spare: the first size
        {1920, 1080, 1280, 960},
        {1280, 960, 1280, 960},   // exactly
        {1279, 960, 1276, 957},   // one column short: the next 4:3 size down
        {1280, 959, 1276, 957},   // one row short
        {1024, 768, 1024, 768},
        {800, 1200, 800, 600},    // narrow and tall: the width decides
        {1600, 700, 932, 699},    // wide and low: the height decides
        {300, 200, 320, 240},     // smaller than the least: the least
        {0, 0, 320, 240},
    };
    // clang-format on
    for (const Case& c : cases) {
        int w = -1, h = -1;
        FirstWindowSize(c.display_w, c.display_h, w, h);
        EXPECT_EQ(c.w, w) << c.display_w << "x" << c.display_h;
        EXPECT_EQ(c.h, h) << c.display_w << "x" << c.display_h;
    }
}

// ---- the borders around the picture

TEST(Borders, AreTheNonEmptyStripsInOrderAndCoverAllButThePicture) {
    struct Case {
        int window_w, window_h, count;
        FrameRect borders[4];
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {1280, 960, 0, {}},
        {1280, 1024, 2, {{0, 0, 1280, 32}, {0, 992, 1280, 32}}},
        {1600, 960, 2, {{0, 0, 160, 960}, {1440, 0, 160, 960}}},
        {801, 600, 1, {{800, 0, 1, 600}}},            // the odd column goes right
        {640, 481, 1, {{0, 480, 640, 1}}},            // the odd row goes below
        {1003, 750, 2, {{0, 0, 1, 750}, {1001, 0, 2, 750}}},  // the odd column of two goes right
        {0, 0, 0, {}},
    };
    // clang-format on
    // The picture spans the whole width or the whole height, so there are never more than two.
    for (const Case& c : cases) {
        FrameLayout layout;
        LayOutFrame(c.window_w, c.window_h, layout);
        FrameRect got[4];
        const int count = FrameBorders(layout, got);
        ASSERT_EQ(c.count, count) << c.window_w << "x" << c.window_h;
        long area = long(layout.w) * layout.h;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(c.borders[i].x, got[i].x) << c.window_w << "x" << c.window_h << " #" << i;
            EXPECT_EQ(c.borders[i].y, got[i].y) << c.window_w << "x" << c.window_h << " #" << i;
            EXPECT_EQ(c.borders[i].w, got[i].w) << c.window_w << "x" << c.window_h << " #" << i;
            EXPECT_EQ(c.borders[i].h, got[i].h) << c.window_w << "x" << c.window_h << " #" << i;
            area += long(got[i].w) * got[i].h;
        }
        EXPECT_EQ(long(c.window_w) * c.window_h, area) << c.window_w << "x" << c.window_h;
    }
}

// ---- pacing: at most one frame a display frame

TEST(Pacing, TheFirstFrameIsDueAtOnceAndEachNextOneDisplayFrameLater) {
    struct Case {
        int refresh_hz;
        bool shown;
        int64_t shown_us, now_us;
        int64_t due_us;
        int wait_ms;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {0, false, 0, 5, 0, 0},                    // nothing shown yet
        {0, true, 1000, 1000, 16667, 17},          // just shown: a whole 60 Hz frame
        {0, true, 1000, 1001, 16666, 17},
        {0, true, 1000, 1000 + 15667, 1000, 1},
        {0, true, 1000, 1000 + 16666, 1, 1},       // a microsecond still waits a millisecond
        {0, true, 1000, 1000 + 16667, 0, 0},       // due
        {0, true, 1000, 1000 + 90000, 0, 0},
        {-5, true, 1000, 1000, 16667, 17},         // a rate not known is 60 Hz
        {75, true, 1000, 1000, 13333, 14},
        {75, true, 1000, 1000 + 13333, 0, 0},
        {144, true, 1000, 1000 + 3000, 3944, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        FramePacing pacing;
        FramePacingStart(pacing, c.refresh_hz);
        if (c.shown) FramePresented(pacing, c.shown_us);
        EXPECT_EQ(c.due_us, FrameDueInUs(pacing, c.now_us))
            << c.refresh_hz << " Hz, shown at " << c.shown_us << ", now " << c.now_us;
        EXPECT_EQ(c.wait_ms, FrameWaitMs(pacing, c.now_us))
            << c.refresh_hz << " Hz, shown at " << c.shown_us << ", now " << c.now_us;
    }
}

TEST(Pacing, TheClockGoesForward) {
    const int64_t first = FrameClockUs();
    EXPECT_LE(first, FrameClockUs());
}

// ---- buttons

TEST(Buttons, NumbersMapToTheDriversBits) {
    const struct {
        int number;
        uint16_t bit;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 2}, {4, 0}, {5, 0}, {8, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.bit, PointerButtonBit(c.number)) << c.number;
}

TEST(Buttons, OnlyARealChangeCounts) {
    struct Step {
        uint16_t bit;
        bool pressed;
        bool changed;
        uint16_t held;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Step steps[] = {
        {1, true, true, 1},    {1, true, false, 1},  // a second press of a held button
        {2, true, true, 3},    {4, false, false, 3},  // a release of one not held
        {1, false, true, 2},   {2, false, true, 0},  {2, false, false, 0},
    };
    // clang-format on
    PointerTrack track;
    PointerTrackStart(track);
    EXPECT_EQ(0, track.buttons);
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.changed, PointerButtonChanged(track, s.bit, s.pressed)) << "step " << i;
        EXPECT_EQ(s.held, track.buttons) << "step " << i;
        ++i;
    }
}

class FocusLoss : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }
};

// The held buttons are let go at the place last fed, so a press after the focus comes back counts.
TEST_F(FocusLoss, LetsGoOfTheHeldButtonsWhereThePointerWasFed) {
    PointerTrack track;
    PointerTrackStart(track);
    EXPECT_FALSE(ReleaseButtonsOnFocusLoss(track));  // nothing held: nothing fed

    ASSERT_TRUE(PointerButtonChanged(track, 1, true));
    FeedPointer(track, 66, 88, 33, 44);
    EXPECT_EQ(33, track.fed_x);
    EXPECT_EQ(44, track.fed_y);
    EXPECT_TRUE(ReleaseButtonsOnFocusLoss(track));
    EXPECT_EQ(0, track.buttons);
    EXPECT_FALSE(ReleaseButtonsOnFocusLoss(track));
    const CursorView view = MouseCursorView();
    EXPECT_EQ(33, view.x);
    EXPECT_EQ(44, view.y);

    // Held again at (33, 44): the driver counts a second press only if the first was let go.
    const ScriptStep held = {ScriptStep::kReading, 33, 44, 1};
    HeadlessSetPointerScript(&held, 1);
    MouseRegs regs = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MouseInterrupt(regs);
    EXPECT_EQ(2, regs.BX);
    EXPECT_EQ(33, regs.CX);
    EXPECT_EQ(44, regs.DX);
}

// ---- warps

TEST(Warp, IsAskedOfTheDisplayOnlyWhenThePointerStandsElsewhere) {
    FrameLayout layout;
    LayOutFrame(700, 500, layout);  // picture 666 x 500 at (17, 0): not a whole multiple
    struct Case {
        bool pointer_known;
        int pointer_wx, pointer_wy;  // where the display last put the pointer
        int x, y;                    // the driver's target
        bool warp;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {false, 0, 0, 201, 80, true},      // not known: warped
        {true, 17, 0, 201, 80, true},      // elsewhere
        {true, 17, 0, 0, 0, false},        // on the target's picture pixel already
        {true, 18, 1, 0, 0, false},        // another window pixel of the same screen pixel
        {true, 0, 0, 0, 0, false},         // on the border, which reads as the nearest pixel
        {true, 682, 499, 639, 349, false},
        {true, 682, 499, 638, 349, true},  // one column short
        {true, 682, 499, 639, 348, true},  // one row short
    };
    // clang-format on
    for (const Case& c : cases) {
        PointerTrack track;
        PointerTrackStart(track);
        int wx = -9, wy = -9;
        const bool warp =
            PlanWarp(track, layout, c.pointer_known, c.pointer_wx, c.pointer_wy, c.x, c.y, wx, wy);
        int want_wx, want_wy;
        ScreenToFrame(layout, c.x, c.y, want_wx, want_wy);
        const auto where = [&] {
            return ::testing::Message() << "pointer at (" << c.pointer_wx << ", " << c.pointer_wy
                                        << "), target (" << c.x << ", " << c.y << ")";
        };
        EXPECT_EQ(c.warp, warp) << where();
        EXPECT_EQ(want_wx, wx) << where();
        EXPECT_EQ(want_wy, wy) << where();
        EXPECT_EQ(c.x, track.fed_x) << where();
        EXPECT_EQ(c.y, track.fed_y) << where();
        // Only a warp asked of the display has an echo to wait for.
        EXPECT_EQ(c.warp ? wx : -1, track.warp_wx) << where();
        EXPECT_EQ(c.warp ? wy : -1, track.warp_wy) << where();
    }
}

TEST(CursorComposition, MaskBitPairs) {
    struct Case {
        uint8_t under;
        bool screen_bit, cursor_bit;
        uint8_t shown;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {kBrown, true, false, kBrown},      {kBrown, false, false, kBlack},
        {kBrown, false, true, kWhite},      {kBrown, true, true, kLightBlue},
        {kBlack, true, true, kWhite},       {kLightGreen, true, true, kMagenta},
        {kWhite, false, false, kBlack},     {kBlack, false, true, kWhite},
    };
    // clang-format on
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
    EXPECT_EQ(kBlack, at(100, 200));  // row 0 black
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
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {1280, 960, 0, 0, 1280, 960}, {1280, 1024, 0, 32, 1280, 960},
        {1600, 960, 160, 0, 1280, 960}, {801, 600, 0, 0, 800, 600},
        {1001, 750, 0, 0, 1000, 750}, {640, 480, 0, 0, 640, 480},
    };
    // clang-format on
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
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {133, 0, 0, 0},          {134, 2, 0, 0},       {136, 3, 1, 1},
        {133 + 1332, 999, 639, 349}, {0, 500, 0, 175},  {1599, 1500, 639, 349},
        {133 + 666, 333, 319, 116},  {-40, -7, 0, 0},
    };
    // clang-format on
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
                EXPECT_TRUE(bx == x && by == y)
                    << size[0] << "x" << size[1] << " " << x << "," << y;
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

}  // namespace

// ---- each frame made over the one before

class Painting : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        uint16_t seg, off;
        FarAddress(&block, seg, off);
        MouseRegs masks = {9, 2, 3, off, 0, 0, 0, 0, seg, 0};  // hotspot (2, 3)
        MouseInterrupt(masks);
        call(1);
    }
    void TearDown() override {
        CloseGraphics();
        HeadlessReset();
    }
    static void call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
        MouseRegs regs = {ax, 0, cx, dx, 0, 0, 0, 0, 0, 0};
        MouseInterrupt(regs);
    }
    // Makes the next frame over the picture and checks it against the screen with the cursor
    // composed over a copy, pixel for pixel, and the rectangle against ChangedRect's of the frames.
    void paint(const char* what, bool full = false) {
        std::vector<uint8_t> now(ScreenPixels(), ScreenPixels() + kScreenWidth * kScreenHeight);
        ComposeCursor(MouseCursorView(), now.data());
        int want_x0 = 0, want_y0 = 0, want_x1 = kScreenWidth, want_y1 = kScreenHeight;
        const bool want =
            full || ChangedRect(before.data(), now.data(), want_x0, want_y0, want_x1, want_y1);
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        ASSERT_EQ(want, TakeNextFrame(*picture, full, x0, y0, x1, y1)) << what;
        if (want) {
            EXPECT_EQ(want_x0, x0) << what;
            EXPECT_EQ(want_y0, y0) << what;
            EXPECT_EQ(want_x1, x1) << what;
            EXPECT_EQ(want_y1, y1) << what;
        }
        int wrong = 0;
        for (size_t i = 0; i < now.size(); ++i)
            if (picture->pixels[i] != now[i] && wrong++ < 3)
                ADD_FAILURE() << what << ": pixel (" << i % kScreenWidth << ", " << i / kScreenWidth
                              << ")";
        EXPECT_FALSE(FrameOutdated(picture->stamp)) << what;
        // The packed picture gives the same rectangle and, unpacked, the same pixels.
        int px0 = -1, py0 = -1, px1 = -1, py1 = -1;
        ASSERT_EQ(want, TakeNextFrame(*packed, full, px0, py0, px1, py1)) << what << ", packed";
        if (want) {
            EXPECT_EQ(want_x0, px0) << what << ", packed";
            EXPECT_EQ(want_y0, py0) << what << ", packed";
            EXPECT_EQ(want_x1, px1) << what << ", packed";
            EXPECT_EQ(want_y1, py1) << what << ", packed";
        }
        uint8_t row[kScreenWidth];
        for (int y = 0; y < kScreenHeight && wrong < 3; ++y) {
            UnpackFrameRow(*packed, y, row);
            for (int x = 0; x < kScreenWidth; ++x)
                if (row[x] != now[size_t(y) * kScreenWidth + x] && wrong++ < 3)
                    ADD_FAILURE() << what << ": packed pixel (" << x << ", " << y << ")";
        }
        EXPECT_FALSE(FrameOutdated(packed->stamp)) << what << ", packed";
        before = now;
    }

    MaskBlock block = lopsided_masks();
    std::unique_ptr<FramePicture> picture = std::make_unique<FramePicture>();
    std::unique_ptr<PackedFramePicture> packed = std::make_unique<PackedFramePicture>();
    std::vector<uint8_t> before = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0xFF);
};

TEST_F(Painting, WritesWhatChangedAndRestoresWhatTheCursorLeaves) {
    call(4, 102, 203);  // the block's top-left at (100, 200)
    paint("the first frame", true);
    paint("nothing new");
    paint("nothing new, but whole", true);

    SetFillStyle(kSolidFill, kBrown);
    Bar(95, 190, 130, 210);  // under the cursor's top rows and above them
    paint("a bar under the cursor");

    call(4, 402, 33);  // the block moves off the bar, to the right and up
    paint("the cursor moved off the bar");
    call(4, 402, 34);  // one row down: its top row and the row below its bottom change
    paint("the cursor one row down");

    PutPixel(639, 349, kYellow);  // a lone pixel at the far corner, one row of the screen
    SetColour(kLightRed);
    OutTextXY(8, 0, "Ab");
    paint("a pixel and text far apart");

    call(2);  // hidden: only the rows it covered change back
    paint("the cursor hidden");
    DrawConsoleCell(400, 30, 'M', kWhite, kBlue);  // where the cursor stood
    paint("a cell where the hidden cursor was");

    call(4, 641, 351);  // shown again at the corner, clipped, over the lone pixel
    call(1);
    paint("the cursor shown at the corner");
    ScreenScrollUp(14);
    paint("the picture scrolled up a console line");
    call(4, 0, 0);  // the block's top-left off the screen at (-2, -3)
    paint("the cursor at the top-left corner");
}
