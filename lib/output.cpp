// output.cpp -- the bytes every writer of glyphlib appends to, written out whole by the caller
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lib/glyphlib.h"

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
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (length >= int(sizeof text)) TheOutput.overflow = true;  // no text of ours is this long
    OutputBytes(text, length < int(sizeof text) ? length : int(sizeof text) - 1);
}
