// psf2font.cpp -- placeholder until the converter lands: writes blank fonts
#include <cstdio>
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    FILE* out = std::fopen(argv[3], "w");
    if (!out) return 1;
    std::fprintf(out, "#include \"platform/screen.h\"\nconst uint8_t kFont8x8[256][8] = {};\nconst uint8_t kFont8x14[256][14] = {};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
