// fuzz.cpp -- fuzz entry for glyphlib's reader of XBM bitmaps
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "glyphlib/glyphlib.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// A bitmap that reads is written as XBM and reads back as the same icon; one that does not gives
// a reason; one read at scale 1 alone is the same as read at any scale.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    ImageKindOf(data, int(size));
    IconRecord record, again;
    Reason why;
    if (ReadXbmIcon(text, int(size), record, why)) {
        OutputReset();
        WriteXbmIcon(record, "fuzz");
        check(ReadXbmIcon(TheOutput.bytes, TheOutput.length, again, why));
        check(std::memcmp(record.bytes, again.bytes, kIconRecordBytes) == 0);
    } else {
        check(why.text[0] != '\0');
    }
    // Asked for scale 1 alone, it reads a bitmap of 24 x 20 as before, and refuses any other with
    // a reason.
    IconRecord at_one;
    if (ReadXbmIcon(text, int(size), at_one, why, 1))
        check(std::memcmp(record.bytes, at_one.bytes, kIconRecordBytes) == 0);
    else
        check(why.text[0] != '\0');
    return 0;
}
