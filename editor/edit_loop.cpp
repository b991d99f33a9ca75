// edit_loop.cpp -- the editing loop: grid clicks and drags, thumbnail picks, the SAVE/EXIT bar
// SPDX-License-Identifier: MIT
#include "common/icon_bar.h"
#include "common/mouse.h"
#include "editor/editor.h"
#include "platform/screen.h"

uint16_t WorkingIcon = 1;
bool QuitRequested = false;
bool SaveOnExit = false;

constexpr uint16_t kHomeX = 281;  // top-left pixel of the interior of cell (1, 1)
constexpr uint16_t kHomeY = 11;
constexpr uint16_t kLeftButton = 1;
constexpr uint16_t kRightButton = 2;
constexpr uint8_t kSaveButton = 1;
constexpr uint8_t kExitButton = 2;

// Strictly inside the grid's outer frame.
static bool in_grid_area(uint16_t x, uint16_t y) {
    return GridLeft[1] < x && x < GridRight[kIconColumns] && GridTop[1] < y &&
           y < GridBottom[kIconRows];
}

static void fill_cell_interior(int c, int r) {
    Bar(GridLeft[c] + 1, GridTop[r] + 1, GridRight[c] - 1, GridBottom[r] - 1);
}

// A button still held after a thumbnail action would otherwise reach the next pass at the home
// point and change cell (1, 1) of the icon just chosen. The driver sleeps while nothing changes,
// so this wait costs nothing.
static void wait_for_buttons_up() {
    uint16_t x = 0;
    uint16_t y = 0;
    while (MouseStatus(x, y) != 0) {
    }
}

void EditLoop() {
    WorkingIcon = 1;
    DrawIconBar(2, 300, 275, 1, kWhite, kBlue);
    MouseMoveTo(kHomeX, kHomeY);
    while (!QuitRequested) {
        DrawWorkingDot(static_cast<uint8_t>(WorkingIcon), kLightRed);
        uint8_t choice = 0;
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t buttons = 0;
        WaitIconBarSelection(choice, x, y, buttons);
        if (choice == kSaveButton) {
            QuitRequested = true;
            SaveOnExit = true;
        } else if (choice == kExitButton) {
            QuitRequested = true;
            SaveOnExit = false;
        } else if (in_grid_area(x, y)) {
            if (buttons == kLeftButton || buttons == kRightButton) {
                EditCell(x, y, buttons == kLeftButton, IconBitmaps[WorkingIcon]);
                DrawThumbnail(WorkingIcon, IconBitmaps[WorkingIcon]);
            }
        } else {
            const uint8_t n = ThumbnailAt(x, y);
            // Both buttons or the middle button pick nothing, as in the grid: switching the working
            // icon without repainting the grid would send edits to an icon the grid does not show.
            if (n != 0 && (buttons == kLeftButton || buttons == kRightButton)) {
                DrawWorkingDot(static_cast<uint8_t>(WorkingIcon), kBlack);
                WorkingIcon = n;
                if (buttons == kRightButton) {
                    ClearIcon(IconBitmaps[n]);
                } else {
                    RestoreIcon(IconBitmaps[n]);
                }
                DrawThumbnail(n, IconBitmaps[n]);
                wait_for_buttons_up();
            }
        }
    }
}

void EditCell(uint16_t x, uint16_t y, bool fill, IconBitmap& bitmap) {
    int column = 0;
    for (int c = 1; c <= kIconColumns && column == 0; ++c) {
        if (GridLeft[c] < x && x < GridRight[c]) {
            column = c;
        }
    }
    if (column == 0) {
        return;
    }
    int row = 0;
    for (int r = 1; r <= kIconRows && row == 0; ++r) {
        if (GridTop[r] < y && y < GridBottom[r]) {
            row = r;
        }
    }
    if (row == 0) {
        return;
    }
    SetFillStyle(kSolidFill, fill ? kCyan : kBlack);
    IconCell(bitmap, column, row) = fill ? 1 : 0;
    MouseHide();
    fill_cell_interior(column, row);
    MouseShow();
    // Motion made while the cell was repainted is dropped: the pointer stays on the point read.
    MouseMoveTo(x, y);
}

void RestoreIcon(const IconBitmap& bitmap) {
    MouseHide();
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r) {
            SetFillStyle(kSolidFill, IconCell(bitmap, c, r) != 0 ? kCyan : kBlack);
            fill_cell_interior(c, r);
        }
    }
    MouseMoveTo(kHomeX, kHomeY);
    MouseShow();
}

void ClearIcon(IconBitmap& bitmap) {
    MouseHide();
    SetFillStyle(kSolidFill, kBlack);
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r) {
            IconCell(bitmap, c, r) = 0;
            fill_cell_interior(c, r);
        }
    }
    MouseMoveTo(kHomeX, kHomeY);
    MouseShow();
}

uint8_t ThumbnailAt(uint16_t x, uint16_t y) {
    for (int n = 1; n <= kLibraryIcons; ++n) {
        if (ThumbX[n] < x && x < static_cast<uint16_t>(ThumbX[n] + 24) && ThumbY[n] < y &&
            y < static_cast<uint16_t>(NumberY[n] + 8)) {
            return static_cast<uint8_t>(n);
        }
    }
    return 0;
}
