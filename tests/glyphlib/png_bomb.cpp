// png_bomb.cpp -- writes to standard output a PNG icon whose data inflates to N MiB
// Usage: png_bomb MIB
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>

#include "tests/glyphlib/png_bomb.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_bomb MIB\n");
        return 2;
    }
    const std::vector<unsigned char> png = png_bomb::Make(uint64_t(std::atoll(argv[1])) << 20);
    return std::fwrite(png.data(), 1, png.size(), stdout) == png.size() ? 0 : 1;
}
