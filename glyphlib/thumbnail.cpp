// thumbnail.cpp -- glyphlib thumbnail: a library's 32 icons as one small PNG picture that fits a
// square of SIZE pixels, for file managers, which run it as the desktop's thumbnailer
// SPDX-License-Identifier: MIT
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "glyphlib/command.h"
#include "glyphlib/png_write.h"
#include "platform/files.h"

// The sheet at scale 1: four columns of eight tiles, numbered down each column as the editor
// shows them, each tile an icon's 24 x 20 pixels, two pixels of paper between the tiles and
// around them. Set pixels are black and clear ones white, on light grey paper, so that blank
// icons still show as tiles.
constexpr int kColumns = 4;
constexpr int kRows = 8;
constexpr int kGap = 2;
constexpr int kWidth = kGap + kColumns * (kIconColumns + kGap);  // 106
constexpr int kHeight = kGap + kRows * (kIconRows + kGap);       // 178
static_assert(kColumns * kRows == kLibraryIcons, "one tile for each icon");

constexpr png_byte kInk = 0x00;
constexpr png_byte kClear = 0xFF;
constexpr png_byte kPaper = 0xAA;  // the palette's light grey

constexpr int kScaleMax = 16;  // the largest magnification, as for export
constexpr int kSizeMax = 65535;

static struct {
    png_byte sheet[kHeight][kWidth];  // grey levels at scale 1
    png_byte row[kWidth * kScaleMax];
    double sums[kWidth];  // one reduced row, being added up
    char path[kFileNameBytes];
} thumbnail;

static void draw_sheet(const IconLibrary& library) {
    std::memset(thumbnail.sheet, kPaper, sizeof thumbnail.sheet);
    for (int n = 1; n <= kLibraryIcons; ++n) {
        const int left = kGap + ((n - 1) / kRows) * (kIconColumns + kGap);
        const int top = kGap + ((n - 1) % kRows) * (kIconRows + kGap);
        IconBitmap bitmap;
        UnpackIcon(library.records[n], bitmap);
        for (int row = 1; row <= kIconRows; ++row)
            for (int column = 1; column <= kIconColumns; ++column)
                thumbnail.sheet[top + row - 1][left + column - 1] =
                    IconCell(bitmap, column, row) ? kInk : kClear;
    }
}

// How much of the source span [from, from + 1) the output span [start, end) covers, in source
// pixels.
static double overlap(double start, double end, int from) {
    const double low = start > from ? start : from;
    const double high = end < from + 1 ? end : from + 1;
    return high > low ? high - low : 0.0;
}

// Output row `y` of a sheet reduced to width x height (each below the sheet's): every output pixel
// is the mean of the sheet's pixels under it, parts of a pixel counted by the part covered, so
// fine lines turn grey rather than vanishing.
static void reduced_row(int y, int width, int height) {
    const double x_step = double(kWidth) / width;
    const double y_step = double(kHeight) / height;
    const double top = y * y_step;
    const double bottom = top + y_step;
    for (int x = 0; x < width; ++x) thumbnail.sums[x] = 0.0;
    for (int sy = int(top); sy < kHeight && sy < bottom; ++sy) {
        const double y_part = overlap(top, bottom, sy);
        for (int x = 0; x < width; ++x) {
            const double left = x * x_step;
            const double right = left + x_step;
            for (int sx = int(left); sx < kWidth && sx < right; ++sx)
                thumbnail.sums[x] += y_part * overlap(left, right, sx) * thumbnail.sheet[sy][sx];
        }
    }
    for (int x = 0; x < width; ++x)
        thumbnail.row[x] = png_byte(thumbnail.sums[x] / (x_step * y_step) + 0.5);
}

// Appends the sheet as an 8-bit grey PNG that fits a square of `size` pixels: magnified by the
// largest whole factor (at most 16) that fits, or, for a size below the sheet's height, reduced
// to that height, its width in proportion.
static bool encode(int size, Reason& why) {
    // Kept outside the frame that the jump back from a libpng failure returns to.
    static int scale, width, height;
    scale = size / kHeight < kScaleMax ? size / kHeight : kScaleMax;
    width = scale > 0 ? kWidth * scale : (kWidth * size + kHeight / 2) / kHeight;
    height = scale > 0 ? kHeight * scale : size;
    static PngTrouble trouble;
    png_structp png;
    png_infop info;
    if (!StartPngWrite(trouble, png, info, why)) return false;
    if (setjmp(trouble.jump)) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(why.text, sizeof why.text, "cannot make the PNG image: %s", trouble.message);
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        if (scale > 0) {
            for (int x = 0; x < width; ++x)
                thumbnail.row[x] = thumbnail.sheet[y / scale][x / scale];
        } else {
            reduced_row(y, width, height);
        }
        png_write_row(png, thumbnail.row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (TheOutput.overflow) {
        std::snprintf(why.text, sizeof why.text, "the PNG image is too large to make");
        return false;
    }
    return true;
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file a file manager names: a path as it is, or a local file:// URI (the host empty or
// "localhost") with its %XX escapes undone. Null, with a usage error in `code`, for another URI or
// a broken one.
static const char* local_path(const char* name, int& code) {
    const char* rest = nullptr;
    if (std::strncmp(name, "file://localhost/", 17) == 0)
        rest = name + 16;
    else if (std::strncmp(name, "file:///", 8) == 0)
        rest = name + 7;
    else if (std::strncmp(name, "file:", 5) == 0) {
        code = UsageError("%s is no local file: only file:///PATH names one here", name);
        return nullptr;
    } else {
        return name;
    }
    int length = 0;
    for (; *rest != '\0'; ++rest) {
        char c = *rest;
        if (c == '%') {
            const int high = hex_digit(rest[1]);
            const int low = high < 0 ? -1 : hex_digit(rest[2]);
            if (low < 0 || (high == 0 && low == 0)) {
                code = UsageError("%s has a broken %%XX escape", name);
                return nullptr;
            }
            c = char(high * 16 + low);
            rest += 2;
        }
        if (length + 1 >= int(sizeof thumbnail.path)) {
            code = UsageError("%s names a path longer than a file name can be", name);
            return nullptr;
        }
        thumbnail.path[length++] = c;
    }
    thumbnail.path[length] = '\0';
    return thumbnail.path;
}

int ThumbnailCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 2, 2, code)) return code;
    const char* out = arguments.values[kOptionOut];
    if (!out) return UsageError("the picture to write is missing (-o PNG)%s", "");
    int size = 0;
    if (!ParseWhole(arguments.positional[1], 1, kSizeMax, size))
        return UsageError("size %s is not a number of pixels from 1 to 65535",
                          arguments.positional[1]);
    if (!BinaryOutputAllowed(arguments, out, "a PNG image", code)) return code;
    const char* source = local_path(arguments.positional[0], code);
    if (!source) return code;
    static IconLibrary library;
    if (!LoadOrReport(source, library, code)) return code;
    draw_sheet(library);
    OutputReset();
    Reason why;
    if (!encode(size, why)) return Trouble(out, why.text);
    return FinishOn(out);
}
