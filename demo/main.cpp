// main.cpp -- glyphtry, the icon menu demonstration
#include <cstdio>
#include <exception>

#include "demo/demo.h"
#include "platform/options.h"
#include "platform/program.h"

static const char kUsage[] =
    "Usage: glyphtry [--help | --version]\n"
    "The icon menu demonstration: shows up to five icons of an icon library file as a menu and\n"
    "reports every mouse press until the exit icon is chosen. It asks in the terminal where its\n"
    "parameters come from (A typed, B a parameter file, C built in, with glyphtry.dat).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int main(int argc, char** argv) {
    SetProgramName("glyphtry");
    const int answered = AnswerOptions(argc, argv, kUsage, GLYPH_VERSION);
    if (answered >= 0) return answered;
    int code = 0;
    try {
        PlatformStart();
        code = GlyphtryMain();
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphtry: %s\n", failure.what());
        code = 1;
    } catch (...) {
        std::fputs("glyphtry: stopped by an unexpected failure\n", stderr);
        code = 1;
    }
    PlatformShutdown();
    return code;
}
