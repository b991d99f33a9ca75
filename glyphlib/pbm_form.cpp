// pbm_form.cpp -- icons as netpbm's PBM bitmaps: the raw form (P4, eight pixels to a byte) and the
// plain one (P1, "0" and "1"); a 1 is a black pixel, ink, as netpbm draws it
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

constexpr int kPbmScaleMax = 16;
// Numbers past this are wrong anyway; any larger one reads as it.
constexpr long kPbmNumberBig = 100000;

// The PBM text being read, a byte at a time.
struct PbmReader {
    const unsigned char* bytes;
    int length;
    int position;
};

// netpbm's white space: blank, tab, the line ends, vertical tab and form feed.
static bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments ("#" to the end of its line), as the header may hold them.
static void skip_space(PbmReader& reader) {
    while (reader.position < reader.length) {
        const unsigned char c = reader.bytes[reader.position];
        if (c == '#') {
            while (reader.position < reader.length && reader.bytes[reader.position] != '\n' &&
                   reader.bytes[reader.position] != '\r')
                ++reader.position;
        } else if (is_space(c)) {
            ++reader.position;
        } else {
            return;
        }
    }
}

// A decimal number of the header: its value (kPbmNumberBig for any larger) and its text as
// written, for the messages; false when none stands there.
static bool read_number(PbmReader& reader, long& value, char (&text)[32]) {
    skip_space(reader);
    const int start = reader.position;
    value = 0;
    while (reader.position < reader.length && reader.bytes[reader.position] >= '0' &&
           reader.bytes[reader.position] <= '9') {
        if (value < kPbmNumberBig) value = value * 10 + (reader.bytes[reader.position] - '0');
        ++reader.position;
    }
    const int n = reader.position - start;
    if (value > kPbmNumberBig) value = kPbmNumberBig;
    if (n <= 28)
        std::snprintf(text, sizeof text, "%.*s", n,
                      reinterpret_cast<const char*>(reader.bytes) + start);
    else
        std::snprintf(text, sizeof text, "%.28s...",
                      reinterpret_cast<const char*>(reader.bytes) + start);
    return n > 0 && (reader.position == reader.length || is_space(reader.bytes[reader.position]) ||
                     reader.bytes[reader.position] == '#');
}

bool IsPbmImage(const unsigned char* bytes, int length) {
    return length >= 3 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4') &&
           (is_space(bytes[2]) || bytes[2] == '#');
}

bool ReadPbmIcon(const unsigned char* bytes, int length, IconRecord& record, Reason& why,
                 int scale) {
    why.text[0] = '\0';
    if (!IsPbmImage(bytes, length)) {
        std::snprintf(why.text, sizeof why.text, "not a PBM image (P1 or P4)");
        return false;
    }
    const bool plain = bytes[1] == '1';
    PbmReader reader = {bytes, length, 2};
    long width = 0, height = 0;
    char width_text[32], height_text[32];
    if (!read_number(reader, width, width_text) || !read_number(reader, height, height_text)) {
        std::snprintf(why.text, sizeof why.text,
                      "a damaged or incomplete PBM image (its header gives no width and height)");
        return false;
    }
    const long k = width / kIconColumns;
    if (scale != 0 && (width != long(kIconColumns) * scale || height != long(kIconRows) * scale)) {
        std::snprintf(why.text, sizeof why.text,
                      "the image is %s x %s pixels; at scale %d an icon is %d x %d", width_text,
                      height_text, scale, kIconColumns * scale, kIconRows * scale);
        return false;
    }
    if (width % kIconColumns != 0 || height != k * kIconRows || k < 1 || k > kPbmScaleMax) {
        std::snprintf(why.text, sizeof why.text,
                      "the image is %s x %s pixels; an icon is 24 x 20, or magnified a whole "
                      "number of times up to 16 (48 x 40, ..., 384 x 320)",
                      width_text, height_text);
        return false;
    }
    const int block = int(k);
    const int columns = kIconColumns * block, rows = kIconRows * block;
    // The pixels, one a byte, row by row: 1 black.
    static unsigned char pixels[kIconColumns * kPbmScaleMax * kIconRows * kPbmScaleMax];
    if (plain) {
        int got = 0;
        for (; got < columns * rows; ++reader.position) {
            skip_space(reader);
            if (reader.position >= reader.length) break;
            const unsigned char c = reader.bytes[reader.position];
            if (c != '0' && c != '1') {
                std::snprintf(why.text, sizeof why.text,
                              "a damaged PBM image (byte %02X among the pixels, which are \"0\" "
                              "and \"1\")",
                              c);
                return false;
            }
            pixels[got++] = c == '1';
        }
        if (got < columns * rows) {
            std::snprintf(why.text, sizeof why.text,
                          "an incomplete PBM image (it holds %d of its %d pixels)", got,
                          columns * rows);
            return false;
        }
    } else {
        // One white space character after the height, then the rows, each whole bytes.
        if (reader.position >= reader.length || !is_space(reader.bytes[reader.position])) {
            std::snprintf(why.text, sizeof why.text,
                          "a damaged PBM image (no white space before its pixels)");
            return false;
        }
        ++reader.position;
        const int row_bytes = (columns + 7) / 8;
        if (reader.length - reader.position < row_bytes * rows) {
            std::snprintf(why.text, sizeof why.text,
                          "an incomplete PBM image (it holds %d of the %d bytes of its pixels)",
                          reader.length - reader.position, row_bytes * rows);
            return false;
        }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                pixels[y * columns + x] =
                    (reader.bytes[reader.position + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        reader.position += row_bytes * rows;
    }
    // Nothing but white space may follow: another image after it is not one icon.
    skip_space(reader);
    if (reader.position < reader.length) {
        std::snprintf(why.text, sizeof why.text,
                      "the file holds more than one PBM image, or bytes after its pixels");
        return false;
    }
    // A cell is set when at least half of its block is black (at scale 1, its one pixel).
    IconBitmap bitmap;
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column) {
            int set = 0;
            for (int dy = 0; dy < block; ++dy)
                for (int dx = 0; dx < block; ++dx)
                    set += pixels[((row - 1) * block + dy) * columns + (column - 1) * block + dx];
            IconCell(bitmap, column, row) = 2 * set >= block * block ? 1 : 0;
        }
    PackIcon(bitmap, record);
    return true;
}

// Appends a picture (`cells`, width x height at scale 1, 1 ink) magnified `scale` times.
static void write_pbm(const uint8_t* cells, int width, int height, int scale, bool plain) {
    const int columns = width * scale, rows = height * scale;
    OutputText("%s\n%d %d\n", plain ? "P1" : "P4", columns, rows);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* source = cells + (y / scale) * width;
        if (plain) {
            // netpbm keeps plain lines within 70 characters.
            for (int x = 0; x < columns; ++x) {
                const char bit = source[x / scale] ? '1' : '0';
                OutputBytes(&bit, 1);
                if ((x + 1) % 70 == 0 || x + 1 == columns) OutputBytes("\n", 1);
            }
        } else {
            unsigned char row[(kSheetWidth * kPbmScaleMax + 7) / 8] = {};
            for (int x = 0; x < columns; ++x)
                if (source[x / scale]) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            OutputBytes(row, (columns + 7) / 8);
        }
    }
}

void WritePbmIcon(const IconRecord& record, int scale, bool plain) {
    write_pbm(IconPixels(record), kIconColumns, kIconRows, scale, plain);
}

void WritePbmSheet(const IconLibrary& library, int scale, bool plain) {
    write_pbm(SheetPixels(library), kSheetWidth, kSheetHeight, scale, plain);
}
