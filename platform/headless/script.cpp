// script.cpp -- the headless stand-in's fresh start: every platform module back to power-on
#include "platform/headless/script.h"

#include "platform/backend.h"

namespace glyph {

void HeadlessReset() {
    WindowClose();
    HeadlessWindowReset();
    ScreenReset();
    ConsoleReset();
    FilesReset();
    HeadlessTerminalReset();
    MouseDriverReset();
    SignalsReset();
}

int HeadlessDriverCalls(MouseDriverCall* calls, int max) {
    return MouseDriverCalls(calls, max);
}

void HeadlessClearDriverCalls() {
    MouseDriverClearCalls();
}

}  // namespace glyph
