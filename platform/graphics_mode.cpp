// graphics_mode.cpp -- the graphics mode set and left: the picture, the console's cursor and the window
// SPDX-License-Identifier: MIT
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace glyph {

// Setting a video mode clears the picture and puts the console's cursor at column 1, row 1; on
// this machine it also opens the window that shows the picture.
void StartGraphics(int driver, int mode, const char* driver_path) {
    (void)driver;
    (void)mode;
    (void)driver_path;
    ScreenModeSet(true);
    ConsoleGraphicsStarted();
    WindowOpen(ProgramName());
}

void CloseGraphics() {
    if (WindowIsOpen()) WindowClose();
    const bool was_active = GraphicsActive();
    ScreenModeSet(false);
    if (was_active) ConsoleGraphicsClosed();
}

}  // namespace glyph
