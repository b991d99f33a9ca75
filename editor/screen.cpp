// screen.cpp -- the editor's fixed picture: grid, thumbnails with their numbers (and IntToText, the
// numbers' decimal text), working dot, help lines
// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include "common/thumbnails.h"
#include "editor/editor.h"

// Draws the editor's fixed picture from coordinate tables that the drawing functions share, with
// index 0 left unused. DrawEditGrid fills the grid tables and, through PlaceThumbnails, the
// thumbnail tables, so it must run before a thumbnail, a number or the working dot is drawn.
// DrawAllThumbnails then unpacks the loaded IconRecords into IconBitmaps, which a save packs back.
uint16_t GridLeft[kIconColumns + 1];
uint16_t GridRight[kIconColumns + 1];
uint16_t GridTop[kIconRows + 1];
uint16_t GridBottom[kIconRows + 1];
uint16_t ThumbX[kLibraryIcons + 1];
uint16_t ThumbY[kLibraryIcons + 1];
uint16_t NumberY[kLibraryIcons + 1];

static const char kHelpDraw[] = "Draw icon: Left Button fills space     Right Button to clear";
static const char kHelpDot[] = "Red dot shows working icon.";
static const char kHelpSelect[] = "Select icon: Left button restores icon. Right button clears.";

void DrawEditGrid() {
    SetColour(kGreen);
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r) {
            // Neighbouring cells share a border line, as 13 is both the step and the width: column
            // 1 spans x 280 to 293, and column 2 starts at 293.
            GridLeft[c] = static_cast<uint16_t>(13 * c + 267);
            GridRight[c] = static_cast<uint16_t>(GridLeft[c] + 13);
            GridTop[r] = static_cast<uint16_t>(12 * r - 2);
            GridBottom[r] = static_cast<uint16_t>(GridTop[r] + 12);
            Rectangle(GridLeft[c], GridTop[r], GridRight[c], GridBottom[r]);
        }
    }
    PlaceThumbnails();
    DrawIconNumbers();
}

void PlaceThumbnails() {
    for (int k = 0; k <= kLibraryIcons - 1; ++k) {
        const int n = k + 1;
        ThumbX[n] = static_cast<uint16_t>(ThumbnailLeft(n));
        ThumbY[n] = static_cast<uint16_t>(ThumbnailTop(n));
        NumberY[n] = static_cast<uint16_t>(ThumbnailNumberTop(n));
    }
}

void DrawIconNumbers() {
    SetColour(kGreen);
    for (int n = 1; n <= kLibraryIcons; ++n) {
        OutTextXY(ThumbX[n], NumberY[n], IntToText(n).text);
    }
}

void DrawTitleAndHelp() {
    SetColour(kLightGreen);
    // The title line at the top (y 0 to 7) is blank.
    OutTextXY(1, 310, kHelpDraw);
    OutTextXY(1, 324, kHelpDot);
    OutTextXY(1, 338, kHelpSelect);
}

void DrawThumbnail(uint16_t n, const IconBitmap& bitmap) {
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r) {
            // Black is plotted for empty cells too, so redrawing a changed icon wipes its old
            // pixels.
            PutPixel(ThumbX[n] + c, ThumbY[n] + r, IconCell(bitmap, c, r) != 0 ? kYellow : kBlack);
        }
    }
}

void DrawAllThumbnails() {
    for (int n = 1; n <= kLibraryIcons; ++n) {
        // This overwrites the bitmap, so a call after editing would drop changes not yet packed
        // into IconRecords.
        UnpackIcon(IconRecords[n], IconBitmaps[n]);
        DrawThumbnail(static_cast<uint16_t>(n), IconBitmaps[n]);
    }
}

void DrawWorkingDot(uint8_t n, uint8_t colour) {
    for (int dy = 0; dy <= 2; ++dy) {
        // The dot is 3 by 3 pixels, from ThumbX - 4 to ThumbX - 2, so painting it again in another
        // colour covers it exactly.
        for (int dx = 4; dx >= 2; --dx) {
            PutPixel(ThumbX[n] - dx, NumberY[n] + dy, colour);
        }
    }
}

NumberText IntToText(int32_t value) {
    NumberText result = {};
    char reversed[12];
    int length = 0;
    // Work on the magnitude as unsigned, so the most negative value has digits too.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits come out lowest first and are copied back in reverse below: -305 gives 5, 0, 3, then
    // "-305". Testing after the step gives 0 its one digit.
    do {
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int at = 0;
    if (value < 0) {
        result.text[at++] = '-';
    }
    while (length > 0) {
        result.text[at++] = reversed[--length];
    }
    result.text[at] = '\0';
    return result;
}
