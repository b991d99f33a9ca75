// console_numbers.h -- WriteInt for the tests: a signed number through the console, as WriteUInt
// writes an unsigned one (no program writes a signed number, so the console has no call for it)
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/console.h"

// Writes `value` in decimal with as many digits as needed, a "-" before a negative one.
inline void WriteInt(int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
    glyph::WriteText(digits);
}
