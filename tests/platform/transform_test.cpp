// transform_test.cpp -- the X server's scaling transform against the pointer's mapping: every
// window pixel of every tile samples the screen pixel the pointer reads there, clear of the
// pixel's edges by more than the server's own rounding
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/screen.h"
#include "platform/x11/transform.h"

using namespace glyph;

namespace {

// Checks one axis of a picture `span` window pixels long showing `screen` pixels, tiled as the
// presenter tiles it with denominator `d`. Returns the number of tiles.
int check_axis(int span, int screen, long d) {
    const int run = ExactRun(span, screen, d);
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
            const int64_t sample = (int64_t{scale} * (2 * i + 1) + 2 * int64_t{offset}) * 65536;
            const int64_t margin = 6 * d;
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

}  // namespace
