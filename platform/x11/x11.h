// x11.h -- what the X backend's files share: the connection and window record, and the calls
// between its presenter (present.cpp), its event queue (events.cpp) and its window (window.cpp)
// SPDX-License-Identifier: MIT
#pragma once
#include <xcb/xcb.h>

#include <cstdint>

#include "platform/frame.h"

namespace glyph {

// The connection, the window and what both the presenter and the events change.
struct X11Window {
    xcb_connection_t* connection;
    const xcb_screen_t* screen;
    xcb_window_t window;
    bool open;
    bool lost;  // the connection broke or the window was destroyed by another client
    xcb_atom_t wm_protocols, wm_delete_window;
    uint32_t colours[16];         // the EGA palette as the window's pixels, in the server's order
    uint32_t pixmap_colours[16];  // the same for the server's 24-bit pixmap
    FrameLayout layout;
    bool need_full;  // an exposure or a resize: the next frame is drawn whole
    FramePacing pacing;
    PointerTrack pointer;  // as fed to the driver, buttons held, the warp whose echo is not news
    // Where the newest event read put the pointer, in window pixels and on the root window.
    bool pointer_known;
    int pointer_wx, pointer_wy;
    int pointer_root_x, pointer_root_y;
};

// One record for the three files, none of which owns it more than the others.
inline X11Window x11{};

// ---- present.cpp

// Sets up the server's copy of the picture on a server with the rendering extension (0.6 or
// later, for transforms and filters); elsewhere, or when the server refuses any of it, frames are
// sent as an image of the window. `visual` is the window's.
void X11StartPicture(xcb_visualid_t visual);

// Lets go of what X11StartPicture made on this side; the server's part goes with the connection.
void X11StopPicture();

// Presents a frame when the picture or the cursor has changed and one is due.
void X11PresentIfDue();

// The milliseconds a wait may last: until the next frame is due when there is a picture to show,
// otherwise for as long as nothing happens (-1).
int X11WaitLimitMs();

// ---- events.cpp

// Takes what the server has sent, without waiting, until the queue is full; notes a broken
// connection as lost.
void X11ReadEvents();

// The same for the events the connection has read already and nothing more: a reply waited for
// brings the events sent before it into the connection's queue, where a wait on its descriptor
// would not see them.
void X11ReadQueuedEvents();

// Hands queued events to the driver up to the first change of the buttons or a close, so that
// every press and release is seen by a poll of its own. True when any was news.
bool X11TakeEvents();

// Drops the moves waiting in the queue: the driver has moved the pointer to a point of its own.
void X11DropQueuedMoves();

// True when no more events can be queued until the driver takes some.
bool X11QueueFull();

// Empties the queue, for a new window.
void X11ClearQueue();

}  // namespace glyph
