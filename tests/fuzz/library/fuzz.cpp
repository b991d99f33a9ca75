// fuzz.cpp -- fuzz entry for the editor's load prompt: any bytes as the library file give
// either exactly those 32 records or the wrong-format end, never anything in between
// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "tests/fuzz/fuzz_file.h"

using namespace glyph;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[64];
    FuzzWriteFile("library_fuzz", data, size, path);
    const int first_free = FuzzFirstFreeFd();
    HeadlessReset();
    const std::string typed = std::string(path) + "\n";
    HeadlessSetInput(typed.c_str());
    ClearAllIcons();
    bool loaded = false;
    int code = -1;
    try {
        LoadIconLibrary();
        loaded = true;
    } catch (const ProgramEnd& end) {
        code = end.code;
    }
    FuzzCloseLeftOpen(first_free);
    unlink(path);
    FuzzCheck(std::strcmp(LibraryFileName, path) == 0);
    if (size / kIconRecordBytes != kLibraryIcons) {
        // Wrong length: the bell, the message, a key, and the end; the icons stay blank.
        FuzzCheck(!loaded && code == 1);
        FuzzCheck(std::strstr(HeadlessTranscript(), "\aWrong file format. ... Press any key .. ") !=
                  nullptr);
        static const IconRecord kBlank = {};
        for (int n = 1; n <= kLibraryIcons; ++n)
            FuzzCheck(std::memcmp(IconRecords[n].bytes, kBlank.bytes, kIconRecordBytes) == 0);
        return 0;
    }
    // Any 1,920 bytes are icons: they load as they stand, and the copy the editor keeps of the
    // library is the same.
    FuzzCheck(loaded);
    for (int n = 1; n <= kLibraryIcons; ++n) {
        const uint8_t* record = data + (n - 1) * kIconRecordBytes;
        FuzzCheck(std::memcmp(IconRecords[n].bytes, record, kIconRecordBytes) == 0);
        FuzzCheck(std::memcmp(LibraryRecords[n].bytes, record, kIconRecordBytes) == 0);
    }
    return 0;
}
