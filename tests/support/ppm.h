// ppm.h -- binary PPM pictures (P6, 8 bits a channel): the one reader of the real-window tests'
// screenshots, and the one writer of the pictures that ImageMagick holds them against
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, row by row
    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};

// False when the file cannot be read, is no P6 picture of 8-bit channels, or is cut short.
inline bool ReadPpm(const std::string& path, Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    int max_value = 0;
    const bool header =
        std::fscanf(file, "P6 %d %d %d", &picture.width, &picture.height, &max_value) == 3 &&
        max_value == 255 && picture.width > 0 && picture.height > 0 && std::fgetc(file) != EOF;
    picture.rgb.clear();
    if (header) picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    const bool body =
        header && std::fread(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
    std::fclose(file);
    return body;
}

// The sixteen EGA colours as 0xRRGGBB, written out here rather than taken from the platform, so
// that a wrong colour there shows in the screenshots.
constexpr uint32_t kPpmEgaColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Writes `indices` (width x height palette indices, row by row) as a P6 picture in the EGA
// colours. False when the file cannot be written whole.
inline bool WriteEgaPpm(const std::string& path, const uint8_t* indices, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        const uint32_t colour = kPpmEgaColours[indices[i] & 0x0F];
        rgb[3 * i] = static_cast<uint8_t>(colour >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(colour);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0 &&
                         std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && written;
}
