// icon_data_test.cpp -- packing and unpacking icons, the digit texts, and the library file layout
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/icon_data.h"
#include "platform/files.h"
#include "platform/headless/script.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

namespace {

// Cell (c, r) as plain bit extraction from the record, the reference for every conversion.
bool record_bit(const IconRecord& record, int c, int r) {
    // Cell (10, 2) is in byte 1 * 3 + 9 / 8 = 4, and a shift by 7 - 1 = 6 brings its bit to the
    // bottom.
    const int byte = (r - 1) * 3 + (c - 1) / 8;
    return (record.bytes[byte] >> (7 - (c - 1) % 8)) & 1;
}

// Goes from the top bit down, so 5 gives 00000101. The mask binds tighter than the conditional,
// which therefore tests a single bit.
std::string binary_of(int value) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) text += (value >> bit) & 1 ? '1' : '0';
    return text;
}

// A local bitmap starts with indeterminate cells, so tests that set only a few must clear the rest
// first.
IconBitmap blank_bitmap() {
    IconBitmap bitmap;
    std::memset(bitmap.cells, 0, sizeof bitmap.cells);
    return bitmap;
}

TEST(ByteToBits, EveryValueIsItsBinaryWithLeadingZeros) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v <= 255; ++v) {
        const BitText text = ByteToBits(static_cast<uint8_t>(v));
        // The length is given explicitly, so the digits need no terminating zero.
        EXPECT_EQ(std::string(text.digits, 8), binary_of(v)) << "value " << v;
    }
}

// Every position of the record sees every byte value, next to neighbours that differ from it, so
// a byte landing in the wrong group, row or bit order shows.
TEST(IconConversion, EveryByteValueInEveryPositionRoundTrips) {
    for (int v = 0; v <= 255; ++v) {
        IconRecord record;
        // Neighbouring bytes differ by 97 modulo 256, and as v runs through 0..255 each position
        // takes every value once. With v = 1, byte 3 is 1 + 291 = 292, stored as 36.
        for (int k = 0; k < kIconRecordBytes; ++k)
            record.bytes[k] = static_cast<uint8_t>(v + 97 * k);
        IconBitmap bitmap;
        // Neither 0 nor 1, so a cell that UnpackIcon fails to write is noticed.
        std::memset(bitmap.cells, 9, sizeof bitmap.cells);
        UnpackIcon(record, bitmap);
        for (int c = 1; c <= kIconColumns; ++c)
            for (int r = 1; r <= kIconRows; ++r)
                ASSERT_EQ(IconCell(bitmap, c, r), record_bit(record, c, r) ? 1 : 0)
                    << "value " << v << " cell (" << c << ", " << r << ")";
        // UnpackIcon also leaves the digits of each byte in the shared BitTexts, by row and by
        // group 1 to 3, so they are checked before anything else is converted.
        for (int r = 1; r <= kIconRows; ++r)
            for (int g = 1; g <= 3; ++g)
                ASSERT_EQ(std::string(BitTexts[r][g].digits, 8),
                          binary_of(record.bytes[(r - 1) * 3 + g - 1]));
        IconRecord packed;
        std::memset(packed.bytes, 0xA5, sizeof packed.bytes);
        PackIcon(bitmap, packed);
        ASSERT_EQ(std::memcmp(packed.bytes, record.bytes, kIconRecordBytes), 0) << "value " << v;
    }
}

TEST(IconConversion, WorkedRecordsUnpackToTheirCells) {
    IconRecord record = {};
    record.bytes[0] = 0x80;
    // Byte 2 is the last of row 1, so its lowest bit is column 24. Bytes 3 to 5 make up row 2:
    // 0x40 is column 2, 0x80 in the middle byte is column 9, and 0x03 is columns 23 and 24.
    record.bytes[2] = 0x01;
    record.bytes[3] = 0x40;
    record.bytes[4] = 0x80;
    record.bytes[5] = 0x03;
    IconBitmap bitmap;
    UnpackIcon(record, bitmap);
    const int on[][2] = {{1, 1}, {24, 1}, {2, 2}, {9, 2}, {23, 2}, {24, 2}};
    int set = 0;
    for (int c = 1; c <= kIconColumns; ++c)
        for (int r = 1; r <= kIconRows; ++r) set += IconCell(bitmap, c, r);
    // The total of six together with the six cells below rules out any further set cell.
    EXPECT_EQ(set, 6);
    for (const auto& cell : on) EXPECT_EQ(IconCell(bitmap, cell[0], cell[1]), 1);
}

TEST(IconConversion, SingleCellsPackIntoTheirByteAndBit) {
    struct Case {
        int column, row;
        uint8_t cell_value;
        int byte;
        uint8_t value;
    };
    // Cell (17, 7) goes to byte 6 * 3 + 16 / 8 = 20 as its top bit, 0x80. The values 255 and 2
    // show that the cell's own bits do not leak into the byte.
    const Case cases[] = {
        {1, 1, 1, 0, 0x80},   {8, 1, 1, 0, 0x01},    {9, 1, 1, 1, 0x80},   {24, 1, 1, 2, 0x01},
        {1, 20, 1, 57, 0x80}, {24, 20, 1, 59, 0x01}, {3, 2, 255, 3, 0x20}, {17, 7, 2, 20, 0x80},
    };
    for (const Case& k : cases) {
        IconBitmap bitmap = blank_bitmap();
        IconCell(bitmap, k.column, k.row) = k.cell_value;
        IconRecord record;
        // All bits start set, so PackIcon must clear those of blank cells and not merely add the
        // ones that are on.
        std::memset(record.bytes, 0xFF, sizeof record.bytes);
        PackIcon(bitmap, record);
        for (int b = 0; b < kIconRecordBytes; ++b)
            EXPECT_EQ(record.bytes[b], b == k.byte ? k.value : 0)
                << "cell (" << k.column << ", " << k.row << ") byte " << b;
        IconBitmap back;
        UnpackIcon(record, back);
        EXPECT_EQ(IconCell(back, k.column, k.row), 1);
    }
}

TEST(IconConversion, BlankIconsAndAnyNonZeroCellValue) {
    IconRecord record;
    std::memset(record.bytes, 0x5A, sizeof record.bytes);
    PackIcon(blank_bitmap(), record);
    for (uint8_t byte : record.bytes) EXPECT_EQ(byte, 0);

    // A lopsided picture with assorted "on" values comes back with every on cell 1.
    IconBitmap bitmap = blank_bitmap();
    // The values stay within 1..255, so an on cell is not stored as 0: at (15, 17) the product 255
    // leaves remainder 0 and the cell gets 1.
    for (int c = 1; c <= kIconColumns; ++c)
        for (int r = 1; r <= kIconRows; ++r)
            if (c <= r || c == 24 || r == 1)
                IconCell(bitmap, c, r) = static_cast<uint8_t>(1 + (c * r) % 255);
    PackIcon(bitmap, record);
    IconBitmap back;
    UnpackIcon(record, back);
    for (int c = 1; c <= kIconColumns; ++c)
        for (int r = 1; r <= kIconRows; ++r)
            ASSERT_EQ(IconCell(back, c, r), IconCell(bitmap, c, r) != 0 ? 1 : 0)
                << "cell (" << c << ", " << r << ")";
}

// The icon library file: 32 records back to back, icon k at byte (k - 1) * 60, no header.
class IconLibraryFile : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    TempFolder folder{"icon_library"};
    // Initialised from folder, so it must be declared after it.
    const std::string folder_ = folder.Path();
};

TEST_F(IconLibraryFile, IconsLieBackToBackWithoutHeader) {
    const std::string name = folder_ + "/ICONS.$$$";
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, name.c_str()), 0);
    for (int k = 1; k <= kLibraryIcons; ++k) {
        IconBitmap bitmap = blank_bitmap();
        // The pair does not repeat within 32 icons, as 24 and 20 have 120 as their least common
        // multiple, and it does not fall on (1, 1) either. Icon 1 marks (2, 2) and icon 32 marks
        // (9, 13).
        IconCell(bitmap, k % 24 + 1, k % 20 + 1) = 1;  // a different cell per icon
        IconCell(bitmap, 1, 1) = 1;
        IconRecord record;
        PackIcon(bitmap, record);
        ASSERT_EQ(WriteRecord(file, &record), 0);
    }
    // The file is closed before it is read back by other means, so that nothing written is still
    // waiting in a buffer.
    ASSERT_EQ(CloseRecordFile(file), 0);

    FILE* raw = std::fopen(name.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    // Larger than the 32 * 60 = 1920 bytes expected, so a header or trailing bytes would show in
    // the length.
    unsigned char bytes[2000];
    const size_t length = std::fread(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    ASSERT_EQ(length, static_cast<size_t>(kLibraryFileBytes));
    for (int k = 1; k <= kLibraryIcons; ++k) {
        IconRecord record;
        std::memcpy(record.bytes, bytes + (k - 1) * 60, 60);
        IconBitmap bitmap;
        UnpackIcon(record, bitmap);
        EXPECT_EQ(IconCell(bitmap, k % 24 + 1, k % 20 + 1), 1) << "icon " << k;
        EXPECT_EQ(IconCell(bitmap, 1, 1), 1) << "icon " << k;
    }
}

}  // namespace
