// fuzz.cpp -- fuzz entry for glyphlib's reader of PBM bitmaps
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "glyphlib/glyphlib.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// A bitmap that reads is written as raw and as plain PBM, and each reads back as the same icon;
// one that does not gives a reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ImageKindOf(data, int(size));
    IconRecord record, again;
    Reason why;
    if (!ReadPbmIcon(data, int(size), record, why)) {
        check(why.text[0] != '\0');
        return 0;
    }
    for (bool plain : {false, true}) {
        OutputReset();
        WritePbmIcon(record, 1, plain);
        check(ReadPbmIcon(reinterpret_cast<const unsigned char*>(TheOutput.bytes), TheOutput.length,
                          again, why, 1));
        check(std::memcmp(record.bytes, again.bytes, kIconRecordBytes) == 0);
    }
    return 0;
}
