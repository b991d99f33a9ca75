// window.cpp -- the graphics screen as a window on an X display, spoken to directly: the
// connection, the window and its operations for the desktop; a poll with nothing to do sleeps
// until the display or a signal has news. Frames are in present.cpp, events in events.cpp
// SPDX-License-Identifier: MIT
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/x11/transform.h"
#include "platform/x11/x11.h"

namespace glyph {

namespace {

// Writing to a connection the server has dropped raises SIGPIPE, which would end the program
// before the loss could be told from anything else. So the signal is held while the backend talks
// to the server, and one raised by the connection's loss is taken back.
class PipeGuard {
public:
    PipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~PipeGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        if (!sigismember(&saved_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE) && x11.connection &&
            xcb_connection_has_error(x11.connection)) {
            const timespec now = {0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t saved_;
};

}  // namespace

static bool server_is_native_order(const xcb_setup_t* setup) {
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return setup->image_byte_order ==
           (first == 1 ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST);
}

static uint32_t channel(uint32_t value8, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctz(mask);
    int bits = __builtin_popcount(mask);
    uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

// The palette as pixels of a visual with these channel masks, in the byte order the server reads.
static void map_colours(uint32_t red, uint32_t green, uint32_t blue, bool native, uint32_t* out) {
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = kEgaPalette[i];
        uint32_t pixel = channel((rgb >> 16) & 0xFF, red) | channel((rgb >> 8) & 0xFF, green) |
                         channel(rgb & 0xFF, blue);
        out[i] = native ? pixel : __builtin_bswap32(pixel);
    }
}

// Why the last connection failed, for X11UnavailableText.
static char unavailable_text[512];

static bool connect_to_display() {
    if (x11.connection) return true;
    int screen_number = 0;
    errno = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    const int connect_errno = errno;
    const char* name = std::getenv("DISPLAY");
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const char* why = error == XCB_CONN_CLOSED_PARSE_ERR ? "that is not the name of a display"
                          : error == XCB_CONN_CLOSED_INVALID_SCREEN ? "it has no such screen"
                          : connect_errno != 0 ? SystemErrorWords(connect_errno)
                                               : "the server refused the connection";
        std::snprintf(unavailable_text, sizeof unavailable_text,
                      "the X display \"%s\" could not be reached: %s", name ? name : "", why);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        std::snprintf(unavailable_text, sizeof unavailable_text,
                      "the X display \"%s\" has no such screen", name ? name : "");
        return false;
    }
    x11.connection = connection;
    x11.screen = screens.data;
    return true;
}

const char* X11UnavailableText() {
    return unavailable_text;
}

static void disconnect() {
    if (x11.connection) xcb_disconnect(x11.connection);
    x11.connection = nullptr;
    x11.screen = nullptr;
}

[[noreturn]] static void fail_to_open(const char* why) {
    disconnect();
    FailToOpenWindow(why);
}

// ---- the window's operations

static bool can_open() {
    PipeGuard guard;
    return connect_to_display();
}

static bool is_open() {
    return x11.open;
}

// Takes the server's events, hands them to the driver and presents a frame when one is due; the
// events that a reply the frame waited for (the window's place, a shared strip read) brought
// along are taken after it. True when any was news.
static bool take_events_and_present() {
    X11ReadEvents();
    bool news = X11TakeEvents();
    X11PresentIfDue();
    X11ReadQueuedEvents();
    if (!news) news = X11TakeEvents();
    return news;
}

static void pump() {
    // A signal that came while the program was busy ends it at its next poll, even one that
    // finds news at once.
    CheckSignal();
    PipeGuard guard;
    // The first poll after the window opened returns at once, as a status call on a PC does: the
    // program has not yet had a chance to answer the mouse (by choosing its cursor, say), and a
    // frame shown now would be followed by its own correction a display frame later.
    if (!x11.polled) {
        X11ReadEvents();
        X11TakeEvents();
        x11.polled = true;
        if (x11.lost) throw DisplayLost{};
        return;
    }
    bool news = take_events_and_present();
    // Nothing new: sleep until the server or a signal has something, or the next frame is due.
    while (!news && !x11.lost) {
        xcb_flush(x11.connection);
        struct pollfd waits[2] = {{xcb_get_file_descriptor(x11.connection), POLLIN, 0},
                                  {SignalWaitFd(), POLLIN, 0}};
        poll(waits, 2, X11WaitLimitMs());
        CheckSignal();
        news = take_events_and_present();
    }
    if (x11.lost) throw DisplayLost{};
}

static void warp(int x, int y) {
    if (x11.lost) return;
    PipeGuard guard;
    // Motion made since the driver's last reading is dropped.
    X11ReadEvents();
    X11DropQueuedMoves();
    int wx, wy;
    if (!PlanWarp(x11.pointer, x11.layout, x11.pointer_known, x11.pointer_wx, x11.pointer_wy, x, y,
                  wx, wy))
        return;
    if (wx <= kMostStart && wy <= kMostStart) {
        x11.warp_sequence = xcb_warp_pointer(x11.connection, XCB_NONE, x11.window, 0, 0, 0, 0,
                                             static_cast<int16_t>(wx), static_cast<int16_t>(wy))
                                .sequence;
    } else {
        // A window coordinate past 16 bits: the point on the root window, from the window's place
        // there, which does fit.
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            x11.connection,
            xcb_translate_coordinates(x11.connection, x11.window, x11.screen->root, 0, 0), nullptr);
        if (!at) return;
        x11.warp_sequence = xcb_warp_pointer(x11.connection, XCB_NONE, x11.screen->root, 0, 0, 0, 0,
                                             static_cast<int16_t>(at->dst_x + wx),
                                             static_cast<int16_t>(at->dst_y + wy))
                                .sequence;
        std::free(at);
    }
    x11.warp_sent = true;
    x11.pointer_known = true;
    x11.pointer_wx = wx;
    x11.pointer_wy = wy;
    xcb_flush(x11.connection);
}

static int wait_fd() {
    if (!x11.open || x11.lost || X11QueueFull()) return -1;
    return xcb_get_file_descriptor(x11.connection);
}

static int service_while_waiting() {
    if (!x11.open || x11.lost) return -1;
    PipeGuard guard;
    X11ReadEvents();
    if (x11.lost) return -1;  // the next driver call tells the program
    X11PresentIfDue();
    X11ReadQueuedEvents();
    xcb_flush(x11.connection);
    return X11WaitLimitMs();
}

// A visual of depth 24 with a channel per colour, the root's own if it is one.
static const xcb_visualtype_t* true_colour_visual(const xcb_screen_t* screen) {
    const xcb_visualtype_t* found = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != 24) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* v = visuals.data;
            if (v->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
            if (v->visual_id == screen->root_visual) return v;
            if (!found) found = v;
        }
    }
    return found;
}

static bool has_32_bit_pixels(const xcb_setup_t* setup) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == 24) return formats.data->bits_per_pixel == 32;
    return false;
}

static xcb_atom_t atom_reply(xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x11.connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

static void set_property(xcb_atom_t name, xcb_atom_t type, int format, uint32_t count,
                         const void* data) {
    xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.window, name, type,
                        static_cast<uint8_t>(format), count, data);
}

// A pointer of no pixels: the driver draws its own cursor into the picture.
static xcb_cursor_t blank_cursor() {
    xcb_connection_t* c = x11.connection;
    const xcb_pixmap_t bits = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, bits, x11.screen->root, 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(c);
    const uint32_t zero = 0;
    xcb_create_gc(c, clear, bits, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t one = {0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, bits, clear, 1, &one);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, bits, bits, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_gc(c, clear);
    xcb_free_pixmap(c, bits);
    return cursor;
}

static void open_window(const char* title) {
    if (x11.open) return;
    PipeGuard guard;
    if (!connect_to_display()) fail_to_open("no X display could be reached");
    xcb_connection_t* c = x11.connection;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = x11.screen;
    const xcb_visualtype_t* visual = true_colour_visual(screen);
    if (!visual || !has_32_bit_pixels(setup)) fail_to_open("the X display has no 24-bit colour");
    const bool native = server_is_native_order(setup);
    map_colours(visual->red_mask, visual->green_mask, visual->blue_mask, native, x11.colours);
    map_colours(0xFF0000, 0x00FF00, 0x0000FF, native, x11.pixmap_colours);

    // The extensions' presence is asked for now, so that their answers come with the atoms'.
    xcb_prefetch_extension_data(c, &xcb_render_id);
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    const xcb_intern_atom_cookie_t asked[] = {
        xcb_intern_atom(c, 0, 12, "WM_PROTOCOLS"), xcb_intern_atom(c, 0, 16, "WM_DELETE_WINDOW"),
        xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), xcb_intern_atom(c, 0, 11, "UTF8_STRING"),
        xcb_intern_atom(c, 0, 11, "_NET_WM_PID")};

    int w, h;
    FirstWindowSize(screen->width_in_pixels, screen->height_in_pixels, w, h);
    const int left = std::max(0, (screen->width_in_pixels - w) / 2);
    const int top = std::max(0, (screen->height_in_pixels - h) / 2);

    x11.window = xcb_generate_id(c);
    xcb_colormap_t colormap = screen->default_colormap;
    if (visual->visual_id != screen->root_visual) {
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual->visual_id);
    }
    const xcb_cursor_t cursor = blank_cursor();
    const uint32_t values[] = {x11.colours[kBlack], 0,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                   XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE,
                               colormap, cursor};
    xcb_create_window(c, 24, x11.window, screen->root, static_cast<int16_t>(left),
                      static_cast<int16_t>(top), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual->visual_id,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP | XCB_CW_CURSOR,
                      values);
    xcb_free_cursor(c, cursor);

    x11.wm_protocols = atom_reply(asked[0]);
    x11.wm_delete_window = atom_reply(asked[1]);
    const xcb_atom_t net_wm_name = atom_reply(asked[2]);
    const xcb_atom_t utf8 = atom_reply(asked[3]);
    const xcb_atom_t net_wm_pid = atom_reply(asked[4]);
    const std::string name = title ? title : "";
    set_property(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(name.size()),
                 name.data());
    if (net_wm_name && utf8)
        set_property(net_wm_name, utf8, 8, static_cast<uint32_t>(name.size()), name.data());
    const std::string wm_class = name + '\0' + name + '\0';
    set_property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(wm_class.size()),
                 wm_class.data());
    // Which process on which machine the window belongs to, for tools that end it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        set_property(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                     static_cast<uint32_t>(std::strlen(host)), host);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    if (net_wm_pid) set_property(net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (x11.wm_protocols && x11.wm_delete_window)
        set_property(x11.wm_protocols, XCB_ATOM_ATOM, 32, 1, &x11.wm_delete_window);
    // Size hints: the program's own position and size, and the smallest size.
    uint32_t hints[18] = {};
    hints[0] = 4 | 8 | 16;  // PPosition | PSize | PMinSize
    hints[1] = static_cast<uint32_t>(left);
    hints[2] = static_cast<uint32_t>(top);
    hints[3] = static_cast<uint32_t>(w);
    hints[4] = static_cast<uint32_t>(h);
    hints[5] = kMinWindowWidth;
    hints[6] = kMinWindowHeight;
    set_property(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    X11StartPicture(visual->visual_id);
    xcb_map_window(c, x11.window);
    xcb_flush(c);

    LayOutFrame(w, h, x11.layout);
    x11.open = true;
    x11.lost = false;
    x11.need_full = true;
    x11.exposed = false;
    x11.polled = false;
    x11.warp_sent = false;
    FramePacingStart(x11.pacing, 0);
    PointerTrackStart(x11.pointer);
    x11.pointer_known = false;
    X11ClearQueue();
}

static void close_window() {
    if (!x11.open) return;
    PipeGuard guard;
    if (!x11.lost) {
        xcb_destroy_window(x11.connection, x11.window);
        xcb_flush(x11.connection);
    }
    disconnect();
    X11StopPicture();
    x11.open = false;
    x11.lost = false;
    x11.window = 0;
}

const DesktopWindow kX11Window = {can_open, open_window, close_window, is_open,
                                  pump,     warp,        wait_fd,      service_while_waiting};

}  // namespace glyph
