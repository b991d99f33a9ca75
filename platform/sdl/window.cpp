// window.cpp -- the graphics screen as a real window: shows the picture letterboxed at 4:3 with the
// driver's cursor over it, turns the window's pointer events into driver input, sleeps while idle
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

// After the system's headers, whose names (Window, Picture, None) are the display server's own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

namespace {

using Clock = std::chrono::steady_clock;

// A poll that finds nothing new sleeps until the next event, but no longer than this, so that a
// driver call still returns promptly to a program that polls in a loop. While nothing keeps
// happening the sleep grows, poll by poll, to the longest.
constexpr int kIdleWaitMs = 10;
constexpr int kLongestIdleWaitMs = 80;
// A picture drawn while no poll comes (the program is busy or reading a key) is shown this long
// after the last poll.
constexpr auto kUnpolledShowAfter = std::chrono::milliseconds(40);
constexpr int kFirstWidth = 1280;  // the first client area, 4:3
constexpr int kFirstHeight = 960;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
constexpr int kPixelsPerScreen = kScreenWidth * kScreenHeight;

enum class Video { kUnknown, kAvailable, kUnavailable };

// On an X display the picture is kept by the server at its own size and scaled into the window
// there, so the client holds no window-sized image: the changed rows go up in strips of this many.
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

// The server side of the picture: a 640 x 350 pixmap with a picture on it that samples the nearest
// pixel, drawn into the window's own picture.
struct ServerPicture {
    bool active = false;
    Display* display = nullptr;
    ::Window window = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    ::Picture source = 0;
    ::Picture target = 0;
};

struct SdlWindow {
    Video video = Video::kUnknown;
    bool video_up = false;
    SDL_Window* window = nullptr;
    SDL_Surface* shadow = nullptr;  // 32-bit stand-in when the window's surface is not 32-bit
    ServerPicture server;
    FrameLayout layout{};
    uint32_t colours[16] = {};
    uint32_t colours_format = 0;
    bool need_full = true;
    uint32_t shown_screen_generation = 0;
    uint32_t shown_cursor_generation = 0;
    Clock::time_point last_present{};
    Clock::duration frame_time = std::chrono::microseconds(16667);
    // The pointer as fed to the driver, and the place of the last warp, whose echo is not news.
    uint16_t buttons = 0;
    int fed_x = kScreenWidth / 2, fed_y = kScreenHeight / 2;
    int warp_wx = -1, warp_wy = -1, warp_x = 0, warp_y = 0;
    int idle_wait_ms = kIdleWaitMs;
};

// The watcher presents pictures drawn while no poll comes. Every SDL call holds `lock`; the
// watcher sleeps on a lock of its own and looks at the time of the last poll without any lock,
// so it never holds up a poll. It lives on the heap and is never destroyed, so that a program
// ending without closing its window does not tear the locks down under a running watcher.
struct Watcher {
    std::mutex lock;
    std::mutex sleep_lock;
    std::condition_variable wake;
    std::thread thread;
    bool stop = false;  // under sleep_lock
    std::atomic<Clock::rep> last_pump{0};
    std::atomic<bool> pumping{false};
};

// The picture with the cursor as last presented, and the next one; kept apart from the rest so
// they start as untouched zero pages.
struct Pictures {
    uint8_t shown[kPixelsPerScreen];
    uint8_t next[kPixelsPerScreen];
    uint32_t strip[kScreenWidth * kStripRows];  // rows on their way to the server's pixmap
};

SdlWindow win;
Pictures pictures;
Watcher& watcher = *new Watcher;

}  // namespace

// Sets an environment variable for the time of the display's start-up only, unless the user has
// set it; true when it was set here.
static bool set_for_start_up(const char* name, const char* value) {
    if (std::getenv(name)) return false;
    return setenv(name, value, 0) == 0;
}

// The display library sends its own waits a wake-up message on a second connection to the
// server, addressed to the window. One sent for the last click can reach the server after the
// window has been destroyed; the answer that the window no longer exists is read while the library
// closes that connection, and Xlib's default handler would end the program for it. So the last
// window closed is remembered, and that one answer about it is ignored; every other error goes to
// the handler that was there before. Installed before the library starts, so that its own safety
// net passes errors on to it and its shut-down puts it back.
static ::Window closed_window = 0;
static XErrorHandler default_error_handler = nullptr;

static int ignore_closed_window(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && closed_window != 0 && error->resourceid == closed_window)
        return 0;
    return default_error_handler ? default_error_handler(display, error) : 0;
}

static bool start_video() {
    if (win.video_up) return true;
    static bool handler_installed = false;
    if (!handler_installed) {
        default_error_handler = XSetErrorHandler(ignore_closed_window);
        handler_installed = true;
    }
    // The platform has its own Ctrl-C handling; a window on a machine without a GPU is drawn far
    // more cheaply from a plain surface than through an accelerated context.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Only a display the environment names can show a window: without one, the library would
    // fall back to drawing off screen, and a probe for Wayland complains on standard error.
    bool x11 = std::getenv("DISPLAY") != nullptr;
    bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (!x11 && !wayland) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    }
    // The window takes no typed text (keys are read on the terminal), so the input method's
    // compose table, whose parsing is half the cost of opening the display, is left empty; and
    // with no session bus there is nothing to gain from starting one.
    bool compose = set_for_start_up("XCOMPOSEFILE", "/dev/null");
    bool bus = set_for_start_up("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (compose) unsetenv("XCOMPOSEFILE");
    if (bus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!up) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    win.video_up = true;
    return true;
}

static void stop_video() {
    if (!win.video_up) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    win.video_up = false;
}

bool WindowCanOpen() {
    if (win.video == Video::kUnknown) win.video = start_video() ? Video::kAvailable : Video::kUnavailable;
    return win.video == Video::kAvailable;
}

bool PointerDevicePresent() {
    // Every display a window opens on has a core pointer.
    return WindowCanOpen();
}

bool WindowIsOpen() {
    return win.window != nullptr;
}

// The window's surface (or its 32-bit stand-in), laid out afresh when the client area has changed.
static SDL_Surface* target_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (!surface) return nullptr;
    if (surface->w != win.layout.window_w || surface->h != win.layout.window_h) {
        LayOutFrame(surface->w, surface->h, win.layout);
        win.need_full = true;
    }
    if (surface->format->BytesPerPixel == 4) {
        if (win.shadow) {
            SDL_FreeSurface(win.shadow);
            win.shadow = nullptr;
        }
        return surface;
    }
    if (!win.shadow || win.shadow->w != surface->w || win.shadow->h != surface->h) {
        if (win.shadow) SDL_FreeSurface(win.shadow);
        win.shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                    SDL_PIXELFORMAT_RGB888);
        win.need_full = true;
    }
    return win.shadow;
}

static void map_colours(const SDL_PixelFormat* format) {
    if (win.colours_format == format->format) return;
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb = kEgaPalette[i];
        win.colours[i] = SDL_MapRGB(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    win.colours_format = format->format;
}

// The client area around the picture, as four rectangles (some of them empty).
static void border_rects(SDL_Rect (&borders)[4]) {
    const FrameLayout& l = win.layout;
    borders[0] = {0, 0, l.window_w, l.y};
    borders[1] = {0, l.y + l.h, l.window_w, l.window_h - l.y - l.h};
    borders[2] = {0, l.y, l.x, l.h};
    borders[3] = {l.x + l.w, l.y, l.window_w - l.x - l.w, l.h};
}

// Draws the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture into the window's
// surface and shows it; the borders too when `full`.
static void present_on_surface(SDL_Surface* target, bool full, int x0, int y0, int x1, int y1) {
    map_colours(target->format);
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
    int pitch_px = target->pitch / 4;
    if (full) {
        SDL_Rect borders[4];
        border_rects(borders);
        for (const SDL_Rect& r : borders)
            if (r.w > 0 && r.h > 0) SDL_FillRect(target, &r, win.colours[kBlack]);
    }
    ScaleFrame(win.layout, pictures.next, win.colours, x0, y0, x1, y1, pixels, pitch_px);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect rect;
    if (full) {
        rect = {0, 0, target->w, target->h};
    } else {
        FrameRectInWindow(win.layout, x0, y0, x1, y1, rect.x, rect.y, rect.w, rect.h);
    }
    if (target == win.shadow) SDL_BlitSurface(win.shadow, &rect, SDL_GetWindowSurface(win.window), &rect);
    SDL_UpdateWindowSurfaceRects(win.window, &rect, 1);
}

static int native_byte_order() {
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1 ? LSBFirst : MSBFirst;
}

// Sends the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture, in the display's
// colours, to the server's pixmap, a strip of rows at a time.
static void upload_rows(int x0, int y0, int x1, int y1) {
    const ServerPicture& s = win.server;
    const int width = x1 - x0;
    for (int y = y0; y < y1; y += kStripRows) {
        const int rows = std::min(kStripRows, y1 - y);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* src = pictures.next + (y + r) * kScreenWidth + x0;
            uint32_t* out = pictures.strip + r * width;
            for (int x = 0; x < width; ++x) out[x] = kEgaPalette[src[x] & 0x0F];
        }
        XImage image{};
        image.width = width;
        image.height = rows;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(pictures.strip);
        image.byte_order = native_byte_order();
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = 24;
        image.bytes_per_line = width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = 0xFF0000;
        image.green_mask = 0x00FF00;
        image.blue_mask = 0x0000FF;
        if (!XInitImage(&image)) return;
        XPutImage(s.display, s.pixmap, s.gc, &image, 0, 0, x0, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(rows));
    }
}

// One axis of the server's transform with denominator `d`, for a run of window pixels that starts
// `start` pixels into a picture `span` pixels long showing `screen` pixels: the server samples
// screen pixel floor((scale * (i + 1/2) + offset) / d) for the run's pixel i. The exact values
// i * screen / span lie on a grid of 1 / (span / gcd) pixels; the sample is aimed half a grid step
// past them, so that the rounding of `scale` and of the server's sums never carries it across a
// pixel's edge.
static void axis_terms(int start, int span, int screen, long d, XFixed& scale, XFixed& offset) {
    const long reduced = span / std::gcd(span, screen);
    const long a = std::lround(static_cast<double>(screen) * d / span);
    const double first = static_cast<double>(start) * screen / span + 0.5 / reduced;
    scale = static_cast<XFixed>(a);
    offset = static_cast<XFixed>(std::lround(first * d - a * 0.5));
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
    const ServerPicture& s = win.server;
    const FrameLayout& l = win.layout;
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
            XTransform transform{};
            axis_terms(tx, l.w, kScreenWidth, d, transform.matrix[0][0], transform.matrix[0][2]);
            axis_terms(ty, l.h, kScreenHeight, d, transform.matrix[1][1], transform.matrix[1][2]);
            transform.matrix[2][2] = static_cast<XFixed>(d);
            XRenderSetPictureTransform(s.display, s.source, &transform);
            XRenderComposite(s.display, PictOpSrc, s.source, None, s.target, 0, 0, 0, 0, l.x + tx,
                             l.y + ty, static_cast<unsigned>(std::min(run_w, left + width - tx)),
                             static_cast<unsigned>(std::min(run_h, top + height - ty)));
        }
    }
}

// Shows the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture through the server;
// the borders too when `full`.
static void present_on_server(bool full, int x0, int y0, int x1, int y1) {
    const ServerPicture& s = win.server;
    if (full) {
        const XRenderColor black = {0, 0, 0, 0xFFFF};
        SDL_Rect borders[4];
        border_rects(borders);
        for (const SDL_Rect& r : borders)
            if (r.w > 0 && r.h > 0)
                XRenderFillRectangle(s.display, PictOpSrc, s.target, &black, r.x, r.y,
                                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
    upload_rows(x0, y0, x1, y1);
    int wx, wy, ww, wh;
    FrameRectInWindow(win.layout, x0, y0, x1, y1, wx, wy, ww, wh);
    if (ww > 0 && wh > 0) scale_on_server(wx - win.layout.x, wy - win.layout.y, ww, wh);
    XFlush(s.display);
}

// Shows the picture with the cursor over it, redrawing only what changed since the last frame
// (everything after a resize or an exposure). True when any pixel of the window changed. Holds
// `lock`.
static bool present() {
    SDL_Surface* target = nullptr;
    if (win.server.active) {
        int w, h;
        SDL_GetWindowSize(win.window, &w, &h);
        if (w != win.layout.window_w || h != win.layout.window_h) {
            LayOutFrame(w, h, win.layout);
            win.need_full = true;
        }
    } else {
        target = target_surface();
        if (!target) return false;
    }
    win.shown_screen_generation = ScreenGeneration();
    win.shown_cursor_generation = MouseCursorGeneration();
    win.last_present = Clock::now();
    std::memcpy(pictures.next, ScreenPixels(), kPixelsPerScreen);
    ComposeCursor(MouseCursorView(), pictures.next);
    int x0 = 0, y0 = 0, x1 = kScreenWidth, y1 = kScreenHeight;
    bool full = win.need_full;
    if (!full && !ChangedRect(pictures.shown, pictures.next, x0, y0, x1, y1)) return false;
    win.need_full = false;
    if (target)
        present_on_surface(target, full, x0, y0, x1, y1);
    else
        present_on_server(full, x0, y0, x1, y1);
    std::memcpy(pictures.shown, pictures.next, kPixelsPerScreen);
    return true;
}

static bool picture_changed() {
    return win.need_full || ScreenGeneration() != win.shown_screen_generation ||
           MouseCursorGeneration() != win.shown_cursor_generation;
}

// How long until a frame may be presented again: at most one per display frame.
static Clock::duration until_frame_due() {
    Clock::duration since = Clock::now() - win.last_present;
    return since >= win.frame_time ? Clock::duration::zero() : win.frame_time - since;
}

static void note_pump() {
    watcher.last_pump.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

static void watch_unpolled_drawing() {
    std::unique_lock<std::mutex> sleeping(watcher.sleep_lock);
    while (!watcher.stop) {
        watcher.wake.wait_for(sleeping, kUnpolledShowAfter);
        if (watcher.stop) break;
        Clock::time_point last_pump{Clock::duration(watcher.last_pump.load(std::memory_order_relaxed))};
        if (watcher.pumping.load(std::memory_order_relaxed) ||
            Clock::now() - last_pump < kUnpolledShowAfter)
            continue;  // the polls present
        std::lock_guard<std::mutex> held(watcher.lock);
        if (win.window && picture_changed() && until_frame_due() == Clock::duration::zero())
            present();
    }
}

static void feed_pointer(int wx, int wy) {
    int x, y;
    if (wx == win.warp_wx && wy == win.warp_wy) {
        // The window reporting the warp the driver asked for: the driver's place stands.
        x = win.warp_x;
        y = win.warp_y;
    } else {
        FrameToScreen(win.layout, wx, wy, x, y);
        win.warp_wx = win.warp_wy = -1;
    }
    win.fed_x = x;
    win.fed_y = y;
    MouseDriverFeed(x, y, win.buttons);
}

static uint16_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// Hands one event to the driver or the presenter. True when it changed the buttons: the caller
// then leaves the remaining events for the next driver call, so that every press and release is
// seen by a poll of its own.
static bool handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != SDL_GetWindowID(win.window)) return false;
        feed_pointer(event.motion.x, event.motion.y);
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint16_t bit = button_bit(event.button.button);
        if (!bit || event.button.windowID != SDL_GetWindowID(win.window)) return false;
        uint16_t before = win.buttons;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            win.buttons |= bit;
        else
            win.buttons &= static_cast<uint16_t>(~bit);
        feed_pointer(event.button.x, event.button.y);
        return win.buttons != before;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            win.need_full = true;
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Buttons let go in another window are never reported here.
            if (win.buttons) {
                win.buttons = 0;
                MouseDriverFeed(win.fed_x, win.fed_y, 0);
                return true;
            }
            return false;
        case SDL_WINDOWEVENT_CLOSE:
            MouseDriverCloseRequested();
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// Takes waiting events up to the first change of the buttons. True when any event was taken.
static bool take_events() {
    SDL_Event event;
    bool took = false;
    while (SDL_PollEvent(&event)) {
        took = true;
        if (handle_event(event)) break;
    }
    return took;
}

void WindowPump() {
    if (!win.window) {
        // No window, so no pointer to read: a poll still must not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
        CheckSignal();
        return;
    }
    std::unique_lock<std::mutex> held(watcher.lock);
    watcher.pumping.store(true, std::memory_order_relaxed);
    // What the program drew since the last poll is shown first, when a frame is due. Drawing that
    // left every pixel as it was (a cell repainted in its own colour, a hide and show) shows
    // nothing and counts as nothing new, so a loop that repaints on every poll still sleeps.
    bool showed = false;
    if (picture_changed() && until_frame_due() == Clock::duration::zero()) showed = present();
    int wait_ms;
    if (!picture_changed()) {
        // Nothing left to show: sleep until the window has something to say, so that a polling
        // loop costs nothing. The longer nothing happens, the longer the sleep; any event ends
        // it at once.
        wait_ms = win.idle_wait_ms;
    } else {
        // A new picture, but a frame was shown a moment ago: wait for the display's next frame
        // or an event, whichever comes first.
        wait_ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until_frame_due()).count()) + 1;
    }
    SDL_Event event;
    bool took = SDL_WaitEventTimeout(&event, wait_ms) != 0;
    if (took && !handle_event(event)) take_events();
    if (took || showed)
        win.idle_wait_ms = kIdleWaitMs;
    else
        win.idle_wait_ms = std::min(win.idle_wait_ms * 2, kLongestIdleWaitMs);
    if (picture_changed() && until_frame_due() == Clock::duration::zero()) present();
    note_pump();
    watcher.pumping.store(false, std::memory_order_relaxed);
    held.unlock();
    CheckSignal();
}

void WindowWarpPointer(int x, int y) {
    if (!win.window) return;
    std::lock_guard<std::mutex> held(watcher.lock);
    int wx, wy;
    ScreenToFrame(win.layout, x, y, wx, wy);
    win.warp_wx = wx;
    win.warp_wy = wy;
    win.warp_x = x;
    win.warp_y = y;
    win.fed_x = x;
    win.fed_y = y;
    // Motion made since the driver's last reading is dropped, as a move to a point means. When
    // the pointer already stands on that picture pixel, it is not warped: a warp comes back as a
    // motion event, which would wake every poll of a program that moves the pointer to where it
    // is on each pass (the editor does, while a button is held on its grid).
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    int mx, my, px, py;
    SDL_GetMouseState(&mx, &my);
    FrameToScreen(win.layout, mx, my, px, py);
    if (px == x && py == y) {
        win.warp_wx = win.warp_wy = -1;
        return;
    }
    SDL_WarpMouseInWindow(win.window, wx, wy);
}

static bool server_failed = false;

static int note_server_failure(Display*, XErrorEvent*) {
    server_failed = true;
    return 0;
}

// Frees the server's copy of the picture, if any; the window's own surface is drawn from then on.
static void stop_server_picture() {
    ServerPicture& s = win.server;
    if (s.target) XRenderFreePicture(s.display, s.target);
    if (s.source) XRenderFreePicture(s.display, s.source);
    if (s.gc) XFreeGC(s.display, s.gc);
    if (s.pixmap) XFreePixmap(s.display, s.pixmap);
    if (s.display) XSync(s.display, False);
    s = ServerPicture{};
}

// On an X display with the rendering extension, sets up the server's copy of the picture; elsewhere
// (or when the server refuses any of it) the window's own surface is drawn instead.
static void start_server_picture(SDL_Window* window) {
    ServerPicture& s = win.server;
    s = ServerPicture{};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    int event_base, error_base, major = 0, minor = 0;
    // Transforms and filters came with version 0.6.
    if (!XRenderQueryExtension(display, &event_base, &error_base) ||
        !XRenderQueryVersion(display, &major, &minor) || (major == 0 && minor < 6))
        return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return;
    XRenderPictFormat* window_format = XRenderFindVisualFormat(display, attributes.visual);
    XRenderPictFormat* pixmap_format = XRenderFindStandardFormat(display, PictStandardRGB24);
    if (!window_format || !pixmap_format) return;
    s.display = display;
    s.window = info.info.x11.window;
    XSync(display, False);
    server_failed = false;
    XErrorHandler before = XSetErrorHandler(note_server_failure);
    s.pixmap = XCreatePixmap(display, s.window, kScreenWidth, kScreenHeight, 24);
    s.gc = XCreateGC(display, s.pixmap, 0, nullptr);
    XRenderPictureAttributes no_attributes{};
    s.source = XRenderCreatePicture(display, s.pixmap, pixmap_format, 0, &no_attributes);
    XRenderSetPictureFilter(display, s.source, const_cast<char*>(FilterNearest), nullptr, 0);
    s.target = XRenderCreatePicture(display, s.window, window_format, 0, &no_attributes);
    XSync(display, False);
    // What the server made is freed while its refusals are still caught.
    if (server_failed)
        stop_server_picture();
    else
        s.active = true;
    XSetErrorHandler(before);
}

// The first client area: 1280 x 960, or the largest 4:3 size that fits the display.
static void first_size(int& w, int& h) {
    w = kFirstWidth;
    h = kFirstHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    int units = std::min(usable.w / 4, usable.h / 3);
    if (units * 4 < w) {
        w = std::max(units * 4, kMinWidth);
        h = std::max(units * 3, kMinHeight);
    }
}

static void fail_to_open(const char* what) {
    std::string message = "Cannot open the graphics window: ";
    message += what;
    message += "\n";
    TerminalWrite(message.data(), static_cast<int>(message.size()));
    EndProgram(1);
}

void WindowOpen(const char* title) {
    if (win.window) return;
    if (!start_video()) fail_to_open(SDL_GetError());
    int w, h;
    first_size(w, h);
    SDL_Window* window =
        SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE);
    if (!window) fail_to_open(SDL_GetError());
    SDL_SetWindowMinimumSize(window, kMinWidth, kMinHeight);
    // The driver draws its own cursor; the system's would only hide it.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        win.frame_time = std::chrono::microseconds(1000000 / mode.refresh_rate);
    {
        std::lock_guard<std::mutex> held(watcher.lock);
        win.window = window;
        win.layout = FrameLayout{};
        win.colours_format = 0;
        win.need_full = true;
        win.buttons = 0;
        win.warp_wx = win.warp_wy = -1;
        win.last_present = Clock::time_point{};
        start_server_picture(window);
        note_pump();
        present();
    }
    watcher.stop = false;
    watcher.thread = std::thread(watch_unpolled_drawing);
}

void WindowClose() {
    if (!win.window) return;
    {
        std::lock_guard<std::mutex> sleeping(watcher.sleep_lock);
        watcher.stop = true;
    }
    watcher.wake.notify_all();
    if (watcher.thread.joinable()) watcher.thread.join();
    std::lock_guard<std::mutex> held(watcher.lock);
    if (win.shadow) SDL_FreeSurface(win.shadow);
    win.shadow = nullptr;
    stop_server_picture();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win.window, &info) && info.subsystem == SDL_SYSWM_X11)
        closed_window = info.info.x11.window;
    SDL_DestroyWindow(win.window);
    win.window = nullptr;
    stop_video();
}

int WindowWaitFd() {
    return -1;
}

int WindowServiceWhileWaiting() {
    return -1;
}
