// fuzz.cpp -- fuzz entry for glyphlib's reader of the library's text form
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "glyphlib/glyphlib.h"

static void check(bool holds) {
    if (!holds) std::abort();
}

// A text that reads is written back and reads as the same library; one that does not gives a
// reason and leaves the library as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(kOutputMax) / 2) return 0;
    static IconLibrary library, again;
    std::memset(&library, 0x5A, sizeof library);
    Reason why;
    if (!ReadTextLibrary(reinterpret_cast<const char*>(data), int(size), library, why)) {
        check(why.text[0] != '\0');
        for (size_t i = 0; i < sizeof library; ++i)
            check(reinterpret_cast<uint8_t*>(&library)[i] == 0x5A);
        return 0;
    }
    OutputReset();
    WriteTextLibrary(library);
    check(!TheOutput.overflow);
    check(ReadTextLibrary(TheOutput.bytes, TheOutput.length, again, why));
    for (int n = 1; n <= kLibraryIcons; ++n)
        check(std::memcmp(library.records[n].bytes, again.records[n].bytes, kIconRecordBytes) == 0);
    return 0;
}
