// transform.cpp -- the arithmetic of the server's scaling transform
// SPDX-License-Identifier: MIT
#include "platform/x11/transform.h"

#include <algorithm>
#include <numeric>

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

}  // namespace glyph
