// window.cpp -- the graphics screen as a canvas in a web page: shows the picture letterboxed at 4:3
// with the driver's cursor over it, turns the canvas's pointer events into driver input, and
// yields to the browser while idle
// SPDX-License-Identifier: MIT
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/internal.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/web/web.h"

// The page's side of each operation is in host/ (bundled into host.js), which every program's
// module carries: screen.mjs the canvas, pointer.mjs its events, waits.mjs the waits.

EM_JS(int, web_canvas_present, (void), { return glyphHost.hasCanvas() ? 1 : 0; });
EM_JS(void, web_open_canvas, (const char* title), { glyphHost.openCanvas(UTF8ToString(title)); });
EM_JS(void, web_close_canvas, (void), { glyphHost.closeCanvas(); });
// Gives the canvas a backing store of its displayed size in device pixels; returns w * 65536 + h.
EM_JS(int, web_fit_canvas, (void), { return glyphHost.fitCanvas(); });
EM_JS(int, web_canvas_resized, (void), { return glyphHost.resized() ? 1 : 0; });
EM_JS(void, web_put_pixels, (const uint32_t* pixels, int w, int h, int x, int y, int rw, int rh),
      { glyphHost.putPixels(pixels, w, h, x, y, rw, rh); });
EM_JS(void, web_note_layout, (int x, int y, int w, int h), { glyphHost.noteLayout(x, y, w, h); });
// The next pointer event into event[0..3], or 0 when none is queued.
EM_JS(int, web_take_pointer_event, (double* event), { return glyphHost.takePointerEvent(event); });
EM_ASYNC_JS(void, web_wait, (int wake_on, int timeout_ms),
            { await glyphHost.wait(wake_on, timeout_ms); });
// The ending signal the page raised (Ctrl-C or Stop: SIGINT; the page going: SIGHUP), or 0.
EM_JS(int, web_take_signal, (void), { return glyphHost.takeSignal(); });

namespace glyph {

namespace {

// A poll that finds nothing new yields until the next event, but no longer than this, so that a
// driver call still returns to a program that polls in a loop; while nothing keeps happening the
// wait grows, poll by poll, to the longest.
constexpr int kIdleWaitMs = 10;
constexpr int kLongestIdleWaitMs = 250;

// Kinds of pointer event, as host/pointer.mjs queues them.
enum PointerEventKind : int {
    kNoEvent = 0,
    kAbsolute = 1,  // window pixel x, y and the buttons
    kRelative = 2,  // under pointer lock: a move in window pixels, fractions kept, and the buttons
    kButtonsLost = 3,     // the page lost the focus: buttons let go elsewhere are never reported
    kCloseRequested = 4,  // the page's button that closes the screen, as a window's close button
};

struct WebWindow {
    bool open = false;
    FrameLayout layout{};
    std::vector<uint32_t> pixels;  // the canvas's backing store, one RGBA word a pixel
    uint32_t colours[16] = {};
    bool need_full = true;
    uint16_t buttons = 0;
    // Under pointer lock the driver's own position moves by the pointer's motion; what a move
    // leaves over of a screen pixel waits for the next one, across the program's warps too, so
    // the locked pointer goes exactly as far as the mouse.
    double rest_x = 0, rest_y = 0;
    int idle_wait_ms = kIdleWaitMs;
};

WebWindow win;
FramePicture picture;

}  // namespace

bool WindowCanOpen() {
    return web_canvas_present() != 0;
}

const char* WindowUnavailableText() {
    return "the page has no canvas for the screen";
}

bool PointerDevicePresent() {
    return WindowCanOpen();
}

bool WindowIsOpen() {
    return win.open;
}

// Canvas pixels are bytes R, G, B, A in memory.
static void map_colours() {
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = kEgaPalette[i];
        win.colours[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
}

// Lays the picture out for the canvas's present size; a new size is drawn whole.
static void fit_canvas() {
    const int packed = web_fit_canvas();
    const int w = packed >> 16, h = packed & 0xFFFF;
    if (w == win.layout.window_w && h == win.layout.window_h && !win.pixels.empty()) return;
    LayOutFrame(w, h, win.layout);
    win.pixels.assign(static_cast<size_t>(std::max(w, 1)) * std::max(h, 1), win.colours[kBlack]);
    web_note_layout(win.layout.x, win.layout.y, win.layout.w, win.layout.h);
    win.need_full = true;
}

// A canvas with fewer device pixels than the screen has (a phone's): each canvas pixel shows the
// mean colour of the screen pixels it covers, so that a line one screen pixel wide still shows,
// dimmer, where taking the nearest pixel would drop it. An axis with room for every screen pixel
// maps one to one as ScaleFrame does. Writes the canvas rectangle that shows screen pixels
// x0 <= x < x1, y0 <= y < y1, and gives it.
static void shrink_frame(const FrameLayout& l, const uint8_t* picture, int x0, int y0, int x1,
                         int y1, int& wx, int& wy, int& ww, int& wh) {
    const int cx0 = static_cast<int>(static_cast<long>(x0) * l.w / kScreenWidth);
    const int cy0 = static_cast<int>(static_cast<long>(y0) * l.h / kScreenHeight);
    const int cx1 = std::min(
        l.w, static_cast<int>((static_cast<long>(x1) * l.w + kScreenWidth - 1) / kScreenWidth));
    const int cy1 = std::min(
        l.h, static_cast<int>((static_cast<long>(y1) * l.h + kScreenHeight - 1) / kScreenHeight));
    // The screen pixels a canvas pixel covers along one axis: [from, to).
    auto span = [](int c, int canvas, int screen, int& from, int& to) {
        if (canvas >= screen) {
            from = static_cast<int>(static_cast<long>(c) * screen / canvas);
            to = from + 1;
            return;
        }
        from = static_cast<int>(static_cast<long>(c) * screen / canvas);
        to = static_cast<int>((static_cast<long>(c + 1) * screen + canvas - 1) / canvas);
        to = std::max(from + 1, std::min(to, screen));
    };
    for (int cy = cy0; cy < cy1; ++cy) {
        int sy0, sy1;
        span(cy, l.h, kScreenHeight, sy0, sy1);
        uint32_t* out = win.pixels.data() + static_cast<size_t>(l.y + cy) * l.window_w + l.x;
        for (int cx = cx0; cx < cx1; ++cx) {
            int sx0, sx1;
            span(cx, l.w, kScreenWidth, sx0, sx1);
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint32_t c = win.colours[picture[sy * kScreenWidth + sx] & 0x0F];
                    r += c & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += (c >> 16) & 0xFF;
                    ++n;
                }
            }
            out[cx] = 0xFF000000u | ((b / n) << 16) | ((g / n) << 8) | (r / n);
        }
    }
    wx = l.x + cx0;
    wy = l.y + cy0;
    ww = cx1 - cx0;
    wh = cy1 - cy0;
}

static bool picture_changed() {
    return win.need_full || FrameOutdated(picture.stamp);
}

// Shows the picture with the cursor over it, drawing only what changed since the last frame
// (everything after a resize). True when any pixel of the canvas changed.
static bool present() {
    if (!win.open) return false;
    if (web_canvas_resized()) fit_canvas();
    int x0, y0, x1, y1;
    const bool full = win.need_full;
    if (!TakeNextFrame(picture, full, x0, y0, x1, y1)) return false;
    win.need_full = false;
    const FrameLayout& l = win.layout;
    int wx = 0, wy = 0, ww = l.window_w, wh = l.window_h;
    if (l.w < kScreenWidth || l.h < kScreenHeight) {
        shrink_frame(l, picture.pixels, x0, y0, x1, y1, wx, wy, ww, wh);
        if (full) {
            wx = wy = 0;
            ww = l.window_w;
            wh = l.window_h;
        }
    } else {
        ScaleFrame(l, picture.pixels, win.colours, x0, y0, x1, y1, win.pixels.data(), l.window_w);
        if (!full) FrameRectInWindow(l, x0, y0, x1, y1, wx, wy, ww, wh);
    }
    if (ww > 0 && wh > 0) web_put_pixels(win.pixels.data(), l.window_w, l.window_h, wx, wy, ww, wh);
    return true;
}

void WebServiceWindow() {
    if (win.open && (picture_changed() || web_canvas_resized())) present();
}

// A move under pointer lock: the driver's position goes on from where it is, warps included, by
// the motion scaled from window to screen pixels.
static void feed_relative(double dx, double dy) {
    const FrameLayout& l = win.layout;
    if (l.w <= 0 || l.h <= 0) return;
    const CursorView before = MouseCursorView();
    const double x = before.x + win.rest_x + dx * kScreenWidth / l.w;
    const double y = before.y + win.rest_y + dy * kScreenHeight / l.h;
    const double fx = std::floor(x), fy = std::floor(y);
    MouseDriverFeed(static_cast<int>(fx), static_cast<int>(fy), win.buttons);
    // Held at an edge of the range, nothing is left over, so that the way back starts at once.
    const CursorView after = MouseCursorView();
    win.rest_x = after.x == fx ? x - fx : 0;
    win.rest_y = after.y == fy ? y - fy : 0;
}

// Hands one event to the driver. True when it changed what the driver reads (the position or
// the buttons) or asked to close: the caller then leaves the remaining events for the next driver
// call, so that every press, release and position is seen by a reading of its own.
static bool handle_event(const double (&event)[4]) {
    const uint16_t before = win.buttons;
    const CursorView was = MouseCursorView();
    switch (static_cast<int>(event[0])) {
        case kAbsolute: {
            win.buttons = static_cast<uint16_t>(static_cast<int>(event[3]) & 0x07);
            int x, y;
            FrameToScreen(win.layout, static_cast<int>(event[1]), static_cast<int>(event[2]), x, y);
            win.rest_x = win.rest_y = 0;
            MouseDriverFeed(x, y, win.buttons);
            break;
        }
        case kRelative:
            win.buttons = static_cast<uint16_t>(static_cast<int>(event[3]) & 0x07);
            feed_relative(event[1], event[2]);
            break;
        case kButtonsLost: {
            win.buttons = 0;
            const CursorView view = MouseCursorView();
            MouseDriverFeed(view.x, view.y, 0);
            break;
        }
        case kCloseRequested: MouseDriverCloseRequested(); return true;
        default: break;
    }
    const CursorView now = MouseCursorView();
    return win.buttons != before || now.x != was.x || now.y != was.y;
}

// Takes queued events up to the first that changes what the driver reads. True when any event was
// taken.
static bool take_events() {
    double event[4];
    bool took = false;
    while (web_take_pointer_event(event) != kNoEvent) {
        took = true;
        if (handle_event(event)) break;
    }
    return took;
}

// A signal from the page is met as the desktop meets one from its terminal: noted for the waits
// while the program catches ending signals, and the program's end at once otherwise.
static void take_page_signal() {
    const int signal_number = web_take_signal();
    if (signal_number == 0) return;
    if (!NoteEndingSignal(signal_number)) EndProgram(128 + signal_number);
    CheckSignal();
}

void WebWait(int wake_on, int timeout_ms) {
    take_page_signal();
    web_wait(wake_on, timeout_ms);
    take_page_signal();
}

void WindowPump() {
    if (!win.open) {
        // No canvas, so no pointer to read: a poll still must not spin.
        WebWait(0, kIdleWaitMs);
        return;
    }
    // What the program drew since the last poll is shown first. Drawing that left every pixel as
    // it was shows nothing and counts as nothing new, so a loop that repaints on every poll
    // still waits.
    const bool showed = picture_changed() && present();
    bool took = take_events();
    if (!took) {
        // Nothing to say: yield until the page has something, so that a polling loop costs
        // nothing. The longer nothing happens, the longer the wait; any event ends it at once.
        WebWait(kWebWaitPointer | kWebWaitResize, win.idle_wait_ms);
        took = take_events();
    }
    if (took || showed)
        win.idle_wait_ms = kIdleWaitMs;
    else
        win.idle_wait_ms = std::min(win.idle_wait_ms * 2, kLongestIdleWaitMs);
    WebServiceWindow();
}

void WindowWarpPointer(int x, int y) {
    (void)x;
    (void)y;
    // A page cannot move the system's pointer: the driver's position moves, the drawn cursor
    // shows it there, and the next motion of the real pointer takes over; under pointer lock the
    // driver's position is the pointer's, so the warp is exact, and the next motion goes on from
    // it. Nothing queued is dropped: the program runs between its reading and its warp without
    // yielding to the browser, so no motion can come meanwhile, and every queued event was made
    // before the warp, each standing for a reading of its own.
}

void WindowOpen(const char* title) {
    if (win.open) return;
    if (!WindowCanOpen()) {
        static const char kNoCanvas[] = "Cannot open the graphics screen: the page has no canvas\n";
        TerminalWrite(kNoCanvas, static_cast<int>(sizeof kNoCanvas - 1));
        EndProgram(1);
    }
    map_colours();
    web_open_canvas(title ? title : "");
    win.open = true;
    win.layout = FrameLayout{};
    win.pixels.clear();
    win.need_full = true;
    win.buttons = 0;
    win.rest_x = win.rest_y = 0;
    win.idle_wait_ms = kIdleWaitMs;
    fit_canvas();
    present();
}

void WindowClose() {
    if (!win.open) return;
    web_close_canvas();
    win.open = false;
    win.pixels.clear();
    win.pixels.shrink_to_fit();
}

int WindowWaitFd() {
    return -1;
}

int WindowServiceWhileWaiting() {
    return -1;
}

}  // namespace glyph
