// icon_data.h -- the one icon representation both programs share: unpacked bitmap, packed record,
// and the icon library file of 32 records
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

constexpr int kIconColumns = 24;
constexpr int kIconRows = 20;
constexpr int kIconCells = kIconColumns * kIconRows;
constexpr int kIconRecordBytes = 60;  // 20 rows of 3 bytes
constexpr int kLibraryIcons = 32;     // records in an icon library file
constexpr int kLibraryFileBytes = kLibraryIcons * kIconRecordBytes;  // 1,920 bytes as written

// The icon library file: IconRecords back to back, icon k at byte (k - 1) * 60, no header, count
// or trailer. Readers take the record count as the length div 60 and accept exactly 32, so bytes
// after the 1,920th are never read. A new library is 32 blank (all-zero) records.
constexpr bool LibraryRecordCountLoads(long long records) {
    return records == kLibraryIcons;
}
constexpr bool LibraryFileSizeLoads(long long bytes) {
    return LibraryRecordCountLoads(bytes / kIconRecordBytes);
}
// The sizes that load, in words for a message.
constexpr char kLibrarySizeWords[] = "32 (1,920 to 1,979 bytes)";
static_assert(kLibraryFileBytes == 1920 && LibraryFileSizeLoads(1979) &&
                  !LibraryFileSizeLoads(1980) && !LibraryFileSizeLoads(1919),
              "kLibrarySizeWords names the sizes that load");

// Tables indexed from 1 (icons, columns, rows, bar buttons) are declared with one more element
// than they hold; element 0 is unused.

// One unpacked icon: 24 columns x 20 rows of cells, 0 off, anything else on, stored column by
// column: cell (c, r) is element (c - 1) * 20 + (r - 1).
struct IconBitmap {
    uint8_t cells[kIconCells];
};

// One packed icon: row r, group g (columns 8g - 7 .. 8g) is byte (r - 1) * 3 + (g - 1); the group's
// leftmost column is the most significant bit. This is the file format.
struct IconRecord {
    uint8_t bytes[kIconRecordBytes];
};
static_assert(sizeof(IconRecord) == 60, "an icon record is 60 bytes on disk");
static_assert(sizeof(IconBitmap) == 480, "an icon bitmap is 480 cells");

// Cell (column, row) of a bitmap, both counted from 1.
inline uint8_t& IconCell(IconBitmap& bitmap, int column, int row) {
    return bitmap.cells[(column - 1) * kIconRows + (row - 1)];
}
inline uint8_t IconCell(const IconBitmap& bitmap, int column, int row) {
    return bitmap.cells[(column - 1) * kIconRows + (row - 1)];
}

// Weight of the k-th column of a group, counted from the left (index 1..8).
extern const uint16_t BitWeights[9];

// The byte of a record that holds row `row`, group `group` (both counted from 1).
constexpr int RecordByte(int row, int group) {
    return (row - 1) * 3 + (group - 1);
}
// Cell (column, row) of a packed record's 60 bytes, read and set one at a time, for code that
// keeps its icons packed (the kit's face).
inline bool RecordCell(const uint8_t* bytes, int column, int row) {
    return (bytes[RecordByte(row, (column - 1) / 8 + 1)] & BitWeights[(column - 1) % 8 + 1]) != 0;
}
inline void SetRecordCell(uint8_t* bytes, int column, int row, bool on) {
    uint8_t& byte = bytes[RecordByte(row, (column - 1) / 8 + 1)];
    const uint8_t bit = static_cast<uint8_t>(BitWeights[(column - 1) % 8 + 1]);
    byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
}

// Eight characters "0"/"1", most significant bit first (not NUL-terminated).
struct BitText {
    char digits[8];
};

// Writes all 60 bytes of the record from the bitmap; any non-zero cell is on.
void PackIcon(const IconBitmap& bitmap, IconRecord& record);
// Writes all 480 cells of the bitmap, each 0 or 1. Works through BitTexts (module storage).
void UnpackIcon(const IconRecord& record, IconBitmap& bitmap);
// The value in binary, leading zeros included.
BitText ByteToBits(uint8_t value);

// Per-row, per-group digit texts of the record being unpacked (index [1..20][1..3]).
extern BitText BitTexts[kIconRows + 1][4];

}  // namespace glyph
#pragma GCC visibility pop
