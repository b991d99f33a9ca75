// number.h -- the numbers people type and write in the console's syntax: decimal, or $ and
// hexadecimal, read by the console's ReadNumber and by the text files' ReadTextNumber alike
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// One number in the console's syntax, taken a character at a time, so that a number of any length
// is judged whole (leading zeros are no limit): optional "+" or "-", then decimal digits, or "$"
// and hexadecimal digits, fitting a signed 32-bit value (hexadecimal: any 32-bit pattern).
struct NumberReader {
    int taken;  // characters so far
    bool negative;
    bool hex;
    bool digits;  // at least one digit
    bool bad;     // no longer a number
    uint64_t magnitude;
};
void NumberStart(NumberReader& reader);
void NumberTake(NumberReader& reader, char c);
// The value of the characters taken; false when they are no number.
bool NumberEnd(const NumberReader& reader, int32_t& value);
// The same for `token` (length `length`, no blanks).
bool ParseNumber(const char* token, int length, int32_t& value);

}  // namespace glyph
#pragma GCC visibility pop
