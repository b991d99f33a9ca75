// key_fuzz.cpp -- fuzz entry for the terminal's key parser: any bytes give keys or the end, a 0
// is always followed by a scan code, and bytes with no Escape or NUL come back as they are
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/keys.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

static bool is_scan_code(int code) {
    switch (code) {
        case 3: case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67:
        case 68: case 71: case 72: case 73: case 75: case 77: case 79: case 80: case 81: case 82:
        case 83: case 133: case 134:
            return true;
        default:
            return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyBuffer buffer(data, size);
    KeyParser parser;
    size_t keys = 0;
    bool plain = std::memchr(data, 27, size) == nullptr && std::memchr(data, 0, size) == nullptr;
    for (;;) {
        const int key = ParseKey(parser, buffer);
        check(key >= -1 && key <= 255);
        if (key < 0) break;
        if (plain) check(key == data[keys]);
        ++keys;
        check(keys <= 2 * size);  // every key took a byte, a scan code at most one more
        if (key == 0) {
            check(is_scan_code(ParseKey(parser, buffer)));
            ++keys;
        }
    }
    check(buffer.at == size);
    check(ParseKey(parser, buffer) == -1);  // the end stays the end
    if (plain) check(keys == size);
    return 0;
}
