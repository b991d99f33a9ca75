// events.cpp -- the X backend's events: exposures and resizes noted at once, pointer moves,
// presses, releases, focus losses and closes queued in order for the driver calls that take them
// SPDX-License-Identifier: MIT
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/internal.h"
#include "platform/x11/x11.h"

namespace glyph {

namespace {

// Pointer events, focus losses and closes waiting for the driver calls that take them, in order.
constexpr int kQueueSize = 128;

enum QueuedKind : uint8_t { kDropped, kMove, kPress, kRelease, kFocusLost, kClose };

// One queued event: where the pointer was, in window pixels, and the screen pixel under it by the
// picture's place when the event came.
struct QueuedEvent {
    QueuedKind kind;
    uint8_t button;  // as X numbers it, for a press or a release
    int wx, wy;
    int x, y;
};

struct EventQueue {
    QueuedEvent events[kQueueSize];
    int first, count;
};

EventQueue queue;

}  // namespace

static uint8_t event_type(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;
}

// Motion, press, release and crossing events share the place of their coordinates.
static xcb_motion_notify_event_t pointer_event(const xcb_generic_event_t& event) {
    static_assert(sizeof(xcb_motion_notify_event_t) == sizeof(xcb_generic_event_t) - 4,
                  "a pointer event is a generic event without the full sequence");
    xcb_motion_notify_event_t e;
    std::memcpy(&e, &event, sizeof e);
    return e;
}

// A point's window coordinate from an event's 16-bit one and the root window's: past 32,767 in a
// window wider or taller than that, the event's reads as negative. The window's own place on the
// root lies within 16 bits, so the difference of the two, taken as 16 bits as the server took it,
// is that place, and the root coordinate less the place is the point's.
static int window_coordinate(int16_t in_window, int16_t on_root) {
    const auto place = static_cast<int16_t>(on_root - in_window);
    return on_root - place;
}

// Keeps a pointer event, a focus loss or a close for the driver calls; a move right after a move
// replaces it, so that a user moving the pointer while the program is busy fills nothing up.
static void queue_event(const QueuedEvent& event) {
    if (queue.count > 0 && event.kind == kMove) {
        QueuedEvent& last = queue.events[(queue.first + queue.count - 1) % kQueueSize];
        if (last.kind == kMove) {
            last = event;
            return;
        }
    }
    queue.events[(queue.first + queue.count) % kQueueSize] = event;
    ++queue.count;
}

// One event from the server: exposures and size changes are dealt with at once, what the driver
// must see in order is queued.
static void note_event(const xcb_generic_event_t& event) {
    switch (event_type(event)) {
        case XCB_EXPOSE:
            x11.need_full = true;
            if (reinterpret_cast<const xcb_expose_event_t&>(event).count == 0) x11.exposed = true;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (e.window == x11.window &&
                (e.width != x11.layout.window_w || e.height != x11.layout.window_h)) {
                LayOutFrame(e.width, e.height, x11.layout);
                x11.need_full = true;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == x11.window)
                x11.lost = true;
            break;
        case XCB_MOTION_NOTIFY:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const xcb_motion_notify_event_t e = pointer_event(event);
            if (e.event != x11.window) break;
            const bool press_or_release =
                event_type(event) == XCB_BUTTON_PRESS || event_type(event) == XCB_BUTTON_RELEASE;
            // A place from before the last warp is no longer where the pointer is.
            if (!press_or_release && x11.warp_sent &&
                static_cast<int32_t>(event.full_sequence - x11.warp_sequence) < 0)
                break;
            // A pointer that enters or leaves moves to where it crossed: one that jumps out of the
            // window leaves the cursor at the picture's edge nearest to it, mostly off the screen,
            // as a move there would. A crossing made by the window changing under a pointer that
            // stands still is no move.
            const bool crossing =
                event_type(event) == XCB_ENTER_NOTIFY || event_type(event) == XCB_LEAVE_NOTIFY;
            if (crossing && x11.pointer_known && e.root_x == x11.pointer_root_x &&
                e.root_y == x11.pointer_root_y)
                break;
            x11.pointer_known = true;
            x11.pointer_root_x = e.root_x;
            x11.pointer_root_y = e.root_y;
            x11.pointer_wx = window_coordinate(e.event_x, e.root_x);
            x11.pointer_wy = window_coordinate(e.event_y, e.root_y);
            QueuedEvent queued = {kMove, e.detail, x11.pointer_wx, x11.pointer_wy, 0, 0};
            if (event_type(event) == XCB_BUTTON_PRESS) queued.kind = kPress;
            if (event_type(event) == XCB_BUTTON_RELEASE) queued.kind = kRelease;
            FrameToScreen(x11.layout, queued.wx, queued.wy, queued.x, queued.y);
            queue_event(queued);
            break;
        }
        case XCB_FOCUS_OUT: {
            // A grab for a global shortcut moves the focus only for a moment.
            const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
            if (e.mode == XCB_NOTIFY_MODE_GRAB || e.mode == XCB_NOTIFY_MODE_UNGRAB ||
                e.detail == XCB_NOTIFY_DETAIL_INFERIOR)
                break;
            queue_event({kFocusLost, 0, 0, 0, 0, 0});
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (e.window == x11.window && e.type == x11.wm_protocols && e.format == 32 &&
                e.data.data32[0] == x11.wm_delete_window)
                queue_event({kClose, 0, 0, 0, 0, 0});
            break;
        }
        default: break;  // errors about requests that had no effect, and events not asked for
    }
}

// Notes the events the connection gives, until the queue is full: those it reads from the server
// without waiting, or (`queued_only`) only those it has read already.
static void read_events(bool queued_only) {
    while (queue.count < kQueueSize) {
        xcb_generic_event_t* event = queued_only ? xcb_poll_for_queued_event(x11.connection)
                                                 : xcb_poll_for_event(x11.connection);
        if (!event) break;
        note_event(*event);
        std::free(event);
    }
    if (xcb_connection_has_error(x11.connection)) x11.lost = true;
}

void X11ReadEvents() {
    read_events(false);
}

void X11ReadQueuedEvents() {
    read_events(true);
}

// Hands one queued event to the driver. True when it changed the buttons or closed the window.
static bool hand_over(const QueuedEvent& event) {
    switch (event.kind) {
        case kMove: FeedPointer(x11.pointer, event.wx, event.wy, event.x, event.y); return false;
        case kPress:
        case kRelease: {
            const uint16_t bit = PointerButtonBit(event.button);
            if (!bit) return false;
            const bool changed = PointerButtonChanged(x11.pointer, bit, event.kind == kPress);
            FeedPointer(x11.pointer, event.wx, event.wy, event.x, event.y);
            return changed;
        }
        case kFocusLost: return ReleaseButtonsOnFocusLoss(x11.pointer);
        case kClose: MouseDriverCloseRequested(); return true;
        default: return false;  // a move that a warp made stale
    }
}

bool X11TakeEvents() {
    bool news = false;
    while (queue.count > 0) {
        const QueuedEvent event = queue.events[queue.first];
        queue.first = (queue.first + 1) % kQueueSize;
        --queue.count;
        if (event.kind == kDropped) continue;
        news = true;
        if (hand_over(event)) break;
    }
    return news;
}

void X11DropQueuedMoves() {
    for (int i = 0; i < queue.count; ++i) {
        QueuedEvent& event = queue.events[(queue.first + i) % kQueueSize];
        if (event.kind == kMove) event.kind = kDropped;
    }
}

bool X11QueueFull() {
    return queue.count == kQueueSize;
}

void X11ClearQueue() {
    queue.first = queue.count = 0;
}

}  // namespace glyph
