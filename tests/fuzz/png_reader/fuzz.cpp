// fuzz.cpp -- fuzz entry for glyphlib's reader of PNG icons (through libpng)
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "glyphlib/glyphlib.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// An image that reads (at whatever scale its size tells) is written as PNG at any scale and reads
// back as the same icon, told by its size and at the scale named; one that does not gives a
// reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ImageKindOf(data, int(size));
    IconRecord record, again;
    Reason why;
    if (!ReadPngIcon(data, int(size), record, why)) {
        check(why.text[0] != '\0');
        return 0;
    }
    OutputReset();
    const int scale = 1 + data[size / 2] % 16;
    check(WritePngIcon(record, scale, why));
    const auto* written = reinterpret_cast<const unsigned char*>(TheOutput.bytes);
    Reason ignored;
    check(ReadPngIcon(written, TheOutput.length, again, ignored));
    check(std::memcmp(record.bytes, again.bytes, kIconRecordBytes) == 0);
    check(ReadPngIcon(written, TheOutput.length, again, ignored, scale));
    check(std::memcmp(record.bytes, again.bytes, kIconRecordBytes) == 0);
    return 0;
}
