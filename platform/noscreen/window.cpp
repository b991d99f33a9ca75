// window.cpp -- the window side of a program that shows no graphics screen (glyphlib): no window
// ever opens, so such a program links no display library
// SPDX-License-Identifier: MIT
#include "platform/backend.h"
#include "platform/frame.h"

namespace glyph {

static const char kNoScreen[] = "this program shows no graphics";

bool WindowCanOpen() {
    return false;
}

const char* WindowUnavailableText() {
    return kNoScreen;
}

bool PointerDevicePresent() {
    return false;
}

void WindowOpen(const char*) {
    FailToOpenWindow(kNoScreen);
}

void WindowClose() {}

bool WindowIsOpen() {
    return false;
}

void WindowPump() {
    WaitWithNoWindow();
}

void WindowWarpPointer(int, int) {}

int WindowWaitFd() {
    return -1;
}

int WindowServiceWhileWaiting() {
    return -1;
}

}  // namespace glyph
