// screen.cpp -- the 640 x 350 indexed framebuffer and its drawing operations, clipped to the screen
// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"

namespace glyph {

const uint32_t kEgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The picture and what notes its changes start as zeros, uninitialised data that the system hands
// over unallocated, so that a page of the picture never drawn on costs nothing (an initialiser
// would put all 224 kB in the program file); the pens, which start white, are apart.
static_assert(kBlack == 0, "a blank screen is all zeros");
static struct {
    uint8_t pixels[kScreenHeight][kScreenWidth];
    bool active;
    uint32_t generation;
    uint32_t row_generation[kScreenHeight];  // the generation of each row's last change
} screen;

static struct {
    uint8_t colour;
    uint8_t fill_colour;
} pen = {kWhite, kWhite};

static uint8_t palette_index(int colour) {
    return static_cast<uint8_t>(colour & 0x0F);
}

static int min_of(int a, int b) {
    return a < b ? a : b;
}
static int max_of(int a, int b) {
    return a > b ? a : b;
}

// Makes the whole picture black, writing only the rows that are not: a page of it that was never
// drawn on is never touched, and costs the program no memory (of 224 kB; the demonstration's menu
// and report line leave most of it black).
static void blank_picture() {
    static const uint8_t kBlackRow[kScreenWidth] = {};
    for (auto& row : screen.pixels)
        if (std::memcmp(row, kBlackRow, sizeof row) != 0) std::memset(row, kBlack, sizeof row);
}

// A change of the picture in rows top..bottom (possibly off the screen, or none when bottom < top).
static void note_change(int top, int bottom) {
    ++screen.generation;
    for (int y = max_of(top, 0); y <= min_of(bottom, kScreenHeight - 1); ++y)
        screen.row_generation[y] = screen.generation;
}

// Fills rows y1..y2, columns x1..x2 (in order, possibly off the screen) with one colour.
static void fill_clipped(int x1, int y1, int x2, int y2, uint8_t colour) {
    x1 = max_of(x1, 0);
    y1 = max_of(y1, 0);
    x2 = min_of(x2, kScreenWidth - 1);
    y2 = min_of(y2, kScreenHeight - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y) std::memset(&screen.pixels[y][x1], colour, size_t(x2 - x1 + 1));
}

int RegisterDriver(const char* name) {
    static const char* const kDrivers[] = {"CGA", "EGAVGA", "HERC"};
    for (int i = 0; i < 3; ++i) {
        if (name && std::strcmp(name, kDrivers[i]) == 0) return WindowCanOpen() ? i + 1 : -1;
    }
    return -1;
}

const char* GraphicsUnavailableText() {
    return WindowUnavailableText();
}

int RegisterFont(const char* name) {
    (void)name;  // the stroked fonts are never selected, so nothing of them is kept
    return 1;
}

void ScreenModeSet(bool active) {
    if (active) {
        blank_picture();
        pen.colour = kWhite;
        pen.fill_colour = kWhite;
        note_change(0, kScreenHeight - 1);
    }
    screen.active = active;
}

bool GraphicsActive() {
    return screen.active;
}

void SetColour(int colour) {
    pen.colour = palette_index(colour);
}

void SetFillStyle(int pattern, int colour) {
    (void)pattern;  // always solid
    pen.fill_colour = palette_index(colour);
}

void PutPixel(int x, int y, int colour) {
    ++screen.generation;
    // A program may draw its picture pixel by pixel, so the one row is noted without a loop.
    if (unsigned(x) < unsigned(kScreenWidth) && unsigned(y) < unsigned(kScreenHeight)) {
        screen.pixels[y][x] = palette_index(colour);
        screen.row_generation[y] = screen.generation;
    }
}

void Rectangle(int x1, int y1, int x2, int y2) {
    const int left = min_of(x1, x2), right = max_of(x1, x2);
    const int top = min_of(y1, y2), bottom = max_of(y1, y2);
    fill_clipped(left, top, right, top, pen.colour);
    fill_clipped(left, bottom, right, bottom, pen.colour);
    fill_clipped(left, top, left, bottom, pen.colour);
    fill_clipped(right, top, right, bottom, pen.colour);
    note_change(top, bottom);
}

void Bar(int x1, int y1, int x2, int y2) {
    fill_clipped(min_of(x1, x2), min_of(y1, y2), max_of(x1, x2), max_of(y1, y2), pen.fill_colour);
    note_change(min_of(y1, y2), max_of(y1, y2));
}

void OutTextXY(int x, int y, const char* text) {
    note_change(y, y + 7);
    if (!text || y >= kScreenHeight || y + 8 <= 0) return;
    const int row_first = max_of(0, -y), row_last = min_of(7, kScreenHeight - 1 - y);
    for (int k = 0; text[k]; ++k) {
        const int left = x + 8 * k;
        if (left >= kScreenWidth) break;
        if (left + 8 <= 0) continue;
        const uint8_t* glyph = kFont8x8[static_cast<unsigned char>(text[k])];
        for (int row = row_first; row <= row_last; ++row) {
            const uint8_t bits = glyph[row];
            if (!bits) continue;
            uint8_t* line = screen.pixels[y + row];
            for (int bit = 0; bit < 8; ++bit) {
                const int px = left + bit;
                if ((bits & (0x80 >> bit)) && unsigned(px) < unsigned(kScreenWidth))
                    line[px] = pen.colour;
            }
        }
    }
}

void DrawConsoleCell(int x, int y, unsigned char ch, int fg, int bg) {
    const uint8_t on = palette_index(fg), off = palette_index(bg);
    const uint8_t* glyph = kFont8x14[ch];
    for (int row = 0; row < 14; ++row) {
        const int py = y + row;
        if (unsigned(py) >= unsigned(kScreenHeight)) continue;
        for (int bit = 0; bit < 8; ++bit) {
            const int px = x + bit;
            if (unsigned(px) < unsigned(kScreenWidth))
                screen.pixels[py][px] = (glyph[row] & (0x80 >> bit)) ? on : off;
        }
    }
    note_change(y, y + 13);
}

const uint8_t* ScreenPixels() {
    return &screen.pixels[0][0];
}

uint8_t GetPixel(int x, int y) {
    if (unsigned(x) >= unsigned(kScreenWidth) || unsigned(y) >= unsigned(kScreenHeight)) return 0;
    return screen.pixels[y][x];
}

uint32_t ScreenGeneration() {
    return screen.generation;
}

void ScreenRowsChangedSince(uint32_t generation, int& y0, int& y1) {
    y0 = 0;
    y1 = kScreenHeight;
    // So many changes since that the rows' generations cannot tell: every row.
    if (screen.generation - generation >= 0x80000000u) return;
    y1 = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        // Newer by the generations' difference, which stays right when the count wraps.
        if (static_cast<int32_t>(screen.row_generation[y] - generation) <= 0) continue;
        if (y0 == y1) y0 = y;
        y1 = y + 1;
    }
}

// Moves the picture up by `rows` pixel rows and blanks the rows that come free at the bottom:
// the console's scroll while its text is drawn on the graphics screen.
void ScreenScrollUp(int rows) {
    if (rows <= 0) return;
    if (rows < kScreenHeight)
        std::memmove(screen.pixels[0], screen.pixels[rows],
                     size_t(kScreenHeight - rows) * kScreenWidth);
    fill_clipped(0, max_of(0, kScreenHeight - rows), kScreenWidth - 1, kScreenHeight - 1, kBlack);
    note_change(0, kScreenHeight - 1);
}

void ScreenReset() {
    blank_picture();
    pen.colour = kWhite;
    pen.fill_colour = kWhite;
    screen.active = false;
    note_change(0, kScreenHeight - 1);
}

}  // namespace glyph
