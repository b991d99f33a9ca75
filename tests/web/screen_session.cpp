// screen_session.cpp -- one whole session of a program on the headless stand-in, for the web page's
// tests: the typed input is standard input, the pointer readings "x,y,buttons" are the arguments
// after the first. Writes the picture a desktop window shows when the readings have run out (the
// framebuffer with the driver's cursor composed over it) to the file named first, as 640 x 350
// palette indices, row by row. Built once for each program.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/screen.h"

#if GLYPH_SESSION_DEMO
#include "demo/demo.h"
static int run_program() {
    return GlyphtryMain();
}
#else
#include "editor/editor.h"
static int run_program() {
    return GlyphwrMain();
}
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: screen_session PICTURE_FILE [x,y,buttons ...] < typed_input\n", stderr);
        return 2;
    }
    std::vector<ScriptStep> steps;
    for (int i = 2; i < argc; ++i) {
        unsigned x = 0, y = 0, buttons = 0;
        if (std::sscanf(argv[i], "%u,%u,%u", &x, &y, &buttons) != 3) {
            std::fprintf(stderr, "screen_session: not a reading: %s\n", argv[i]);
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

    static uint8_t picture[kScreenWidth * kScreenHeight];
    const uint8_t* pixels = ScreenPixels();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) picture[i] = pixels[i];
    ComposeCursor(MouseCursorView(), picture);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(picture, 1, sizeof picture, out) != sizeof picture ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "screen_session: cannot write %s\n", argv[1]);
        return 2;
    }
    std::fputs(HeadlessTranscript(), stdout);
    return code;
}
