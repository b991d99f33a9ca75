// screen_test.cpp -- the framebuffer's drawing operations: clipping, corners, glyph placement, drivers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>

#include "platform/backend.h"
#include "platform/headless/script.h"
#include "platform/internal.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

// Coordinates are signed so that a case can name positions left of or above the screen.
struct Pixel {
    int x, y;
};

// Scans the whole framebuffer, one byte per pixel. An exact total catches a stray pixel anywhere,
// which reading a few chosen positions with GetPixel would miss.
int count_colour(uint8_t colour) {
    int count = 0;
    const uint8_t* p = ScreenPixels();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) count += p[i] == colour;
    return count;
}

class ScreenTest : public ::testing::Test {
protected:
    // The reset comes first, so whatever an earlier test left behind is gone before graphics
    // start; TearDown resets again for tests that do not use this fixture.
    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
    }
    void TearDown() override { HeadlessReset(); }
};

TEST_F(ScreenTest, StartsBlackWithWhiteOutlineAndFill) {
    EXPECT_TRUE(GraphicsActive());
    EXPECT_TRUE(WindowIsOpen());
    EXPECT_EQ(count_colour(kBlack), kScreenWidth * kScreenHeight);
    // No colour or fill style has been set yet, so these two shapes show the defaults.
    Rectangle(1, 1, 3, 3);
    Bar(10, 10, 10, 10);
    EXPECT_EQ(GetPixel(1, 1), kWhite);
    EXPECT_EQ(GetPixel(10, 10), kWhite);

    // A second start clears what the first one drew and resets the drawing state.
    SetColour(kRed);
    SetFillStyle(kSolidFill, kBlue);
    // Graphics are still active here: this is a start on top of a start, with no CloseGraphics
    // between.
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    EXPECT_EQ(count_colour(kBlack), kScreenWidth * kScreenHeight);
    Bar(0, 0, 0, 0);
    EXPECT_EQ(GetPixel(0, 0), kWhite);

    CloseGraphics();
    EXPECT_FALSE(GraphicsActive());
    EXPECT_FALSE(WindowIsOpen());
}

TEST_F(ScreenTest, PutPixelIsClippedToTheScreen) {
    const Pixel inside[] = {{0, 0}, {639, 0}, {0, 349}, {639, 349}, {320, 175}};
    const Pixel outside[] = {{-1, 0},    {0, -1},   {640, 0},   {0, 350},
                             {640, 350}, {-1, 349}, {100000, 5}};
    for (const Pixel& p : outside) PutPixel(p.x, p.y, kYellow);
    EXPECT_EQ(count_colour(kYellow), 0);
    for (const Pixel& p : inside) {
        PutPixel(p.x, p.y, kYellow);
        EXPECT_EQ(GetPixel(p.x, p.y), kYellow) << p.x << "," << p.y;
    }
    EXPECT_EQ(count_colour(kYellow), 5);
    EXPECT_EQ(GetPixel(-1, 0), 0);
    EXPECT_EQ(GetPixel(640, 349), 0);
    // Only the low four bits of a colour are a palette index.
    PutPixel(7, 7, 0x1C);
    EXPECT_EQ(GetPixel(7, 7), kLightRed);
}

struct ShapeCase {
    const char* what;
    int x1, y1, x2, y2;
    int pixels;      // pixels that take the colour
    Pixel set[4];    // must be set
    Pixel clear[4];  // must stay black
};

TEST_F(ScreenTest, RectangleIsAOnePixelOutlineWithCorners) {
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const ShapeCase cases[] = {
        {"4 x 5", 10, 20, 13, 24, 14, {{10, 20}, {13, 20}, {10, 24}, {13, 24}},
         {{11, 21}, {9, 20}, {14, 24}, {13, 25}}},
        {"swapped corners", 13, 24, 10, 20, 14, {{10, 20}, {13, 20}, {10, 24}, {13, 24}},
         {{12, 22}, {10, 19}, {10, 25}, {9, 24}}},
        {"one pixel", 5, 5, 5, 5, 1, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}},
        {"top left cut", -3, -3, 5, 5, 11, {{5, 0}, {0, 5}, {5, 5}, {5, 3}}, {{0, 0}, {1, 1}, {4, 4}, {6, 5}}},
        {"bottom right cut", 630, 340, 700, 400, 19, {{630, 340}, {639, 340}, {630, 349}, {635, 340}},
         {{639, 349}, {631, 341}, {629, 340}, {630, 339}}},
        {"whole screen", 0, 0, 639, 349, 2 * 640 + 2 * 350 - 4, {{0, 0}, {639, 0}, {0, 349}, {639, 349}},
         {{1, 1}, {638, 348}, {320, 175}, {1, 348}}},
        {"off screen", 700, 10, 800, 20, 0, {}, {{639, 10}, {639, 20}, {0, 0}, {0, 0}}},
    };
    // clang-format on
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenReset();
        SetColour(kLightGreen);
        Rectangle(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(count_colour(kLightGreen), c.pixels);
        if (c.pixels) {
            for (const Pixel& p : c.set)
                EXPECT_EQ(GetPixel(p.x, p.y), kLightGreen) << p.x << "," << p.y;
        }
        for (const Pixel& p : c.clear) EXPECT_EQ(GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
    }
}

TEST_F(ScreenTest, BarFillsBothCornersIncluded) {
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const ShapeCase cases[] = {
        {"3 x 4", 6, 7, 8, 10, 12, {{6, 7}, {8, 7}, {6, 10}, {8, 10}}, {{5, 7}, {9, 10}, {6, 6}, {8, 11}}},
        {"swapped corners", 8, 10, 6, 7, 12, {{6, 7}, {8, 7}, {6, 10}, {8, 10}}, {{5, 8}, {9, 8}, {7, 6}, {7, 11}}},
        {"one pixel", 5, 5, 5, 5, 1, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}},
        {"bottom left cut", -10, 345, 3, 400, 4 * 5, {{0, 345}, {3, 345}, {0, 349}, {3, 349}},
         {{4, 345}, {0, 344}, {4, 349}, {3, 344}}},
        {"whole screen", -1, -1, 640, 350, 640 * 350, {{0, 0}, {639, 0}, {0, 349}, {639, 349}}, {}},
    };
    // clang-format on
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenReset();
        SetColour(kLightRed);  // the outline colour plays no part
        SetFillStyle(kSolidFill, kCyan);
        Bar(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(count_colour(kCyan), c.pixels);
        for (const Pixel& p : c.set) EXPECT_EQ(GetPixel(p.x, p.y), kCyan) << p.x << "," << p.y;
        if (c.pixels < 640 * 350) {
            for (const Pixel& p : c.clear)
                EXPECT_EQ(GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
        }
    }
}

// The glyphs come from the console fonts, in code page 437 order.
TEST(FontTables, HoldTheConsoleGlyphsInPcOrder) {
    // Each glyph row is one byte with the leftmost pixel in the top bit, which is why the left
    // half block is 0xF0.
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(kFont8x8[' '][row], 0);
        EXPECT_EQ(kFont8x8[0xDB][row], 0xFF) << "full block";
        EXPECT_EQ(kFont8x8[0xDC][row], row < 4 ? 0x00 : 0xFF) << "lower half block";
        EXPECT_EQ(kFont8x8[0xDD][row], 0xF0) << "left half block";
    }
    for (int row = 0; row < 14; ++row) {
        EXPECT_EQ(kFont8x14[' '][row], 0);
        EXPECT_EQ(kFont8x14[0xDB][row], 0xFF) << "full block";
        EXPECT_EQ(kFont8x14[0xDF][row], row < 7 ? 0xFF : 0x00) << "upper half block";
    }
    // The single horizontal line of the box drawing set crosses the whole cell in one row.
    int full_rows = 0;
    // Counts the full rows without fixing which one holds the line.
    for (int row = 0; row < 14; ++row) full_rows += kFont8x14[0xC4][row] == 0xFF;
    EXPECT_EQ(full_rows, 1);
    // F: its bar at the top, on the left; nothing in the last row of either font.
    EXPECT_NE(kFont8x8['F'][0] & 0xC0, 0);
    EXPECT_EQ(kFont8x8['F'][7], 0);
    EXPECT_EQ(kFont8x14['F'][13], 0);
    int f_bits = 0;
    // Counts the set pixels of the whole glyph; the bound below asks for a fair amount of ink, not
    // an exact shape.
    for (int row = 0; row < 14; ++row) f_bits += int(std::bitset<8>(kFont8x14['F'][row]).count());
    EXPECT_GT(f_bits, 15);
    // Distinct letters have distinct glyphs (a blank or shifted table fails here).
    EXPECT_NE(std::memcmp(kFont8x8['E'], kFont8x8['F'], 8), 0);
    EXPECT_NE(std::memcmp(kFont8x14['E'], kFont8x14['F'], 14), 0);
    EXPECT_NE(std::memcmp(kFont8x8[0x82], kFont8x8['e'], 8), 0) << "e acute is not plain e";
}

// Checks the 8 x 8 glyph of `ch` at (x, y): set pixels in `colour`, the others left in `ground`.
void expect_text_glyph(unsigned char ch, int x, int y, uint8_t colour, uint8_t ground) {
    for (int row = 0; row < 8; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            // Column 0 tests 0x80 and column 7 tests 0x01, so a mirrored glyph fails.
            const bool on = kFont8x8[ch][row] & (0x80 >> bit);
            EXPECT_EQ(GetPixel(x + bit, y + row), on ? colour : ground)
                << "'" << ch << "' row " << row << " column " << bit;
        }
    }
}

TEST_F(ScreenTest, OutTextXYDrawsOnlyTheSetPixelsOfEachGlyph) {
    SetFillStyle(kSolidFill, kBlue);
    Bar(90, 40, 130, 70);
    SetColour(kYellow);
    OutTextXY(100, 50, "FJ");
    expect_text_glyph('F', 100, 50, kYellow, kBlue);
    expect_text_glyph('J', 108, 50, kYellow, kBlue);
    // Nothing outside the two cells.
    int glyph_bits = 0;
    for (int row = 0; row < 8; ++row)
        glyph_bits += int(std::bitset<8>(kFont8x8['F'][row]).count() +
                          std::bitset<8>(kFont8x8['J'][row]).count());
    EXPECT_EQ(count_colour(kYellow), glyph_bits);
    EXPECT_EQ(GetPixel(99, 50), kBlue);
    EXPECT_EQ(GetPixel(116, 50), kBlue);
    EXPECT_EQ(GetPixel(100, 58), kBlue);
}

TEST_F(ScreenTest, OutTextXYIsClippedAndDoesNotWrap) {
    SetColour(kWhite);
    // Columns 636..639 and rows 346..349 remain of the first block, 4 * 4 pixels. The second would
    // start at x = 644, wholly off the screen.
    OutTextXY(636, 346, "\xDB\xDB");  // full blocks: every pixel of the cell is set
    EXPECT_EQ(count_colour(kWhite), 4 * 4);
    EXPECT_EQ(GetPixel(636, 346), kWhite);
    EXPECT_EQ(GetPixel(639, 349), kWhite);
    EXPECT_EQ(GetPixel(0, 346), kBlack) << "text wrapped to the left edge";
    ScreenReset();
    // Four columns and six rows are cut away, which leaves columns 0..3 of rows 0 and 1.
    OutTextXY(-4, -6, "\xDB");
    EXPECT_EQ(count_colour(kWhite), 4 * 2);
    EXPECT_EQ(GetPixel(0, 0), kWhite);
    EXPECT_EQ(GetPixel(3, 1), kWhite);
    EXPECT_EQ(GetPixel(4, 0), kBlack);
}

TEST_F(ScreenTest, ConsoleCellIsWrittenWhole) {
    // Magenta is neither of the cell's two colours, so a cell pixel left unwritten would show.
    // OutTextXY differs here: it leaves the ground alone.
    SetFillStyle(kSolidFill, kMagenta);
    Bar(0, 0, 639, 349);
    DrawConsoleCell(16, 28, 'J', kLightGrey, kBlack);
    for (int row = 0; row < 14; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool on = kFont8x14['J'][row] & (0x80 >> bit);
            EXPECT_EQ(GetPixel(16 + bit, 28 + row), on ? kLightGrey : kBlack) << row << "," << bit;
        }
    }
    // The cell covers columns 16..23 and rows 28..41; the pixels read next lie just left of it,
    // right of it and below it.
    EXPECT_EQ(count_colour(kMagenta), 640 * 350 - 8 * 14);
    EXPECT_EQ(GetPixel(15, 28), kMagenta);
    EXPECT_EQ(GetPixel(24, 41), kMagenta);
    EXPECT_EQ(GetPixel(16, 42), kMagenta);
    // The last cell of the screen ends on its last pixel row.
    DrawConsoleCell(632, 336, ' ', kLightGrey, kBlack);
    EXPECT_EQ(GetPixel(639, 349), kBlack);
    EXPECT_EQ(GetPixel(631, 349), kMagenta);
}

TEST_F(ScreenTest, EveryDrawingOperationCountsAsAChange) {
    // The value is taken afresh before each operation, and only a difference is asked for, not a
    // step of one.
    uint32_t before = ScreenGeneration();
    PutPixel(1, 1, 1);
    EXPECT_NE(ScreenGeneration(), before);
    before = ScreenGeneration();
    Rectangle(1, 1, 5, 5);
    EXPECT_NE(ScreenGeneration(), before);
    before = ScreenGeneration();
    Bar(1, 1, 5, 5);
    EXPECT_NE(ScreenGeneration(), before);
    before = ScreenGeneration();
    OutTextXY(1, 1, "A");
    EXPECT_NE(ScreenGeneration(), before);
    before = ScreenGeneration();
    DrawConsoleCell(0, 0, 'A', 7, 0);
    EXPECT_NE(ScreenGeneration(), before);
}

// The band of rows a presenter must look at holds every row drawn on since, and no more.
TEST_F(ScreenTest, TheRowsChangedAreThoseDrawnOn) {
    // The band runs from y0 up to but not including y1; equal values mean that no row changed.
    struct Case {
        const char* what;
        void (*draw)();
        int y0, y1;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {"a pixel", [] { PutPixel(3, 7, kRed); }, 7, 8},
        {"a pixel left of the screen", [] { PutPixel(-1, 7, kRed); }, 0, 0},
        {"a pixel below it", [] { PutPixel(3, 350, kRed); }, 0, 0},
        {"two pixels far apart", [] {
             PutPixel(0, 5, kRed);
             PutPixel(639, 300, kRed);
         }, 5, 301},
        {"a rectangle, corners swapped", [] { Rectangle(10, 40, 2, 20); }, 20, 41},
        {"a bar above the top", [] { Bar(0, -5, 3, 2); }, 0, 3},
        {"text at the bottom", [] { OutTextXY(1, 345, "A"); }, 345, 350},
        {"a console cell", [] { DrawConsoleCell(0, 14, 'A', 7, 0); }, 14, 28},
        {"a scroll", [] { ScreenScrollUp(14); }, 0, 350},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Taken just before the drawing, so rows changed by earlier cases stay out of the band.
        const uint32_t since = ScreenGeneration();
        c.draw();
        // No expected band holds -1, so a call that leaves its results unwritten fails.
        int y0 = -1, y1 = -1;
        ScreenRowsChangedSince(since, y0, y1);
        EXPECT_EQ(c.y0, y0) << c.what;
        EXPECT_EQ(c.y1, y1) << c.what;
        // Asked from the present generation, the band must be empty, wherever it is placed.
        ScreenRowsChangedSince(ScreenGeneration(), y0, y1);
        EXPECT_EQ(y0, y1) << c.what << ", asked again";
    }
}

TEST(RegisterDriver, AcceptsTheThreeLinkedDriversWhenAWindowCanOpen) {
    HeadlessReset();
    const char* const accepted[] = {"EGAVGA", "CGA", "HERC"};
    // Names must match exactly: lower case, a part of a name, an empty name and a trailing space
    // are each refused.
    const char* const refused[] = {"egavga", "VGA", "EGA", "", "EGAVGA "};
    for (const char* name : accepted) EXPECT_GE(RegisterDriver(name), 0) << name;
    for (const char* name : refused) EXPECT_LT(RegisterDriver(name), 0) << name;
    // Without a display even the names accepted above must give a negative result.
    HeadlessSetDisplayAvailable(false);
    for (const char* name : accepted) EXPECT_LT(RegisterDriver(name), 0) << name;
    // Makes the display available again for the tests that follow in this process.
    HeadlessReset();
}

}  // namespace
