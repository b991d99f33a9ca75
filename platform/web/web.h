// web.h -- what the web backend's two halves share: the terminal side shows the window's pending
// drawing before it waits for typed input, and both wait through the page's side (host/waits.mjs)
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// What a wait in the page may end on.
enum WebWaitFor : int {
    kWebWaitPointer = 1,  // a pointer event on the canvas
    kWebWaitKeys = 2,     // a typed key or line in the page's terminal
    kWebWaitResize = 4,   // the canvas changed size
};

// Yields to the browser until something in `wake_on` happens, or `timeout_ms` has passed (-1: no
// time limit). The tab uses no CPU meanwhile.
void WebWait(int wake_on, int timeout_ms);

// Lays the picture out afresh when the canvas has changed size and shows drawing not yet shown.
// Pointer events stay queued for the next driver call. Nothing when no window is open.
void WebServiceWindow();

}  // namespace glyph
