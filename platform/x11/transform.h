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

// The longest run of window pixels along one axis that one transform with denominator `d` maps
// exactly: the rounding of `scale` adds up pixel by pixel, and the start's rounding, the server's
// division and its nearest-pixel rule take up to three 1/65536ths more; all of it must stay under
// the half grid step. At least 1.
int ExactRun(int span, int screen, long d);

}  // namespace glyph
