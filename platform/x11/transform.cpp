// transform.cpp -- the arithmetic of the server's scaling transform
// SPDX-License-Identifier: MIT
#include "platform/x11/transform.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace glyph {

void AxisTerms(int start, int span, int screen, long d, int32_t& scale, int32_t& offset) {
    const long reduced = span / std::gcd(span, screen);
    const long a = std::lround(static_cast<double>(screen) * d / span);
    const double first = static_cast<double>(start) * screen / span + 0.5 / reduced;
    scale = static_cast<int32_t>(a);
    offset = static_cast<int32_t>(std::lround(first * d - a * 0.5));
}

int ExactRun(int span, int screen, long d) {
    if (span <= 0) return 1;
    const double reduced = span / std::gcd(span, screen);
    const double budget = 0.5 / reduced - 3.0 / 65536 - 1.0 / d;
    const double exact = static_cast<double>(screen) * d / span;
    const double drift = std::fabs(std::lround(exact) - exact) / d;  // per pixel
    if (budget <= 0) return 1;
    if (drift * span <= budget) return span;
    return std::max(1, static_cast<int>(budget / drift));
}

}  // namespace glyph
