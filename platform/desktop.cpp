// desktop.cpp -- the window side for the programs: picks the backend for the session's display
// once, and hands every window operation to it
// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <cstdlib>

#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/program.h"

namespace glyph {

// The X server wherever the session names one. SDL only in a session with no X display at all,
// so that an X session never loads SDL's libraries (they bring sound, codecs and bus clients
// that glyph never uses, and most of a start-up's time).
static const DesktopWindow* backend() {
    static const DesktopWindow* chosen = nullptr;
    static bool decided = false;
    if (!decided) {
        decided = true;
        if (std::getenv("DISPLAY"))
            chosen = &kX11Window;
        else if (std::getenv("WAYLAND_DISPLAY"))
            chosen = &kSdlWindow;
    }
    return chosen;
}

bool WindowCanOpen() {
    return backend() && backend()->can_open();
}

const char* WindowUnavailableText() {
    if (!backend()) return "neither DISPLAY nor WAYLAND_DISPLAY names a display";
    return backend() == &kX11Window ? X11UnavailableText() : SdlUnavailableText();
}

bool PointerDevicePresent() {
    // Every display a window opens on has a core pointer.
    return WindowCanOpen();
}

void WindowOpen(const char* title) {
    if (!backend()) FailToOpenWindow("no display is named");
    backend()->open(title);
}

void WindowClose() {
    if (backend()) backend()->close();
}

bool WindowIsOpen() {
    return backend() && backend()->is_open();
}

void WindowPump() {
    if (WindowIsOpen()) {
        backend()->pump();
        return;
    }
    WaitWithNoWindow();
}

void WindowWarpPointer(int x, int y) {
    if (WindowIsOpen()) backend()->warp(x, y);
}

int WindowWaitFd() {
    return WindowIsOpen() ? backend()->wait_fd() : -1;
}

int WindowServiceWhileWaiting() {
    return WindowIsOpen() ? backend()->service_while_waiting() : -1;
}

}  // namespace glyph
