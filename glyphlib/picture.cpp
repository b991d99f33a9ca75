// picture.cpp -- icons drawn as text for a terminal: Unicode half blocks, two pixel rows to a
// character, or "#" and "." one pixel row to a line
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

constexpr int kGap = 2;  // blanks between icons side by side
constexpr int kBandMax = kIconsPerBandMax;
constexpr int kLineMax = kBandMax * (kIconColumns * 3 + kGap) + 2;
// A label: up to an icon's width of characters, each of up to 4 bytes.
constexpr int kLabelBytes = kIconColumns * 4 + 1;

// Upper and lower pixel: none, upper only, lower only, both.
static const char* const kHalfBlocks[4] = {" ", "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x88"};

// One line of text being put together, its trailing blanks dropped when it is written.
struct Line {
    int length;
    int columns;  // that the terminal shows it in
    char text[kLineMax];
};

// The UTF-8 character at `text` (at least one byte): its length in bytes, and the columns a
// terminal gives it (2 for the wide characters of East Asian scripts, 0 for a combining mark).
static int character_at(const char* text, int& columns) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {  // no UTF-8: each byte on its own
            length = 1;
            code = lead;
            break;
        }
        code = code << 6 | (next & 0x3Fu);
    }
    columns = 1;
    if (code >= 0x0300 && code <= 0x036F) columns = 0;
    if ((code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
        (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
        (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
        (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
        (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD))
        columns = 2;
    return length;
}

// The columns of a whole text.
static int columns_of(const char* text) {
    int columns = 0;
    while (*text) {
        int wide = 0;
        text += character_at(text, wide);
        columns += wide;
    }
    return columns;
}

static void line_add(Line& line, const char* text) {
    const int length = int(std::strlen(text));
    if (line.length + length < kLineMax) {
        std::memcpy(line.text + line.length, text, size_t(length));
        line.length += length;
        line.columns += columns_of(text);
    }
}

static void line_pad(Line& line, int to_columns) {
    while (line.columns < to_columns && line.length < kLineMax - 1) {
        line.text[line.length++] = ' ';
        ++line.columns;
    }
}

static void line_write(Line& line) {
    while (line.length > 0 && line.text[line.length - 1] == ' ') --line.length;
    OutputBytes(line.text, line.length);
    OutputBytes("\n", 1);
    line.length = 0;
    line.columns = 0;
}

// Draws count bitmaps side by side, each under its label (cut to the icon's width).
static void draw_band(const IconBitmap* bitmaps, const char (*labels)[kLabelBytes], int count,
                      bool ascii) {
    Line line = {0, 0, {}};
    for (int i = 0; i < count; ++i) {
        line_pad(line, i * (kIconColumns + kGap));
        line_add(line, labels[i]);
    }
    line_write(line);
    const int rows_per_line = ascii ? 1 : 2;
    for (int row = 1; row <= kIconRows; row += rows_per_line) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) line_add(line, "  ");
            for (int column = 1; column <= kIconColumns; ++column) {
                const bool upper = IconCell(bitmaps[i], column, row) != 0;
                if (ascii) {
                    line_add(line, upper ? "#" : ".");
                } else {
                    const bool lower = IconCell(bitmaps[i], column, row + 1) != 0;
                    line_add(line, kHalfBlocks[(upper ? 1 : 0) + (lower ? 2 : 0)]);
                }
            }
        }
        line_write(line);
    }
}

int IconsPerBand(int width) {
    const int per_band = (width + kGap) / (kIconColumns + kGap);
    return per_band < 1 ? 1 : per_band > kBandMax ? kBandMax : per_band;
}

void DrawIcons(const IconLibrary& library, const int* numbers, int count, int width, bool ascii) {
    const int per_band = IconsPerBand(width);
    static IconBitmap bitmaps[kBandMax];
    static char labels[kBandMax][kLabelBytes];
    for (int first = 0; first < count; first += per_band) {
        const int in_band = count - first < per_band ? count - first : per_band;
        for (int i = 0; i < in_band; ++i) {
            UnpackIcon(library.records[numbers[first + i]], bitmaps[i]);
            std::snprintf(labels[i], sizeof labels[i], "%d", numbers[first + i]);
        }
        if (first > 0) OutputBytes("\n", 1);
        draw_band(bitmaps, labels, in_band, ascii);
    }
}

// `lead` and then as much of `text` as the label holds, cut between characters.
static void copy_characters(char (&label)[kLabelBytes], const char* lead, const char* text) {
    int length = std::snprintf(label, sizeof label, "%s", lead);
    while (*text) {
        int wide = 0;
        const int bytes = character_at(text, wide);
        if (length + bytes >= int(sizeof label)) break;
        std::memcpy(label + length, text, size_t(bytes));
        length += bytes;
        text += bytes;
    }
    label[length] = '\0';
}

// A picture's caption is its file's name, or when that is wider than the picture, "..." and the
// name's end, which tells two names of one folder apart. The end starts at a whole character, and
// in a quoted name at a whole escape ("\\033", "\\n").
static void caption_of(const char* name, char (&label)[kLabelBytes]) {
    if (columns_of(name) <= kIconColumns) {
        copy_characters(label, "", name);
        return;
    }
    // The start of each character or escape, and the columns from it to the end.
    const bool quoted = name[0] == '$' && name[1] == '\'';
    const char* start = name;
    int columns = columns_of(name);
    for (const char* at = name; *at;) {
        int length, wide;
        if (quoted && at[0] == '\\' && at[1] >= '0' && at[1] <= '7') {
            length = 4;
            wide = 4;
        } else if (quoted && at[0] == '\\' && at[1] != '\0') {
            length = 2;
            wide = 2;
        } else {
            length = character_at(at, wide);
        }
        if (columns <= kIconColumns - 3) break;
        columns -= wide;
        at += length;
        start = at;
    }
    copy_characters(label, "...", start);
}

int DrawDifferences(const IconLibrary& a, const IconLibrary& b, const char* name_a,
                    const char* name_b, bool ascii) {
    int differing = 0;
    for (int n = 1; n <= kLibraryIcons; ++n) {
        if (std::memcmp(a.records[n].bytes, b.records[n].bytes, kIconRecordBytes) == 0) continue;
        IconBitmap bitmaps[2];
        UnpackIcon(a.records[n], bitmaps[0]);
        UnpackIcon(b.records[n], bitmaps[1]);
        int cells = 0;
        for (int k = 0; k < kIconCells; ++k) cells += bitmaps[0].cells[k] != bitmaps[1].cells[k];
        char labels[2][kLabelBytes];
        caption_of(name_a, labels[0]);
        caption_of(name_b, labels[1]);
        OutputText("%sicon %d: %d %s differ%s\n", differing > 0 ? "\n" : "", n, cells,
                   cells == 1 ? "cell" : "cells", cells == 1 ? "s" : "");
        draw_band(bitmaps, labels, 2, ascii);
        ++differing;
    }
    return differing;
}
