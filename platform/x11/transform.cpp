// transform.cpp -- the arithmetic of the server's scaling transform
// SPDX-License-Identifier: MIT
#include "platform/x11/transform.h"

#include <algorithm>
#include <numeric>

#include "platform/screen.h"

namespace glyph {

// v rounded to the nearest whole number, halves away from zero, as lround does, without the maths
// library that lround would make the programs load; exact for |v| < 2^52, since v - whole is.
static long rounded(double v) {
    long whole = static_cast<long>(v);
    const double rest = v - static_cast<double>(whole);
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    return whole;
}

void AxisTerms(int start, int span, int screen, long d, int32_t& scale, int32_t& offset) {
    const long reduced = span / std::gcd(span, screen);
    const long a = rounded(static_cast<double>(screen) * d / span);
    const double first = static_cast<double>(start) * screen / span + 0.5 / reduced;
    scale = static_cast<int32_t>(a);
    offset = static_cast<int32_t>(rounded(first * d - a * 0.5));
}

void AxisTermsFrom(int start, int first, int span, int screen, long d, int32_t& scale,
                   int32_t& offset) {
    AxisTerms(start, span, screen, d, scale, offset);
    offset = static_cast<int32_t>(offset + int64_t{scale} * (first - start));
}

int ExactRun(int span, int screen, long d) {
    if (span <= 0) return 1;
    const double reduced = span / std::gcd(span, screen);
    const double budget = 0.5 / reduced - 3.0 / 65536 - 1.0 / d;
    const double exact = static_cast<double>(screen) * d / span;
    const double off = static_cast<double>(rounded(exact)) - exact;
    const double drift = (off < 0 ? -off : off) / d;  // per pixel
    if (budget <= 0) return 1;
    if (drift * span <= budget) return span;
    return std::max(1, static_cast<int>(budget / drift));
}

// The run along one axis with denominator `d`: exact, or the whole span where exact runs would
// be too many or could not all start within the requests' coordinates.
static int plan_run(int place, int span, int screen, long d) {
    const int run = ExactRun(span, screen, d);
    if (run >= span) return span;
    const long runs = (span + run - 1) / run;
    if (runs > kMostRuns || place + span - 1 > kMostStart) return span;
    return run;
}

TilePlan PlanTiles(int place_x, int span_w, int place_y, int span_h) {
    const int affine_w = ExactRun(span_w, kScreenWidth, kAffineScale);
    const int affine_h = ExactRun(span_h, kScreenHeight, kAffineScale);
    const long affine_tiles = static_cast<long>((span_w + affine_w - 1) / affine_w) *
                              ((span_h + affine_h - 1) / affine_h);
    const bool fits = (affine_w >= span_w || place_x + span_w - 1 <= kMostStart) &&
                      (affine_h >= span_h || place_y + span_h - 1 <= kMostStart);
    if (affine_tiles <= kMostAffineTiles && fits) return {kAffineScale, affine_w, affine_h};
    return {kServerScale, plan_run(place_x, span_w, kScreenWidth, kServerScale),
            plan_run(place_y, span_h, kScreenHeight, kServerScale)};
}

}  // namespace glyph
