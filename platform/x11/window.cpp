// window.cpp -- the graphics screen as a window on an X display, spoken to directly: the picture
// letterboxed at 4:3 with the driver's cursor over it and scaled by the server, pointer events as
// driver input, and a poll with nothing to do asleep until the display or a signal has news
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace glyph {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstWidth = 1280;  // the first client area, 4:3
constexpr int kFirstHeight = 960;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
// Pointer events, focus losses and closes waiting for the driver calls that take them, in order.
constexpr int kQueueSize = 128;

// The server keeps the picture at its own size and scales it into the window, so the client
// holds no window-sized image: the changed rows go up in strips of this many.
constexpr int kStripRows = 16;
// The server works out each window pixel's screen pixel as (a * column + b) / d, a, b and d whole
// numbers of 1/65536ths from a transform. With d = 65536 (an affine transform, which the server
// scales fastest) the ratio 640 / width is kept to 1/65536 per column, so at most sizes a
// transform holds for a run of columns only and the picture is drawn in tiles; with
// d = kServerScale (a projective one, slower per pixel) it is kept to 1 / kServerScale, and one
// tile holds at nearly any size. Every sum stays below the 31 bits it is computed in
// (641 * kServerScale < 2^31).
constexpr long kAffineScale = 65536;
constexpr long kServerScale = 3000000;
// Beyond this many affine tiles for a full picture, the projective transform is used.
constexpr int kMostAffineTiles = 16;
constexpr size_t kPixmapBytes = size_t{kScreenWidth} * kScreenHeight * 4;

// The server side of the picture: a 640 x 350 pixmap with a picture on it that samples the nearest
// pixel, drawn into the window's own picture.
struct ServerPicture {
    bool active;
    xcb_pixmap_t pixmap;
    // A server on this machine keeps the pixmap's pixels in memory shared with it, where the
    // picture is written without sending it. The next frame is written there only once the
    // server has answered a request sent after the last drawing that read it.
    uint32_t* shared;
    xcb_get_input_focus_cookie_t reads_done;
    bool reads_pending;
    xcb_gcontext_t gc;
    xcb_render_picture_t source;
    xcb_render_picture_t target;
};

struct X11Window {
    xcb_connection_t* connection;
    const xcb_screen_t* screen;
    xcb_window_t window;
    bool open;
    bool lost;  // the connection broke or the window was destroyed by another client
    xcb_atom_t wm_protocols, wm_delete_window;
    uint32_t colours[16];         // the EGA palette as the window's pixels, in the server's order
    uint32_t pixmap_colours[16];  // the same for the server's 24-bit pixmap
    ServerPicture server;
    // Where the server cannot scale: the window's picture on this side and the context that
    // sends it.
    std::vector<uint32_t> image;
    xcb_gcontext_t window_gc;
    FrameLayout layout;
    bool need_full;
    Clock::time_point last_present;
    Clock::duration frame_time;
    uint16_t buttons;
    PointerTrack pointer;  // as fed to the driver, and the warp whose echo is not news
    // Where the newest event read put the pointer, in window pixels.
    bool pointer_known;
    int pointer_wx, pointer_wy;
    int pointer_root_x, pointer_root_y;
    xcb_generic_event_t queue[kQueueSize];
    int queue_first, queue_count;
};

X11Window x11{};

struct Pictures {
    FramePictures frame;
    uint32_t strip[kScreenWidth * kStripRows];  // rows on their way to the server's pixmap
};
Pictures pictures;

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
                          : connect_errno != 0 ? std::strerror(connect_errno)
                                               : "the server refused the connection";
        const int at = std::snprintf(unavailable_text, sizeof unavailable_text,
                                     "the X display \"%s\" could not be reached: ", name ? name : "");
        std::snprintf(unavailable_text + at, sizeof unavailable_text - size_t(at), "%s", why);
        // strerror's words after a colon: "connection refused"
        char& first = unavailable_text[at];
        if (first >= 'A' && first <= 'Z' && !(unavailable_text[at + 1] >= 'A' && unavailable_text[at + 1] <= 'Z'))
            first = char(first - 'A' + 'a');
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

[[noreturn]] static void fail_to_open(const char* what) {
    std::string message = "Cannot open the graphics window: ";
    message += what;
    message += "\n";
    disconnect();
    TerminalWrite(message.data(), static_cast<int>(message.size()));
    EndProgram(1);
}

// ---- presenting

// The client area around the picture, as four rectangles (some of them empty).
static void border_rects(xcb_rectangle_t (&borders)[4], int& count) {
    const FrameLayout& l = x11.layout;
    const int all[4][4] = {
        {        0,         0,             l.window_w,                    l.y},
        {        0, l.y + l.h,             l.window_w, l.window_h - l.y - l.h},
        {        0,       l.y,                    l.x,                    l.h},
        {l.x + l.w,       l.y, l.window_w - l.x - l.w,                    l.h}
    };
    count = 0;
    for (const auto& r : all)
        if (r[2] > 0 && r[3] > 0)
            borders[count++] = {static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]),
                                static_cast<uint16_t>(r[2]), static_cast<uint16_t>(r[3])};
}

// Sends the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture, in the pixmap's
// colours, to the server's pixmap, a strip of rows at a time.
static void upload_rows(int x0, int y0, int x1, int y1) {
    const int width = x1 - x0;
    ServerPicture& s = x11.server;
    if (s.shared) {
        if (s.reads_pending)
            std::free(xcb_get_input_focus_reply(x11.connection, s.reads_done, nullptr));
        s.reads_pending = false;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = pictures.frame.next + y * kScreenWidth + x0;
            uint32_t* out = s.shared + y * kScreenWidth + x0;
            for (int x = 0; x < width; ++x) out[x] = x11.pixmap_colours[src[x] & 0x0F];
        }
        return;
    }
    for (int y = y0; y < y1; y += kStripRows) {
        const int rows = std::min(kStripRows, y1 - y);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* src = pictures.frame.next + (y + r) * kScreenWidth + x0;
            uint32_t* out = pictures.strip + r * width;
            for (int x = 0; x < width; ++x) out[x] = x11.pixmap_colours[src[x] & 0x0F];
        }
        xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.server.pixmap, x11.server.gc,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(rows),
                      static_cast<int16_t>(x0), static_cast<int16_t>(y), 0, 24,
                      static_cast<uint32_t>(width * rows * 4),
                      reinterpret_cast<const uint8_t*>(pictures.strip));
    }
}

// One axis of the server's transform with denominator `d`, for a run of window pixels that starts
// `start` pixels into a picture `span` pixels long showing `screen` pixels: the server samples
// screen pixel floor((scale * (i + 1/2) + offset) / d) for the run's pixel i. The exact values
// i * screen / span lie on a grid of 1 / (span / gcd) pixels; the sample is aimed half a grid step
// past them, so that the rounding of `scale` and of the server's sums never carries it across a
// pixel's edge.
static void axis_terms(int start, int span, int screen, long d, xcb_render_fixed_t& scale,
                       xcb_render_fixed_t& offset) {
    const long reduced = span / std::gcd(span, screen);
    const long a = std::lround(static_cast<double>(screen) * d / span);
    const double first = static_cast<double>(start) * screen / span + 0.5 / reduced;
    scale = static_cast<xcb_render_fixed_t>(a);
    offset = static_cast<xcb_render_fixed_t>(std::lround(first * d - a * 0.5));
}

// The longest run of window pixels along one axis that one transform with denominator `d` maps
// exactly: the rounding of `scale` adds up pixel by pixel, and the start's rounding, the server's
// division and its nearest-pixel rule take up to three 1/65536ths more; all of it must stay under
// the half grid step.
static int exact_run(int span, int screen, long d) {
    if (span <= 0) return 1;
    const double reduced = span / std::gcd(span, screen);
    const double budget = 0.5 / reduced - 3.0 / 65536 - 1.0 / d;
    const double exact = static_cast<double>(screen) * d / span;
    const double drift = std::fabs(std::lround(exact) - exact) / d;  // per pixel
    if (budget <= 0) return 1;
    if (drift * span <= budget) return span;
    return std::max(1, static_cast<int>(budget / drift));
}

// Has the server scale the window rectangle (left, top, width, height, relative to the picture's
// top-left corner) from its pixmap: window pixel (px, py) shows screen pixel
// (floor(px * 640 / w), floor(py * 350 / h)), as FrameToScreen maps the pointer.
static void scale_on_server(int left, int top, int width, int height) {
    const ServerPicture& s = x11.server;
    const FrameLayout& l = x11.layout;
    long d = kAffineScale;
    int run_w = exact_run(l.w, kScreenWidth, d);
    int run_h = exact_run(l.h, kScreenHeight, d);
    const long tiles = static_cast<long>((l.w + run_w - 1) / run_w) * ((l.h + run_h - 1) / run_h);
    if (tiles > kMostAffineTiles) {
        d = kServerScale;
        run_w = exact_run(l.w, kScreenWidth, d);
        run_h = exact_run(l.h, kScreenHeight, d);
    }
    for (int ty = top; ty < top + height; ty += run_h) {
        for (int tx = left; tx < left + width; tx += run_w) {
            xcb_render_transform_t transform{};
            axis_terms(tx, l.w, kScreenWidth, d, transform.matrix11, transform.matrix13);
            axis_terms(ty, l.h, kScreenHeight, d, transform.matrix22, transform.matrix23);
            transform.matrix33 = static_cast<xcb_render_fixed_t>(d);
            xcb_render_set_picture_transform(x11.connection, s.source, transform);
            xcb_render_composite(x11.connection, XCB_RENDER_PICT_OP_SRC, s.source, XCB_NONE,
                                 s.target, 0, 0, 0, 0, static_cast<int16_t>(l.x + tx),
                                 static_cast<int16_t>(l.y + ty),
                                 static_cast<uint16_t>(std::min(run_w, left + width - tx)),
                                 static_cast<uint16_t>(std::min(run_h, top + height - ty)));
        }
    }
}

// Shows the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture through the server;
// the borders too when `full`.
static void present_on_server(bool full, int x0, int y0, int x1, int y1) {
    if (full) {
        const xcb_render_color_t black = {0, 0, 0, 0xFFFF};
        xcb_rectangle_t borders[4];
        int count;
        border_rects(borders, count);
        if (count > 0)
            xcb_render_fill_rectangles(x11.connection, XCB_RENDER_PICT_OP_SRC, x11.server.target,
                                       black, static_cast<uint32_t>(count), borders);
    }
    upload_rows(x0, y0, x1, y1);
    int wx, wy, ww, wh;
    FrameRectInWindow(x11.layout, x0, y0, x1, y1, wx, wy, ww, wh);
    if (ww > 0 && wh > 0) scale_on_server(wx - x11.layout.x, wy - x11.layout.y, ww, wh);
    if (x11.server.shared) {
        x11.server.reads_done = xcb_get_input_focus(x11.connection);
        x11.server.reads_pending = true;
    }
}

// A server without the rendering extension: the window's picture is scaled here and the changed
// rows are sent whole, in requests the server accepts.
static void present_as_image(bool full, int x0, int y0, int x1, int y1) {
    const FrameLayout& l = x11.layout;
    const size_t size = static_cast<size_t>(l.window_w) * l.window_h;
    if (size == 0) return;
    if (x11.image.size() != size) {
        x11.image.assign(size, x11.colours[kBlack]);
        full = true;
    } else if (full) {
        std::fill(x11.image.begin(), x11.image.end(), x11.colours[kBlack]);
    }
    ScaleFrame(l, pictures.frame.next, x11.colours, x0, y0, x1, y1, x11.image.data(), l.window_w);
    int wx = 0, wy = 0, ww = l.window_w, wh = l.window_h;
    if (!full) FrameRectInWindow(l, x0, y0, x1, y1, wx, wy, ww, wh);
    const uint32_t row_bytes = static_cast<uint32_t>(l.window_w) * 4;
    const uint32_t request_bytes = xcb_get_maximum_request_length(x11.connection) * 4;
    const int rows_per_request =
        std::max<int>(1, std::min<uint32_t>(64, (request_bytes - 64) / row_bytes));
    for (int y = wy; y < wy + wh; y += rows_per_request) {
        const int rows = std::min(rows_per_request, wy + wh - y);
        xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.window, x11.window_gc,
                      static_cast<uint16_t>(l.window_w), static_cast<uint16_t>(rows), 0,
                      static_cast<int16_t>(y), 0, 24, row_bytes * rows,
                      reinterpret_cast<const uint8_t*>(x11.image.data() +
                                                       static_cast<size_t>(y) * l.window_w));
    }
}

// Shows the picture with the cursor over it, redrawing only what changed since the last frame
// (everything after a resize or an exposure).
static void present() {
    x11.last_present = Clock::now();
    int x0, y0, x1, y1;
    const bool full = x11.need_full;
    if (!TakeNextFrame(pictures.frame, full, x0, y0, x1, y1)) return;
    x11.need_full = false;
    if (x11.server.active)
        present_on_server(full, x0, y0, x1, y1);
    else
        present_as_image(full, x0, y0, x1, y1);
    FrameShown(pictures.frame);
    xcb_flush(x11.connection);
}

static bool picture_changed() {
    return x11.need_full || FrameOutdated(pictures.frame);
}

// How long until a frame may be presented again: at most one per display frame, and at once when
// the last one was longer ago than that.
static Clock::duration until_frame_due() {
    const Clock::duration since = Clock::now() - x11.last_present;
    return since >= x11.frame_time ? Clock::duration::zero() : x11.frame_time - since;
}

static void present_if_due() {
    if (picture_changed() && until_frame_due() == Clock::duration::zero()) present();
}

// The milliseconds a wait may last: until the next frame is due when there is a picture to show,
// otherwise for as long as nothing happens (-1).
static int wait_limit_ms() {
    if (!picture_changed()) return -1;
    const auto due = std::chrono::duration_cast<std::chrono::microseconds>(until_frame_due());
    return static_cast<int>((due.count() + 999) / 1000);
}

// ---- events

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

// Keeps a pointer event, a focus loss or a close for the driver calls; a move right after a move
// replaces it, so that a user moving the pointer while the program is busy fills nothing up.
static void queue_event(const xcb_generic_event_t& event) {
    if (x11.queue_count > 0 && event_type(event) == XCB_MOTION_NOTIFY) {
        xcb_generic_event_t& last = x11.queue[(x11.queue_first + x11.queue_count - 1) % kQueueSize];
        if (event_type(last) == XCB_MOTION_NOTIFY) {
            last = event;
            return;
        }
    }
    x11.queue[(x11.queue_first + x11.queue_count) % kQueueSize] = event;
    ++x11.queue_count;
}

// One event from the server: exposures and size changes are dealt with at once, what the driver
// must see in order is queued.
static void note_event(const xcb_generic_event_t& event) {
    switch (event_type(event)) {
        case XCB_EXPOSE:
            x11.need_full = true;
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
            xcb_motion_notify_event_t e = pointer_event(event);
            if (e.event != x11.window) break;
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
            x11.pointer_wx = e.event_x;
            x11.pointer_wy = e.event_y;
            // The screen pixel under the pointer, by the picture's place when the event came, takes
            // the place of the root coordinates, which nothing else reads.
            int x, y;
            FrameToScreen(x11.layout, e.event_x, e.event_y, x, y);
            e.root_x = static_cast<int16_t>(x);
            e.root_y = static_cast<int16_t>(y);
            if (crossing) e.response_type = XCB_MOTION_NOTIFY;
            xcb_generic_event_t queued = event;
            std::memcpy(&queued, &e, sizeof e);
            queue_event(queued);
            break;
        }
        case XCB_FOCUS_OUT: {
            // A grab for a global shortcut moves the focus only for a moment.
            const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
            if (e.mode == XCB_NOTIFY_MODE_GRAB || e.mode == XCB_NOTIFY_MODE_UNGRAB ||
                e.detail == XCB_NOTIFY_DETAIL_INFERIOR)
                break;
            queue_event(event);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (e.window == x11.window && e.type == x11.wm_protocols && e.format == 32 &&
                e.data.data32[0] == x11.wm_delete_window)
                queue_event(event);
            break;
        }
        default:
            break;  // errors about requests that had no effect, and events not asked for
    }
}

// Takes what the server has sent, without waiting, until the queue is full.
static void read_events() {
    while (x11.queue_count < kQueueSize) {
        xcb_generic_event_t* event = xcb_poll_for_event(x11.connection);
        if (!event) break;
        note_event(*event);
        std::free(event);
    }
    if (xcb_connection_has_error(x11.connection)) x11.lost = true;
}

// Hands the pointer of a queued event to the driver: (wx, wy) in window pixels, (x, y) the screen
// pixel under it.
static void feed_pointer(int wx, int wy, int x, int y) {
    PointerReported(x11.pointer, wx, wy, x, y);
    MouseDriverFeed(x, y, x11.buttons);
}

static uint16_t button_bit(uint8_t x_button) {
    switch (x_button) {
        case 1:
            return 1;  // left
        case 2:
            return 4;  // middle
        case 3:
            return 2;  // right
        default:
            return 0;  // the wheel and the rest
    }
}

// Hands one queued event to the driver. True when it changed the buttons or closed the window:
// the rest waits for the next driver call, so that every press and release is seen by a poll of
// its own.
static bool hand_over(const xcb_generic_event_t& event) {
    switch (event_type(event)) {
        case XCB_MOTION_NOTIFY: {
            const xcb_motion_notify_event_t e = pointer_event(event);
            feed_pointer(e.event_x, e.event_y, e.root_x, e.root_y);
            return false;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const xcb_motion_notify_event_t e = pointer_event(event);
            const uint16_t bit = button_bit(e.detail);
            if (!bit) return false;
            const uint16_t before = x11.buttons;
            if (event_type(event) == XCB_BUTTON_PRESS)
                x11.buttons |= bit;
            else
                x11.buttons &= static_cast<uint16_t>(~bit);
            feed_pointer(e.event_x, e.event_y, e.root_x, e.root_y);
            return x11.buttons != before;
        }
        case XCB_FOCUS_OUT:
            // Buttons let go in another window are never reported here.
            if (!x11.buttons) return false;
            x11.buttons = 0;
            MouseDriverFeed(x11.pointer.fed_x, x11.pointer.fed_y, 0);
            return true;
        case XCB_CLIENT_MESSAGE:
            MouseDriverCloseRequested();
            return true;
        default:
            return false;  // a move that a warp made stale
    }
}

// Hands queued events to the driver up to the first change of the buttons. True when any was news.
static bool take_events() {
    bool news = false;
    while (x11.queue_count > 0) {
        const xcb_generic_event_t event = x11.queue[x11.queue_first];
        x11.queue_first = (x11.queue_first + 1) % kQueueSize;
        --x11.queue_count;
        if (event.response_type == 0) continue;  // dropped by a warp
        news = true;
        if (hand_over(event)) break;
    }
    return news;
}

// ---- the window's operations

static bool can_open() {
    PipeGuard guard;
    return connect_to_display();
}

static bool is_open() {
    return x11.open;
}

static void pump() {
    // A signal that came while the program was busy ends it at its next poll, even one that
    // finds news at once.
    CheckSignal();
    PipeGuard guard;
    read_events();
    bool news = take_events();
    present_if_due();
    // Nothing new: sleep until the server or a signal has something, or the next frame is due.
    while (!news && !x11.lost) {
        xcb_flush(x11.connection);
        struct pollfd waits[2] = {
            {xcb_get_file_descriptor(x11.connection), POLLIN, 0},
            {                         SignalWaitFd(), POLLIN, 0}
        };
        poll(waits, 2, wait_limit_ms());
        CheckSignal();
        read_events();
        news = take_events();
        present_if_due();
    }
    if (x11.lost) throw DisplayLost{};
}

static void warp(int x, int y) {
    if (x11.lost) return;
    PipeGuard guard;
    int wx, wy;
    ScreenToFrame(x11.layout, x, y, wx, wy);
    // Motion made since the driver's last reading is dropped, as a move to a point means.
    read_events();
    for (int i = 0; i < x11.queue_count; ++i) {
        xcb_generic_event_t& event = x11.queue[(x11.queue_first + i) % kQueueSize];
        if (event_type(event) == XCB_MOTION_NOTIFY) event.response_type = 0;
    }
    // When the pointer already stands on that picture pixel, it is not warped: a warp comes back
    // as a motion event, which would wake every poll of a program that moves the pointer to where
    // it is on each pass (the editor does, while a button is held on its grid).
    if (x11.pointer_known) {
        int px, py;
        FrameToScreen(x11.layout, x11.pointer_wx, x11.pointer_wy, px, py);
        if (px == x && py == y) {
            PointerWarped(x11.pointer, wx, wy, x, y, false);
            return;
        }
    }
    PointerWarped(x11.pointer, wx, wy, x, y, true);
    xcb_warp_pointer(x11.connection, XCB_NONE, x11.window, 0, 0, 0, 0, static_cast<int16_t>(wx),
                     static_cast<int16_t>(wy));
    x11.pointer_known = true;
    x11.pointer_wx = wx;
    x11.pointer_wy = wy;
    xcb_flush(x11.connection);
}

static int wait_fd() {
    if (!x11.open || x11.lost || x11.queue_count == kQueueSize) return -1;
    return xcb_get_file_descriptor(x11.connection);
}

static int service_while_waiting() {
    if (!x11.open || x11.lost) return -1;
    PipeGuard guard;
    read_events();
    if (x11.lost) return -1;  // the next driver call tells the program
    present_if_due();
    xcb_flush(x11.connection);
    return wait_limit_ms();
}

// Makes `pixmap` (640 x 350, 24 bits) in memory shared with the server, when the server is on
// this machine and can; returns its pixels, or null.
static uint32_t* shared_pixmap(xcb_pixmap_t pixmap) {
    xcb_connection_t* c = x11.connection;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // Segments handed over as descriptors came with version 1.2.
    const bool usable = version && version->shared_pixmaps &&
                        (version->major_version > 1 || version->minor_version >= 2);
    std::free(version);
    if (!usable) return nullptr;
    // The memory is a file as the system counts it: beyond the user's limit on file sizes, making
    // it would raise SIGXFSZ. The picture is then sent instead.
    struct rlimit file_size;
    if (getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY &&
        file_size.rlim_cur < kPixmapBytes)
        return nullptr;
    const int fd = memfd_create("glyph-picture", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, kPixmapBytes) == 0)
        memory = mmap(nullptr, kPixmapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // The connection closes the descriptor once it is sent.
    const xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(c, segment, fd, 0);
    const xcb_void_cookie_t made = xcb_shm_create_pixmap_checked(
        c, pixmap, x11.window, kScreenWidth, kScreenHeight, 24, segment, 0);
    xcb_generic_error_t* attach_error = xcb_request_check(c, attached);
    xcb_generic_error_t* make_error = xcb_request_check(c, made);
    const bool refused = attach_error || make_error;
    std::free(attach_error);
    std::free(make_error);
    // The pixmap holds the segment for as long as it lives.
    if (!attach_error) xcb_shm_detach(c, segment);
    if (refused) {
        munmap(memory, kPixmapBytes);
        return nullptr;
    }
    return static_cast<uint32_t*>(memory);
}

static void release_shared_pixmap() {
    if (x11.server.shared) munmap(x11.server.shared, kPixmapBytes);
    x11.server.shared = nullptr;
}

// On a server with the rendering extension (0.6 or later, for transforms and filters), sets up
// the server's copy of the picture; elsewhere, or when the server refuses any of it, the picture
// is sent as an image of the window instead.
static void start_server_picture(xcb_visualid_t visual) {
    xcb_connection_t* c = x11.connection;
    ServerPicture& s = x11.server;
    s = ServerPicture{};
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present) return;
    xcb_render_query_version_cookie_t version_asked = xcb_render_query_version(c, 0, 11);
    xcb_render_query_pict_formats_cookie_t formats_asked = xcb_render_query_pict_formats(c);
    xcb_render_query_version_reply_t* version =
        xcb_render_query_version_reply(c, version_asked, nullptr);
    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(c, formats_asked, nullptr);
    const bool recent = version && (version->major_version > 0 || version->minor_version >= 6);
    std::free(version);
    if (!recent || !formats) {
        std::free(formats);
        return;
    }
    xcb_render_pictformat_t window_format = 0, pixmap_format = 0;
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats); screens.rem;
         xcb_render_pictscreen_next(&screens))
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
             xcb_render_pictdepth_next(&depths))
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem;
                 xcb_render_pictvisual_next(&visuals))
                if (visuals.data->visual == visual) window_format = visuals.data->format;
    for (auto all = xcb_render_query_pict_formats_formats_iterator(formats); all.rem;
         xcb_render_pictforminfo_next(&all)) {
        const xcb_render_pictforminfo_t& f = *all.data;
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 24 && f.direct.red_shift == 16 &&
            f.direct.red_mask == 0xFF && f.direct.green_shift == 8 && f.direct.green_mask == 0xFF &&
            f.direct.blue_shift == 0 && f.direct.blue_mask == 0xFF && f.direct.alpha_mask == 0)
            pixmap_format = f.id;
    }
    std::free(formats);
    if (!window_format || !pixmap_format) return;

    s.pixmap = xcb_generate_id(c);
    s.gc = xcb_generate_id(c);
    s.source = xcb_generate_id(c);
    s.target = xcb_generate_id(c);
    static const char kNearest[] = "nearest";
    s.shared = shared_pixmap(s.pixmap);
    const xcb_void_cookie_t made[] = {
        s.shared
            ? xcb_no_operation_checked(c)
            : xcb_create_pixmap_checked(c, 24, s.pixmap, x11.window, kScreenWidth, kScreenHeight),
        xcb_create_gc_checked(c, s.gc, s.pixmap, 0, nullptr),
        xcb_render_create_picture_checked(c, s.source, s.pixmap, pixmap_format, 0, nullptr),
        xcb_render_set_picture_filter_checked(c, s.source, sizeof kNearest - 1, kNearest, 0,
                                              nullptr),
        xcb_render_create_picture_checked(c, s.target, x11.window, window_format, 0, nullptr),
    };
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : made) {
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        if (error) refused = true;
        std::free(error);
    }
    if (!refused) {
        s.active = true;
        return;
    }
    // What the server made is freed; requests about what it refused only bring errors, unread.
    xcb_render_free_picture(c, s.target);
    xcb_render_free_picture(c, s.source);
    xcb_free_gc(c, s.gc);
    xcb_free_pixmap(c, s.pixmap);
    release_shared_pixmap();
    s = ServerPicture{};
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

    // The first client area: 1280 x 960, or the largest 4:3 size that fits the screen.
    int w = kFirstWidth, h = kFirstHeight;
    const int units = std::min(screen->width_in_pixels / 4, screen->height_in_pixels / 3);
    if (units * 4 < w) {
        w = std::max(units * 4, kMinWidth);
        h = std::max(units * 3, kMinHeight);
    }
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
    hints[5] = kMinWidth;
    hints[6] = kMinHeight;
    set_property(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    start_server_picture(visual->visual_id);
    if (!x11.server.active) {
        x11.window_gc = xcb_generate_id(c);
        xcb_create_gc(c, x11.window_gc, x11.window, 0, nullptr);
    }
    xcb_map_window(c, x11.window);
    xcb_flush(c);

    LayOutFrame(w, h, x11.layout);
    x11.open = true;
    x11.lost = false;
    x11.need_full = true;
    x11.last_present = Clock::time_point{};
    x11.frame_time = std::chrono::microseconds(16667);
    x11.buttons = 0;
    PointerTrackStart(x11.pointer);
    x11.pointer_known = false;
    x11.queue_first = x11.queue_count = 0;
}

static void close_window() {
    if (!x11.open) return;
    PipeGuard guard;
    if (!x11.lost) {
        xcb_destroy_window(x11.connection, x11.window);
        xcb_flush(x11.connection);
    }
    disconnect();
    release_shared_pixmap();
    x11.open = false;
    x11.lost = false;
    x11.window = 0;
    x11.server = ServerPicture{};
    x11.window_gc = 0;
    std::vector<uint32_t>().swap(x11.image);
}

const DesktopWindow kX11Window = {can_open, open_window, close_window, is_open,
                                  pump,     warp,        wait_fd,      service_while_waiting};

}  // namespace glyph
