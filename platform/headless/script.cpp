// script.cpp -- the headless stand-in's fresh start: every platform module back to power-on
// SPDX-License-Identifier: MIT
#include "platform/headless/script.h"

#include "platform/backend.h"
#include "platform/headless/resets.h"
#include "platform/internal.h"
#include "platform/signals.h"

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
