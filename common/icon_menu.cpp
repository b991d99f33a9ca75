// icon_menu.cpp -- the icon bar library's menu loader: up to five icons of a library file, checked,
// read and drawn as a column at the top left, and the numbered error report that ends the program.
// glyphtry is its one user in this tree; it stays beside the icon bar because it is part of that
// library, which libglyph carries whole and whose header (icon_menu.h) it installs for other
// programs that want the same menu
// SPDX-License-Identifier: MIT
#include "common/icon_menu.h"

#include <cstdio>
#include <cstring>

#include "common/icon_bar.h"
#include "common/icon_file.h"
#include "common/mouse.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/screen.h"

namespace glyph {

constexpr uint16_t kMenuOriginX = 10;
constexpr uint16_t kMenuOriginY = 10;
constexpr int kMenuErrorCodes = 7;

// Message of each error code; codes 3 and 4 have none and are never raised.
// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
static const char* const kMenuMessages[kMenuErrorCodes + 1] = {
    "",
    "Mouse not available.",
    "Number of icons wrong.",
    "",
    "",
    "Icon data file not found.",
    "Wrong file format.",
    "Icon array data erroneous",
};
// clang-format on

// The loader's own copies of its arguments, and the library file while it is read. The file
// record holds name buffers of several kilobytes, so it lives here rather than on the stack. The
// name is kept whole: a name cut short would open another file.
static struct {
    char file_name[kFileNameBytes];
    uint8_t list[kMenuListLength + 1];  // positions 1..5
    IconFile file;
} menu_load = {};

// The report that ends the program: the message, then for a file that could not be read its name
// and `reason`.
[[noreturn]] static void halt(uint8_t code, const char* message, const char* reason) {
    if (GraphicsActive()) CloseGraphics();
    WriteText("Program halted. Error: ");
    WriteText(message);
    if (reason) {
        static QuotedName quoted;
        WriteText(QuoteName(menu_load.file_name, quoted));
        WriteText(": ");
        WriteText(reason);
    }
    WriteLineBreak();
    WriteText("Press any key ... ");
    ReadKey();
    EndProgram(code);
}

// A failure of the open file (its size, a seek, a read, the close) is no icon menu error: it ends
// the program with the run-time report.
static void check(const IconFileResult& result) {
    CheckIo(result.error, result.step, menu_load.file_name);
}

static void close_library() {
    check(CloseIconFile(menu_load.file));
}

void LoadIconMenu(const char* FileName, const uint8_t IconList[kMenuListLength], uint8_t OnColour,
                  uint8_t OffColour) {
    const bool name_fits = std::snprintf(menu_load.file_name, sizeof menu_load.file_name, "%s",
                                         FileName) < int(sizeof menu_load.file_name);
    for (int k = 1; k <= kMenuListLength; ++k) menu_load.list[k] = IconList[k - 1];

    if (MouseReset() == 0) IconMenuError(kMenuNoMouse);

    // The menu only reads the library, so a file that may not be written still loads. Only a name
    // that is not there is "not found"; a file that is there and cannot be read says why.
    if (!name_fits)
        halt(kMenuFileNotFound, "Icon data file cannot be read: its name is too long", nullptr);
    const IconFileResult opened = OpenIconFile(menu_load.file, menu_load.file_name);
    if (opened.status == kIconFileMissing) IconMenuError(kMenuFileNotFound);
    if (opened.status == kIconFileRefused)
        halt(kMenuFileNotFound, "Icon data file cannot be read: ", opened.reason);
    check(opened);
    // Not 32 records (a device or pipe holds none); the library is closed already.
    if (opened.status != kIconFileOk) IconMenuError(kMenuWrongFormat);

    // Position i is both the list entry being examined and the next free slot of BarIcons, so a
    // number is checked only when it is reached and the records before a bad one are already read.
    int i = 1;
    do {
        const uint8_t number = menu_load.list[i];
        if (number > kLibraryIcons) {
            close_library();
            IconMenuError(kMenuBadIconNumber);
        }
        if (number != 0) {
            check(ReadIconRecord(menu_load.file, number, BarIcons[i]));
            ++i;
        }
    } while (i <= kMenuListLength && menu_load.list[i] != 0);

    const uint8_t count = static_cast<uint8_t>(i - 1);
    close_library();
    if (count == 0) IconMenuError(kMenuNoIcons);

    uint16_t xs[kBarSlots + 1];
    uint16_t ys[kBarSlots + 1];
    LayOutBar(count, kMenuOriginX, kMenuOriginY, 0, xs, ys);
    DrawBarButtons(count, xs, ys, OnColour, OffColour);

    IconBar.Count = count;
    IconBar.X = kMenuOriginX;
    IconBar.Y = kMenuOriginY;
    IconBar.Horizontal = 0;
    IconBar.HideAfterPick = 1;
}

void IconMenuError(uint8_t code) {
    // A code without a message prints nothing after the lead-in.
    halt(code, code <= kMenuErrorCodes ? kMenuMessages[code] : "", nullptr);
}

}  // namespace glyph
