// screen_check.cpp -- checks a screenshot of glyphtry's window against the menu and report line it
// must show, computed straight from the icon library file's bits
//
// Usage: screen_check SHOT.ppm LEFT TOP WIDTH HEIGHT LIBRARY ICONS [REPORT]
//   SHOT.ppm               the screenshot (binary PPM)
//   LEFT TOP WIDTH HEIGHT  where the 640 x 350 picture lies in the screenshot (any whole scale)
//   ICONS                  library icon numbers in menu order, comma-separated ("8,1,10,20")
//   REPORT                 the text expected at console column 20, row 10
// Checks every pixel of the top-left 48 x 150 corner (icons blue on light green, the rest black)
// and, given REPORT, every pixel of its 8 x 14 cells (light grey on black). Exit code 0 when all
// match; otherwise 1, with the first mismatches on standard error.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "tests/support/ppm.h"

using namespace glyph;

int main(int argc, char** argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr,
                     "usage: screen_check SHOT.ppm LEFT TOP WIDTH HEIGHT LIBRARY ICONS [REPORT]\n");
        return 2;
    }
    Picture shot;
    if (!ReadPpm(argv[1], shot)) {
        std::fprintf(stderr, "screen_check: cannot read %s\n", argv[1]);
        return 2;
    }
    const int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (width < kScreenWidth || height < kScreenHeight || left < 0 || top < 0 ||
        left + width > shot.width || top + height > shot.height) {
        std::fprintf(stderr, "screen_check: the picture %dx%d+%d+%d is not inside the %dx%d shot\n",
                     width, height, left, top, shot.width, shot.height);
        return 2;
    }

    std::vector<unsigned char> library(1920);
    FILE* in = std::fopen(argv[6], "rb");
    if (in == nullptr || std::fread(library.data(), 1, library.size(), in) != library.size()) {
        std::fprintf(stderr, "screen_check: cannot read 32 icons from %s\n", argv[6]);
        return 2;
    }
    std::fclose(in);

    std::vector<int> icons;
    for (const char* p = argv[7]; *p != '\0';) {
        icons.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (p == nullptr) break;
        ++p;
    }

    // Expected palette index of each picture pixel that is checked; -1 where nothing is expected.
    std::vector<int> expected(size_t(kScreenWidth) * kScreenHeight, -1);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 48; ++x) expected[size_t(y) * kScreenWidth + x] = kBlack;
    for (size_t i = 0; i < icons.size(); ++i) {
        const unsigned char* record = &library[size_t(icons[i] - 1) * 60];
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column) {
                const bool set =
                    record[(row - 1) * 3 + (column - 1) / 8] & (0x80 >> ((column - 1) % 8));
                const int x = 10 + column, y = 10 + 25 * int(i) + row;
                expected[size_t(y) * kScreenWidth + x] = set ? kBlue : kLightGreen;
            }
    }
    if (argc == 9) {
        const std::string report = argv[8];
        for (size_t i = 0; i < report.size(); ++i)
            for (int dy = 0; dy < 14; ++dy)
                for (int dx = 0; dx < 8; ++dx) {
                    const int x = 8 * (19 + int(i)) + dx, y = 14 * 9 + dy;
                    const bool set =
                        kFont8x14[static_cast<unsigned char>(report[i])][dy] & (0x80 >> dx);
                    if (x < kScreenWidth)
                        expected[size_t(y) * kScreenWidth + x] = set ? kLightGrey : kBlack;
                }
    }

    // Each picture pixel is sampled at the middle of the block it was scaled to.
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int want = expected[size_t(y) * kScreenWidth + x];
            if (want < 0) continue;
            const int sx = left + (2 * x + 1) * width / (2 * kScreenWidth);
            const int sy = top + (2 * y + 1) * height / (2 * kScreenHeight);
            const unsigned char* p = &shot.rgb[(size_t(sy) * shot.width + sx) * 3];
            const uint32_t got = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            if (got != kEgaPalette[want] && ++wrong <= 5)
                std::fprintf(stderr,
                             "screen_check: pixel (%d, %d) is #%06x, expected #%06x (colour %d)\n",
                             x, y, got, kEgaPalette[want], want);
        }
    if (wrong > 0) std::fprintf(stderr, "screen_check: %d pixels differ\n", wrong);
    return wrong == 0 ? 0 : 1;
}
