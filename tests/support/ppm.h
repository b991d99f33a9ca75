// ppm.h -- the one reader of the binary PPM screenshots (P6, 8 bits a channel) that the real-window
// tests take of the X screen with ImageMagick's import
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
