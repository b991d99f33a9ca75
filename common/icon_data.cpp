// icon_data.cpp -- packing and unpacking icons between the editable bitmap and the 60-byte record
// SPDX-License-Identifier: MIT
#include "common/icon_data.h"

namespace glyph {

const uint16_t BitWeights[9] = {0, 128, 64, 32, 16, 8, 4, 2, 1};

BitText BitTexts[kIconRows + 1][4];

void PackIcon(const IconBitmap& bitmap, IconRecord& record) {
    for (int r = 1; r <= kIconRows; ++r)
        for (int g = 1; g <= 3; ++g) record.bytes[RecordByte(r, g)] = 0;
    // Each weight is added at most once to a byte that starts at 0, so adding sets the bit.
    for (int r = 1; r <= kIconRows; ++r) {
        for (int g = 1; g <= 3; ++g) {
            for (int c = 8 * (g - 1) + 1; c <= 8 * g; ++c) {
                if (IconCell(bitmap, c, r) != 0) {
                    uint8_t& byte = record.bytes[RecordByte(r, g)];
                    byte = static_cast<uint8_t>(byte + BitWeights[c - 8 * (g - 1)]);
                }
            }
        }
    }
}

void UnpackIcon(const IconRecord& record, IconBitmap& bitmap) {
    for (int r = 1; r <= kIconRows; ++r)
        for (int g = 1; g <= 3; ++g) BitTexts[r][g] = ByteToBits(record.bytes[RecordByte(r, g)]);
    for (int r = 1; r <= kIconRows; ++r) {
        for (int c = 1; c <= kIconColumns; ++c) {
            const int g = (c - 1) / 8 + 1;
            const int p = c - 8 * (g - 1);
            IconCell(bitmap, c, r) = BitTexts[r][g].digits[p - 1] == '1' ? 1 : 0;
        }
    }
}

BitText ByteToBits(uint8_t value) {
    static const char digit_text[2] = {'0', '1'};
    BitText result = {{'0', '0', '0', '0', '0', '0', '0', '0'}};
    unsigned v = value;
    int p = 8;
    unsigned q;
    do {
        q = v / 2;
        result.digits[p - 1] = digit_text[v % 2];
        v = q;
        --p;
    } while (q != 0 && p != 0);
    return result;
}

}  // namespace glyph
