// main.cpp -- glyphtry, the icon menu demonstration: its usage, and the demonstration run as
// every program runs
// SPDX-License-Identifier: MIT
#include "demo/demo.h"
#include "platform/run.h"

// Passes the command line, this help text and the demonstration's entry point to RunProgram, whose
// result becomes the exit code.
static const char kUsage[] =
    "Usage: glyphtry [--help | --version]\n"
    "       glyphtry [FILE]\n"
    "The icon menu demonstration: shows up to five icons of an icon library file as a menu and\n"
    "reports every mouse press until the exit icon is chosen. It asks in the terminal where its\n"
    "parameters come from (A typed, B a parameter file, C built in, with glyphtry.dat); FILE\n"
    "answers B with that parameter file, as if it were typed. GLYPHMNU.DOC tells more.\n"
    "\n"
    "  FILE       a demo parameter file: the library's name, icon numbers, the exit position\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int main(int argc, char** argv) {
    // GlyphtryMain takes no arguments, so FILE reaches it through CommandLineParamFile, which must
    // be set before it runs: it checks that name first, and a null pointer makes the dialogue ask
    // A/B/C.
    return RunProgram("glyphtry", argc, argv, kUsage, GLYPH_VERSION, GlyphtryMain,
                      &CommandLineParamFile);
}
