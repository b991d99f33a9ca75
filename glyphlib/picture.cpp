// picture.cpp -- icons drawn as text for a terminal: Unicode half blocks, two pixel rows to a
// character, or "#" and "." one pixel row to a line
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

constexpr int kGap = 2;  // blanks between icons side by side
constexpr int kBandMax = kIconsPerBandMax;
constexpr int kLineMax = kBandMax * (kIconColumns * 3 + kGap) + 2;

// Upper and lower pixel: none, upper only, lower only, both.
static const char* const kHalfBlocks[4] = {" ", "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x88"};

// One line of text being put together, its trailing blanks dropped when it is written.
struct Line {
    int length;
    char text[kLineMax];
};

static void line_add(Line& line, const char* text) {
    const int length = int(std::strlen(text));
    if (line.length + length < kLineMax) {
        std::memcpy(line.text + line.length, text, size_t(length));
        line.length += length;
    }
}

static void line_pad(Line& line, int to_length) {
    while (line.length < to_length && line.length < kLineMax - 1) line.text[line.length++] = ' ';
}

static void line_write(Line& line) {
    while (line.length > 0 && line.text[line.length - 1] == ' ') --line.length;
    OutputBytes(line.text, line.length);
    OutputBytes("\n", 1);
    line.length = 0;
}

// Draws count bitmaps side by side, each under its label (cut to the icon's width).
static void draw_band(const IconBitmap* bitmaps, const char (*labels)[kIconColumns + 1], int count,
                      bool ascii) {
    Line line = {0, {}};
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
    static char labels[kBandMax][kIconColumns + 1];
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
        // Each picture's caption is its file's name, or when that is wider than the picture,
        // "..." and the name's end, which tells two names of one folder apart.
        char labels[2][kIconColumns + 1];
        const char* names[2] = {name_a, name_b};
        for (int i = 0; i < 2; ++i) {
            const size_t length = std::strlen(names[i]);
            if (length <= size_t(kIconColumns))
                std::snprintf(labels[i], sizeof labels[i], "%s", names[i]);
            else
                std::snprintf(labels[i], sizeof labels[i], "...%s",
                              names[i] + length - (kIconColumns - 3));
        }
        OutputText("%sicon %d: %d %s differ%s\n", differing > 0 ? "\n" : "", n, cells,
                   cells == 1 ? "cell" : "cells", cells == 1 ? "s" : "");
        draw_band(bitmaps, labels, 2, ascii);
        ++differing;
    }
    return differing;
}
