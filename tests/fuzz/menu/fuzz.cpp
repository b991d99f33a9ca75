// fuzz.cpp -- fuzz entry for the demonstration's menu loader: the first five bytes are the
// icon list, the rest the library file; the menu holds exactly the listed records, or the loader
// ends with the error that the file and the list call for
// SPDX-License-Identifier: MIT
#include <cstring>

#include "common/icon_bar.h"
#include "common/icon_menu.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "tests/fuzz/fuzz_file.h"

using namespace glyph;

// What the loader must do with this list and a file of `size` bytes: 0 for a menu of `count`
// icons, else the error code.
static int expected_outcome(const uint8_t* list, size_t size, int& count) {
    count = 0;
    if (size / kIconRecordBytes != kLibraryIcons) return kMenuWrongFormat;
    for (int i = 0; i < kMenuListLength && list[i] != 0; ++i) {
        if (list[i] > kLibraryIcons) return kMenuBadIconNumber;
        ++count;
    }
    return count == 0 ? kMenuNoIcons : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kMenuListLength) return 0;
    const uint8_t* list = data;
    const uint8_t* file = data + kMenuListLength;
    const size_t file_size = size - kMenuListLength;
    char path[64];
    FuzzWriteFile("menu_fuzz", file, file_size, path);
    const int first_free = FuzzFirstFreeFd();
    HeadlessReset();
    RegisterDriver("EGAVGA");
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    int code = 0;
    try {
        LoadIconMenu(path, list, kBlue, kLightGreen);
    } catch (const ProgramEnd& end) {
        code = end.code;
    }
    FuzzCloseLeftOpen(first_free);
    unlink(path);
    int count = 0;
    FuzzCheck(code == expected_outcome(list, file_size, count));
    if (code != 0) {
        FuzzCheck(!GraphicsActive());
        return 0;
    }
    FuzzCheck(IconBar.Count == count && IconBar.X == 10 && IconBar.Y == 10 &&
              IconBar.Horizontal == 0);
    for (int i = 1; i <= count; ++i) {
        FuzzCheck(std::memcmp(BarIcons[i].bytes, file + (list[i - 1] - 1) * kIconRecordBytes,
                              kIconRecordBytes) == 0);
    }
    return 0;
}
