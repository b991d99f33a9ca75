// sheet.cpp -- the pictures the image forms encode, at scale 1 with one byte a pixel (1 ink, 0
// paper): one icon, or the contact sheet of all 32 laid out as the editor lays out its thumbnails
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "common/thumbnails.h"
#include "glyphlib/glyphlib.h"
#include "platform/screen.h"

// The contact sheet is the editor's thumbnail area: its thumbnails and numbers stand where the
// editor draws them (common/thumbnails.h), four columns of eight numbered down each column, with
// a margin of 10 pixels all round. Sheet row 0 is the editor's screen row 10.
constexpr int kSheetTop = 10;
static_assert(kSheetHeight == ThumbnailNumberTop(8) + 8 + 10 - kSheetTop,
              "the sheet ends 10 below the last number");
static_assert(kSheetWidth == ThumbnailLeft(32) + 24 + 1 + 10,
              "the sheet ends 10 right of the last thumbnail");

constexpr uint8_t kPaper = 0;
constexpr uint8_t kInk = 1;

// One byte per pixel, row by row, of the picture at scale 1 (the sheet is the largest); the
// encoders magnify it a row at a time, so no picture is ever held at its magnified size.
static uint8_t pixels[kSheetWidth * kSheetHeight];

// Sets pixel (x, y) of the picture, `width` pixels wide.
static void put(int x, int y, int width, uint8_t index) {
    pixels[y * width + x] = index;
}

static void draw_icon(const IconRecord& record, int left, int top, int width) {
    IconBitmap bitmap;
    UnpackIcon(record, bitmap);
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column)
            if (IconCell(bitmap, column, row)) put(left + column - 1, top + row - 1, width, kInk);
}

// The number in the 8 x 8 font with its top-left corner at (x, y), only its set pixels drawn.
static void draw_number(int n, int x, int y, int width) {
    char text[4];
    const int length = std::snprintf(text, sizeof text, "%d", n);
    for (int i = 0; i < length; ++i) {
        const uint8_t* glyph = kFont8x8[static_cast<unsigned char>(text[i])];
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx)
                if (glyph[gy] & (0x80 >> gx)) put(x + 8 * i + gx, y + gy, width, kInk);
    }
}

const uint8_t* IconPixels(const IconRecord& record) {
    std::memset(pixels, kPaper, size_t(kIconCells));
    draw_icon(record, 0, 0, kIconColumns);
    return pixels;
}

const uint8_t* SheetPixels(const IconLibrary& library) {
    std::memset(pixels, kPaper, sizeof pixels);
    for (int n = 1; n <= kLibraryIcons; ++n) {
        // The thumbnail's pixels start one right of and one below its origin.
        draw_icon(library.records[n], ThumbnailLeft(n) + 1, ThumbnailTop(n) + 1 - kSheetTop,
                  kSheetWidth);
        draw_number(n, ThumbnailLeft(n), ThumbnailNumberTop(n) - kSheetTop, kSheetWidth);
    }
    return pixels;
}
