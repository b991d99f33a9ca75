// main.cpp -- glyphwr, the icon editor: starts the platform, runs the editor, returns its exit code
#include <cstdio>
#include <exception>

#include "editor/editor.h"
#include "platform/options.h"
#include "platform/program.h"

static const char kUsage[] =
    "Usage: glyphwr [--help | --version]\n"
    "The icon editor: draws 32 icons of 24 x 20 pixels with the mouse and saves them to an icon\n"
    "library file. It asks for the file in the terminal (Enter takes ICONS.$$$) and opens its\n"
    "window on the display named by DISPLAY or WAYLAND_DISPLAY.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int main(int argc, char** argv) {
    SetProgramName("glyphwr");
    const int answered = AnswerOptions(argc, argv, kUsage, GLYPH_VERSION);
    if (answered >= 0) return answered;
    int code = 0;
    try {
        PlatformStart();
        code = GlyphwrMain();
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphwr: %s\n", failure.what());
        code = 1;
    } catch (...) {
        std::fputs("glyphwr: stopped by an unexpected failure\n", stderr);
        code = 1;
    }
    PlatformShutdown();
    return code;
}
