// headless_run.cpp -- runs a whole program on the headless stand-in as its own process, so a test
// can run it as an unprivileged user, or compare its screen with another backend's. Arguments: an
// optional --picture=FILE, then pointer readings "x,y,buttons" (or "close"); the typed input is
// standard input. Writes the console transcript to standard output and exits with the program's
// exit code. With --picture, it also writes the picture a desktop window shows at the end (the
// framebuffer with the driver's cursor composed over it) to FILE, as 640 x 350 palette indices,
// row by row; or, for a FILE named *.ppm, in its colours as a binary PPM, which ImageMagick reads.
// Built for the editor, and for the demonstration with GLYPH_SESSION_DEMO.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"
#include "tests/support/cursor_picture.h"
#include "tests/support/ppm.h"

#if GLYPH_SESSION_DEMO
#include "demo/demo.h"
static int run_program() {
    return GlyphtryMain();
}
#else
#include "editor/editor.h"

using namespace glyph;
static int run_program() {
    return GlyphwrMain();
}
#endif

static bool write_picture(const char* path) {
    static uint8_t picture[kScreenWidth * kScreenHeight];
    std::memcpy(picture, ScreenPixels(), sizeof picture);
    ComposeCursor(MouseCursorView(), picture);
    const size_t length = std::strlen(path);
    if (length > 4 && std::strcmp(path + length - 4, ".ppm") == 0)
        return WriteEgaPpm(path, picture, kScreenWidth, kScreenHeight);
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(picture, 1, sizeof picture, out) == sizeof picture;
    return std::fclose(out) == 0 && written;
}

int main(int argc, char** argv) {
    const char* picture_path = nullptr;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--picture=", 10) == 0) {
        picture_path = argv[1] + 10;
        first = 2;
    }
    std::vector<ScriptStep> steps;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "close") == 0) {
            steps.push_back({ScriptStep::kClose, 0, 0, 0});
            continue;
        }
        unsigned x = 0, y = 0, buttons = 0;
        if (std::sscanf(argv[i], "%u,%u,%u", &x, &y, &buttons) != 3) {
            std::fprintf(stderr, "headless_run: not a reading: %s\n", argv[i]);
            return 2;
        }
        steps.push_back({ScriptStep::kReading, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                         static_cast<uint16_t>(buttons)});
    }
    std::string input;
    int ch;
    while ((ch = std::getchar()) != EOF) input.push_back(static_cast<char>(ch));

    HeadlessReset();
    HeadlessSetInput(input.c_str());
    HeadlessSetPointerScript(steps.data(), static_cast<int>(steps.size()));
    const int code = run_program();
    if (picture_path && !write_picture(picture_path)) {
        std::fprintf(stderr, "headless_run: cannot write %s\n", picture_path);
        return 2;
    }
    std::fputs(HeadlessTranscript(), stdout);
    return code;
}
