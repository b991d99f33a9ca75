// desktop.h -- the two desktop window backends behind backend.h's one window side: the X server
// spoken to directly wherever there is an X display, SDL (loaded only then) where there is none.
// Every other backend is chosen by what a target links; this one choice is made at run time,
// because only the session tells whether its display is X or Wayland
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// One backend's window operations, each with the contract of its namesake in backend.h.
struct DesktopWindow {
    bool (*can_open)();
    void (*open)(const char* title);
    void (*close)();
    bool (*is_open)();
    void (*pump)();
    void (*warp)(int x, int y);
    int (*wait_fd)();
    int (*service_while_waiting)();
};

// x11/window.cpp (with present.cpp and events.cpp): a window on the X display named by DISPLAY.
extern const DesktopWindow kX11Window;
// sdl/window.cpp: a window through SDL, whose library is loaded by the first can_open.
extern const DesktopWindow kSdlWindow;

// Why the last can_open of each said no, in the user's words.
const char* X11UnavailableText();
const char* SdlUnavailableText();

}  // namespace glyph
