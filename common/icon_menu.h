// icon_menu.h -- the icon bar library's menu loader, which the demonstration uses: up to five icons
// of a library file drawn as a column at the top left, and its numbered error report (installed
// with libglyph, as the rest of the icon bar library is)
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

constexpr int kMenuListLength = 5;

enum IconMenuErrorCode : uint8_t {
    kMenuNoMouse = 1,
    kMenuNoIcons = 2,
    kMenuFileNotFound = 5,
    kMenuWrongFormat = 6,
    kMenuBadIconNumber = 7,
};

// FileName is used whole. icon_list: five icon numbers (index 0..4 = positions 1..5); 0 ends the
// list. Returns only when the menu is drawn; every failure ends the program through IconMenuError.
void LoadIconMenu(const char* FileName, const uint8_t IconList[kMenuListLength], uint8_t OnColour,
                  uint8_t OffColour);

// Leaves graphics, writes "Program halted. Error: " and the message, waits for a key and ends the
// program with exit code `code`.
[[noreturn]] void IconMenuError(uint8_t code);

}  // namespace glyph
#pragma GCC visibility pop
