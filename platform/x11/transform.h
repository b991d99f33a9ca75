// transform.h -- the arithmetic of the server's scaling transform, apart from XCB so that the
// tests can hold it against the pointer's mapping
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace glyph {

// The server works out each window pixel's screen pixel as (a * column + b) / d, a, b and d whole
// numbers of 1/65536ths from a transform. With d = 65536 (an affine transform, which the server
// scales fastest) the ratio 640 / width is kept to 1/65536 per column, so at most sizes a
// transform holds for a run of columns only and the picture is drawn in tiles; with
// d = kServerScale (a projective one, slower per pixel) it is kept to 1 / kServerScale, and one
// tile holds at nearly any size. Every sum stays below the 31 bits it is computed in
// (641 * kServerScale < 2^31).
constexpr long kAffineScale = 65536;
constexpr long kServerScale = 3000000;

// One axis of the server's transform with denominator `d`, for a run of window pixels that starts
// `start` pixels into a picture `span` pixels long showing `screen` pixels: the server samples
// screen pixel floor((scale * (i + 1/2) + offset) / d) for the run's pixel i. The exact values
// i * screen / span lie on a grid of 1 / (span / gcd) pixels; the sample is aimed half a grid step
// past them, so that the rounding of `scale` and of the server's sums never carries it across a
// pixel's edge.
void AxisTerms(int start, int span, int screen, long d, int32_t& scale, int32_t& offset);

// The same transform for a request whose first window pixel is `first` pixels into the picture
// rather than `start` (before or after it): i then counts from `first`, and every sum the server
// makes is the one it made before, so each pixel samples what it sampled.
void AxisTermsFrom(int start, int first, int span, int screen, long d, int32_t& scale,
                   int32_t& offset);

// The longest run of window pixels along one axis that one transform with denominator `d` maps
// exactly: the rounding of `scale` adds up pixel by pixel, and the start's rounding, the server's
// division and its nearest-pixel rule take up to three 1/65536ths more; all of it must stay under
// the half grid step. At least 1.
int ExactRun(int span, int screen, long d);

// A request's window coordinates are 16-bit signed: a tile cannot start past this pixel, though
// its width may carry it on to the window's last.
constexpr int kMostStart = 32767;
// At most this many tiles along an axis, so that a frame is a few hundred requests at any size.
constexpr int kMostRuns = 16;
// Beyond this many affine tiles for a full picture, the projective transform is used.
constexpr int kMostAffineTiles = 16;

// How the presenter tiles a picture `span` window pixels long that starts `place` pixels into the
// window, along one axis, and the other axis likewise: the denominator and each axis's run. A run
// is exact (ExactRun) where that takes at most kMostRuns tiles and every tile can start where it
// must. Otherwise the axis is one run, with the projective denominator, aimed from the picture's
// middle (WholeRunStart): each window pixel then samples the screen pixel of itself or of a
// neighbour, so a screen pixel's edge may lie one window pixel off (the pixmap's edge pixels
// repeat outward, for the first window pixel's sake). That happens only in pictures over 5,000
// window pixels long, where a screen pixel is 8 window pixels wide or more, and in those that
// reach past window pixel 32,767, which no screen shows whole.
struct TilePlan {
    long d;
    int run_w, run_h;
};
// Where a run of the whole axis is aimed from: its middle, which halves the drift of `scale`.
inline int WholeRunStart(int span) {
    return span / 2;
}
TilePlan PlanTiles(int place_x, int span_w, int place_y, int span_h);

}  // namespace glyph
