// transform_test.cpp -- the X server's scaling transform against the pointer's mapping: every
// window pixel of every tile samples the screen pixel the pointer reads there, clear of the
// pixel's edges by more than the server's own rounding
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/frame.h"
#include "platform/screen.h"
#include "platform/x11/transform.h"

using namespace glyph;

namespace {

// The sample of window pixel `start + i` of a tile at `start` with these terms, in units of
// 1 / (2 * d * 65536) screen pixels, and the server's rounding in the same units (3/65536).
int64_t sample_of(int32_t scale, int32_t offset, int i) {
    return (int64_t{scale} * (2 * i + 1) + 2 * int64_t{offset}) * 65536;
}
int64_t server_margin(long d) {
    return 6 * d;
}

// Checks one axis of a picture `span` window pixels long showing `screen` pixels, tiled in runs
// of `run` with denominator `d` (as ExactRun gives them, unless told). Returns the number of
// tiles.
int check_axis(int span, int screen, long d, int run = 0) {
    if (run == 0) run = ExactRun(span, screen, d);
    EXPECT_GE(run, 1) << span << " over " << screen;
    EXPECT_LE(run, span < 1 ? 1 : span) << span << " over " << screen;
    int tiles = 0, wrong = 0;
    for (int start = 0; start < span; start += run) {
        ++tiles;
        int32_t scale, offset;
        AxisTerms(start, span, screen, d, scale, offset);
        for (int i = 0; i < run && start + i < span; ++i) {
            // The sample, (scale * (i + 1/2) + offset) / d, in units of 1 / (2 * d * 65536): it
            // must lie more than 3/65536 inside the pixel the pointer maps this window pixel to.
            const int64_t want = int64_t{start + i} * screen / span;
            const int64_t sample = sample_of(scale, offset, i);
            const int64_t margin = server_margin(d);
            const int64_t low = want * 2 * d * 65536, high = (want + 1) * 2 * d * 65536;
            if ((sample - margin < low || sample + margin >= high) && wrong++ < 3)
                ADD_FAILURE() << span << " over " << screen << ", d " << d << ": window pixel "
                              << start + i << " (tile at " << start << ") samples off pixel "
                              << want;
        }
    }
    EXPECT_EQ(0, wrong) << span << " over " << screen << ", d " << d;
    return tiles;
}

TEST(ServerTransform, EveryTileSamplesThePointersPixel) {
    // Widths over the 640 columns and heights over the 350 rows: whole multiples, sizes that
    // share little with the screen's, a prime, one past a multiple, and very small and large ones.
    const int widths[] = {640, 1280, 1333, 1000, 641, 1919, 2560, 853, 331, 7, 1};
    const int heights[] = {350, 960, 750, 1000, 481, 1080, 1920, 349, 239, 3, 1};
    for (long d : {kAffineScale, kServerScale}) {
        for (int w : widths) check_axis(w, kScreenWidth, d);
        for (int h : heights) check_axis(h, kScreenHeight, d);
    }
}

TEST(ServerTransform, WholeMultiplesAndTheProjectiveScaleNeedOneTile) {
    struct Case {
        int span, screen;
        long d;
    };
    const Case cases[] = {
        {640, kScreenWidth, kAffineScale},   {1280, kScreenWidth, kAffineScale},
        {2560, kScreenWidth, kAffineScale},  {700, kScreenHeight, kAffineScale},
        {1333, kScreenWidth, kServerScale},  {1919, kScreenWidth, kServerScale},
        {1000, kScreenHeight, kServerScale}, {1080, kScreenHeight, kServerScale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(1, check_axis(c.span, c.screen, c.d)) << c.span << " over " << c.screen;
}

// With the affine scale a size that shares little with the screen's needs several tiles: the
// reason the presenter turns to the projective scale.
TEST(ServerTransform, AnAwkwardSizeTilesUnderTheAffineScale) {
    EXPECT_GT(check_axis(1333, kScreenWidth, kAffineScale), 1);
    EXPECT_EQ(1, ExactRun(0, kScreenWidth, kAffineScale));
}

// A run of a whole axis, aimed from its middle: each window pixel samples, beyond the server's
// rounding either way, the pointer's screen pixel of itself or of a neighbour. A sample before the
// first pixel takes the first (the picture's edge pixels repeat outward).
void check_whole_axis(int span, int screen, long d) {
    const int start = WholeRunStart(span);
    int32_t scale, offset;
    AxisTerms(start, span, screen, d, scale, offset);
    const int64_t unit = 2 * d * 65536;  // one screen pixel
    auto pixel = [&](int64_t at) { return at < 0 ? 0 : std::min<int64_t>(at / unit, screen - 1); };
    int wrong = 0;
    for (int px = 0; px < span; ++px) {
        const int64_t sample = sample_of(scale, offset, px - start);
        const int64_t low = pixel(sample - server_margin(d));
        const int64_t high = pixel(sample + server_margin(d));
        const int64_t before = px > 0 ? int64_t{px - 1} * screen / span : 0;
        const int64_t after = int64_t{px + 1} * screen / span;
        if ((low < before || high > after) && wrong++ < 3)
            ADD_FAILURE() << span << " over " << screen << ": window pixel " << px << " samples "
                          << low << ".." << high << ", not " << before << ".." << after;
    }
    EXPECT_EQ(0, wrong) << span << " over " << screen;
}

// Any window the server grants, up to the protocol's 65,535 x 65,535, is drawn in at most
// kMostRuns tiles along each axis (a frame of a few hundred requests, where a 43,692 x 32,769
// window once took 1.4 billion); a tile that starts within the picture starts at a coordinate a
// request can carry; and every window pixel samples the pointer's pixel, or in a whole-axis run
// of a large picture the pixel of a neighbour.
TEST(ServerTransform, AnyWindowIsDrawnInAFewTilesThatSampleThePointersPixelOrANeighbours) {
    struct Window {
        int w, h;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Window windows[] = {
        {  640,   350},
        { 1280,   960},
        { 1279,   980},
        { 1201,   701},
        { 1920,  1080},
        { 2000,  1500},
        { 4999,  3751},
        { 9999,  7499},
        {10922,  8191},
        {32768, 24576},
        {40000, 30000},
        {43692, 32769},
        {60000, 45000},
        {65534, 49150},
        {65535, 49151},
        {65535, 65535},
        {65535,  1000},
        { 1000, 65535},
        {65535,   350},
        {  640, 65535},
    };
    // clang-format on
    for (const Window& window : windows) {
        FrameLayout l;
        LayOutFrame(window.w, window.h, l);
        const TilePlan plan = PlanTiles(l.x, l.w, l.y, l.h);
        SCOPED_TRACE(testing::Message() << window.w << " x " << window.h);
        struct Axis {
            int place, span, screen, run;
        };
        for (const Axis& a : {Axis{l.x, l.w, kScreenWidth, plan.run_w},
                              Axis{l.y, l.h, kScreenHeight, plan.run_h}}) {
            EXPECT_LE((a.span + a.run - 1) / a.run, kMostRuns);
            if (a.run < a.span) {
                EXPECT_LE(a.place + a.span - 1, kMostStart) << "a tile would start past it";
                check_axis(a.span, a.screen, plan.d, a.run);
            } else if (ExactRun(a.span, a.screen, plan.d) >= a.span) {
                check_axis(a.span, a.screen, plan.d, a.span);
            } else {
                EXPECT_EQ(kServerScale, plan.d);
                check_whole_axis(a.span, a.screen, plan.d);
            }
        }
    }
}

// A request that starts elsewhere than its tile (a changed rectangle's edge, or the last pixel a
// request can start at) gets the sums its pixels had from the tile's start.
TEST(ServerTransform, ATransformFromAnotherFirstPixelSamplesWhatTheTileDid) {
    const int span = 43692, start = WholeRunStart(span);
    int32_t scale, offset;
    AxisTerms(start, span, kScreenWidth, kServerScale, scale, offset);
    for (int first : {0, 1, start - 1, kMostStart, span - 1}) {
        int32_t scale_from, offset_from;
        AxisTermsFrom(start, first, span, kScreenWidth, kServerScale, scale_from, offset_from);
        EXPECT_EQ(scale, scale_from);
        for (int px : {first, first + 1, span - 1})
            EXPECT_EQ(sample_of(scale, offset, px - start),
                      sample_of(scale_from, offset_from, px - first))
                << "first " << first << ", window pixel " << px;
    }
}

}  // namespace
