// window.cpp -- the window side of a program that shows no graphics screen (glyphlib): no window
// ever opens, so such a program links no display library
#include "platform/backend.h"
#include "platform/frame.h"

bool WindowCanOpen() {
    return false;
}

bool PointerDevicePresent() {
    return false;
}

void WindowOpen(const char*) {
    FailToOpenWindow("this program shows no graphics");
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
