// screen_image.cpp -- hashes and PNG files of the screen for the golden screen tables
// SPDX-License-Identifier: MIT
#include "tests/editor/screen_image.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/screen.h"

using namespace glyph;

// Turns a buffer of palette indices, one byte per pixel and row by row, into either a short
// fingerprint or a PNG file. The hash covers the indices and not the colours, so a change to the
// palette leaves it as it was. The PNG is built whole in memory from chunks that carry their own
// length and checksum, and the file is opened only once compression has succeeded.
std::string ScreenHash(const uint8_t* pixels) {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        hash ^= pixels[i];
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

static void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The length counts the data alone, but the CRC covers the type as well, so the two are joined
// first. An empty IEND still gets a CRC over its four type bytes.
static void put_chunk(std::vector<uint8_t>& out, const char* type,
                      const std::vector<uint8_t>& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_u32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

bool WriteScreenPng(const std::string& path, const uint8_t* pixels) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, kScreenWidth);
    put_u32(header, kScreenHeight);
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, palette, no interlace
    put_chunk(png, "IHDR", header);
    std::vector<uint8_t> palette;
    for (uint32_t rgb : kEgaPalette) {
        palette.insert(palette.end(), {static_cast<uint8_t>(rgb >> 16),
                                       static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
    put_chunk(png, "PLTE", palette);
    std::vector<uint8_t> raw;
    for (int y = 0; y < kScreenHeight; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), pixels + y * kScreenWidth, pixels + (y + 1) * kScreenWidth);
    }
    // compress2 replaces this upper bound with the real length, hence the resize before the chunk
    // is written.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        return false;
    }
    packed.resize(packed_size);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only then.
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}
