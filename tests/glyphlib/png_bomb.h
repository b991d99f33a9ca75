// png_bomb.h -- a small PNG of 24 x 20 RGBA pixels whose image data inflates to any size (a
// compression bomb), made in a moment: one block of zeros compressed once with a full flush and
// repeated, so no large buffer is ever compressed or held.
// SPDX-License-Identifier: MIT
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace png_bomb {

inline void put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

inline void chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
                  size_t length) {
    put32(out, uint32_t(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The PNG whose IDAT inflates to `inflated` bytes (rounded up to whole MiB), all zeros: the 20
// filtered rows of the picture (black, transparent), then zeros past them.
inline std::vector<unsigned char> Make(uint64_t inflated) {
    constexpr size_t kBlock = 1 << 20;
    std::vector<unsigned char> zeros(kBlock, 0), piece(kBlock);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);  // raw: no header
    stream.next_in = zeros.data();
    stream.avail_in = uInt(kBlock);
    stream.next_out = piece.data();
    stream.avail_out = uInt(piece.size());
    deflate(&stream, Z_FULL_FLUSH);
    piece.resize(piece.size() - stream.avail_out);
    deflateEnd(&stream);
    const uint64_t blocks = (inflated + kBlock - 1) / kBlock;
    std::vector<unsigned char> data = {0x78, 0xDA};
    for (uint64_t i = 0; i < blocks; ++i) data.insert(data.end(), piece.begin(), piece.end());
    // The last block, empty and final, then the Adler-32 of all those zeros: a stays 1, b counts
    // the bytes.
    const unsigned char kEnd[] = {0x03, 0x00};
    data.insert(data.end(), kEnd, kEnd + 2);
    const uint64_t total = blocks * kBlock;
    put32(data, uint32_t((total % 65521) << 16 | 1));

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13] = {0, 0, 0, 24, 0, 0, 0, 20, 8, 6, 0, 0, 0};
    chunk(out, "IHDR", header, sizeof header);
    // IDAT chunks of at most 1 MiB, as encoders write them.
    for (size_t at = 0; at < data.size(); at += kBlock) {
        const size_t length = data.size() - at < kBlock ? data.size() - at : kBlock;
        chunk(out, "IDAT", data.data() + at, length);
    }
    chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace png_bomb
