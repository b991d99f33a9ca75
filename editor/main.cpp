// main.cpp -- glyphwr, the icon editor: its usage, and the editor run as every program runs
// SPDX-License-Identifier: MIT
#include "editor/editor.h"
#include "platform/run.h"

// Starts the icon editor by handing RunProgram this usage text, the version, GlyphwrMain as the
// body and the address of CommandLineLibrary for the FILE argument.
static const char kUsage[] =
    "Usage: glyphwr [--help | --version]\n"
    "       glyphwr [FILE]\n"
    "The icon editor: draws 32 icons of 24 x 20 pixels with the mouse and saves them to an icon\n"
    "library file. It asks for the file in the terminal (Enter takes ICONS.$$$); FILE answers\n"
    "that question as if it were typed (a FILE that does not exist still asks whether to start\n"
    "a new one). It opens its window on the display named by DISPLAY or WAYLAND_DISPLAY.\n"
    "\n"
    "  FILE       the icon library file to edit, at most 67 characters (or a longer path\n"
    "             whose last part fits, opened from its folder)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// CommandLineLibrary starts out null, and while it is null LoadIconLibrary asks for the name; a
// value stored through the pointer passed here answers that prompt instead.
int main(int argc, char** argv) {
    return RunProgram("glyphwr", argc, argv, kUsage, GLYPH_VERSION, GlyphwrMain,
                      &CommandLineLibrary);
}
