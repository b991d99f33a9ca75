// output.cpp -- the bytes every writer of glyphlib appends to, written out whole by the caller
// SPDX-License-Identifier: MIT
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

Output TheOutput;

void OutputReset() {
    TheOutput.length = 0;
    TheOutput.overflow = false;
}

void OutputBytes(const void* bytes, int length) {
    const int room = kOutputMax - TheOutput.length;
    if (length > room) {
        TheOutput.overflow = true;
        length = room;
    }
    std::memcpy(TheOutput.bytes + TheOutput.length, bytes, size_t(length));
    TheOutput.length += length;
}

void OutputText(const char* format, ...) {
    // Formatted straight into the output, so a text of any length (a file name of 4,000 bytes)
    // is kept whole or, past the end of the output, marks it incomplete.
    const int room = kOutputMax - TheOutput.length;
    va_list arguments;
    va_start(arguments, format);
    const int length =
        std::vsnprintf(TheOutput.bytes + TheOutput.length, size_t(room), format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (length >= room) {
        TheOutput.overflow = true;
        TheOutput.length += room > 0 ? room - 1 : 0;
        return;
    }
    TheOutput.length += length;
}
