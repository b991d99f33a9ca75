// number.cpp -- the number parser of the console and the text files: a character at a time, so a
// number of any length is judged whole
// SPDX-License-Identifier: MIT
#include "platform/number.h"

namespace glyph {

void NumberStart(NumberReader& reader) {
    reader = NumberReader{0, false, false, false, false, 0};
}

void NumberTake(NumberReader& reader, char c) {
    const int at = reader.taken++;
    if (reader.bad) return;
    const bool sign_before = at == 1 && !reader.hex && !reader.digits;
    if (at == 0 && (c == '+' || c == '-')) {
        reader.negative = c == '-';
        return;
    }
    if (c == '$' && !reader.hex && !reader.digits && (at == 0 || sign_before)) {
        reader.hex = true;
        return;
    }
    int digit;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (reader.hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (reader.hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    else {
        reader.bad = true;
        return;
    }
    // Decimal values must fit the signed range; hexadecimal ones are a 32-bit pattern.
    const uint64_t limit =
        reader.hex ? 0xFFFFFFFFull : (reader.negative ? 2147483648ull : 2147483647ull);
    reader.magnitude = reader.magnitude * (reader.hex ? 16 : 10) + uint64_t(digit);
    reader.digits = true;
    if (reader.magnitude > limit) reader.bad = true;
}

bool NumberEnd(const NumberReader& reader, int32_t& value) {
    if (reader.bad || !reader.digits) return false;
    uint32_t bits = static_cast<uint32_t>(reader.magnitude);
    if (reader.negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

bool ParseNumber(const char* token, int length, int32_t& value) {
    NumberReader reader;
    NumberStart(reader);
    for (int i = 0; i < length; ++i) NumberTake(reader, token[i]);
    return NumberEnd(reader, value);
}

}  // namespace glyph
