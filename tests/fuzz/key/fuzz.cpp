// fuzz.cpp -- fuzz entry for the terminal's key parser: any bytes give keys or the end, a 0
// is always followed by a scan code, and bytes with no Escape or NUL come back as they are
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/keys.h"

using namespace glyph;

static void check(bool holds) {
    if (!holds) std::abort();
}

// The keys with no character code that a terminal can send: Ctrl-@, F1 .. F12, the cursor keys,
// home, end, the page keys, insert and delete.
static bool is_scan_code(int code) {
    static const int kScanCodes[] = {3,  59, 60, 61, 62, 63, 64, 65, 66, 67,  68, 71,
                                     72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
    for (int scan : kScanCodes)
        if (code == scan) return true;
    return false;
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
