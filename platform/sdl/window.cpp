// window.cpp -- the graphics screen as a window through SDL, for a display without X (a Wayland
// session): shows the picture letterboxed at 4:3 with the driver's cursor over it and turns the
// window's pointer events into driver input. SDL's library is loaded only when such a window is
// wanted, so that a program on an X display never maps it.
// SPDX-License-Identifier: MIT
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/internal.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace glyph {

namespace {

// SDL gives no descriptor to wait on beside the signals' own, so a wait with nothing to do sleeps
// in SDL for at most this long before it looks for an ending signal again.
constexpr int kLongestWaitMs = 500;

// The SDL functions used, looked up in the library when it is loaded.
// Kept as written: the formatter lays this list out differently at every pass.
// clang-format off
#define GLYPH_SDL_FUNCTIONS(F)                                                                   \
    F(SDL_SetHint) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_GetCurrentVideoDriver)         \
    F(SDL_GetError) F(SDL_CreateWindow) F(SDL_SetWindowMinimumSize) F(SDL_ShowCursor)             \
    F(SDL_GetWindowDisplayMode) F(SDL_GetWindowSurface) F(SDL_CreateRGBSurfaceWithFormat)         \
    F(SDL_FreeSurface) F(SDL_MapRGB) F(SDL_LockSurface) F(SDL_UnlockSurface) F(SDL_FillRect)      \
    F(SDL_UpperBlit) F(SDL_UpdateWindowSurfaceRects) F(SDL_WaitEventTimeout) F(SDL_PollEvent)     \
    F(SDL_GetWindowID) F(SDL_PumpEvents) F(SDL_FlushEvent) F(SDL_GetMouseState)                   \
    F(SDL_WarpMouseInWindow) F(SDL_DestroyWindow) F(SDL_GetDisplayUsableBounds)
// clang-format on

struct SdlLibrary {
    void* handle;
#define GLYPH_SDL_POINTER(name) decltype(&::name) name;
    GLYPH_SDL_FUNCTIONS(GLYPH_SDL_POINTER)
#undef GLYPH_SDL_POINTER
};

enum class Video { kUnknown, kAvailable, kUnavailable };

struct SdlWindow {
    Video video;
    bool video_up;
    SDL_Window* window;
    SDL_Surface* shadow;  // 32-bit stand-in when the window's surface is not 32-bit
    FrameLayout layout;
    uint32_t colours[16];
    uint32_t colours_format;
    bool need_full;   // an exposure or a resize: the next frame is due at once, and whole
    bool redraw_all;  // the last frame was given up: the next one, when due, is drawn whole
    FramePacing pacing;
    PointerTrack pointer;  // as fed to the driver, buttons held, the warp whose echo is not news
};

SdlLibrary sdl{};
SdlWindow win{};
FramePicture picture;

}  // namespace

static bool load_library() {
    if (sdl.handle) return true;
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool complete = true;
#define GLYPH_SDL_LOOK_UP(name)                                           \
    sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!sdl.name) complete = false;
    GLYPH_SDL_FUNCTIONS(GLYPH_SDL_LOOK_UP)
#undef GLYPH_SDL_LOOK_UP
    if (!complete) {
        dlclose(handle);
        sdl = SdlLibrary{};
        return false;
    }
    sdl.handle = handle;
    return true;
}

// Sets an environment variable for the time of the display's start-up only, unless the user has
// set it; true when it was set here.
static bool set_for_start_up(const char* name, const char* value) {
    if (std::getenv(name)) return false;
    return setenv(name, value, 0) == 0;
}

static bool start_video() {
    if (win.video_up) return true;
    if (!load_library()) return false;
    // The platform has its own Ctrl-C handling. (A Wayland window's surface comes from a
    // renderer's texture, so the surface may not be kept from accelerating.)
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!std::getenv("SDL_VIDEODRIVER")) sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    // With no session bus there is nothing to gain from starting one.
    bool bus = set_for_start_up("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    bool up = sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (bus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!up) return false;
    // Without a display the library would fall back to drawing off screen.
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    win.video_up = true;
    return true;
}

static void stop_video() {
    if (!win.video_up) return;
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    win.video_up = false;
}

static bool can_open() {
    if (win.video == Video::kUnknown)
        win.video = start_video() ? Video::kAvailable : Video::kUnavailable;
    return win.video == Video::kAvailable;
}

const char* SdlUnavailableText() {
    static char text[512];
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* why = !sdl.handle                  ? "the SDL library cannot be loaded"
                      : sdl.SDL_GetError()[0] != 0 ? sdl.SDL_GetError()
                                                   : "no window system answered";
    std::snprintf(text, sizeof text, "the Wayland display \"%s\" could not be reached: %s",
                  name ? name : "", why);
    return text;
}

static bool is_open() {
    return win.window != nullptr;
}

// The window's surface (or its 32-bit stand-in), laid out afresh when the client area has changed.
static SDL_Surface* target_surface() {
    SDL_Surface* surface = sdl.SDL_GetWindowSurface(win.window);
    if (!surface) return nullptr;
    if (surface->w != win.layout.window_w || surface->h != win.layout.window_h) {
        LayOutFrame(surface->w, surface->h, win.layout);
        win.need_full = true;
    }
    if (surface->format->BytesPerPixel == 4) {
        if (win.shadow) {
            sdl.SDL_FreeSurface(win.shadow);
            win.shadow = nullptr;
        }
        return surface;
    }
    if (!win.shadow || win.shadow->w != surface->w || win.shadow->h != surface->h) {
        if (win.shadow) sdl.SDL_FreeSurface(win.shadow);
        win.shadow = sdl.SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                        SDL_PIXELFORMAT_RGB888);
        win.need_full = true;
    }
    return win.shadow;
}

static void map_colours(const SDL_PixelFormat* format) {
    if (win.colours_format == format->format) return;
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb = kEgaPalette[i];
        win.colours[i] = sdl.SDL_MapRGB(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    win.colours_format = format->format;
}

// Draws the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture into the window's
// surface and shows it; the borders too when `full`.
static void present_on_surface(SDL_Surface* target, bool full, int x0, int y0, int x1, int y1) {
    map_colours(target->format);
    if (SDL_MUSTLOCK(target)) sdl.SDL_LockSurface(target);
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
    int pitch_px = target->pitch / 4;
    if (full) {
        FrameRect borders[4];
        const int count = FrameBorders(win.layout, borders);
        for (int i = 0; i < count; ++i) {
            const SDL_Rect r = {borders[i].x, borders[i].y, borders[i].w, borders[i].h};
            sdl.SDL_FillRect(target, &r, win.colours[kBlack]);
        }
    }
    ScaleFrame(win.layout, picture.pixels, win.colours, x0, y0, x1, y1, pixels, pitch_px);
    if (SDL_MUSTLOCK(target)) sdl.SDL_UnlockSurface(target);
    SDL_Rect rect;
    if (full) {
        rect = {0, 0, target->w, target->h};
    } else {
        FrameRectInWindow(win.layout, x0, y0, x1, y1, rect.x, rect.y, rect.w, rect.h);
    }
    if (target == win.shadow) {
        SDL_Rect to = rect;
        sdl.SDL_UpperBlit(win.shadow, &rect, sdl.SDL_GetWindowSurface(win.window), &to);
    }
    sdl.SDL_UpdateWindowSurfaceRects(win.window, &rect, 1);
}

// Shows the picture with the cursor over it, redrawing only what changed since the last frame
// (everything after a resize or an exposure).
static void present() {
    FramePresented(win.pacing, FrameClockUs());
    SDL_Surface* target = target_surface();
    int x0, y0, x1, y1;
    if (!target) {
        // No surface to draw on: this picture is given up, so that the waits do not keep trying
        // it; the next change, resize or exposure tries again, and then draws everything.
        TakeNextFrame(picture, false, x0, y0, x1, y1);
        win.need_full = false;
        win.redraw_all = true;
        return;
    }
    const bool full = win.need_full || win.redraw_all;
    if (!TakeNextFrame(picture, full, x0, y0, x1, y1)) return;
    win.need_full = false;
    win.redraw_all = false;
    present_on_surface(target, full, x0, y0, x1, y1);
}

static bool picture_changed() {
    return FrameOutdated(picture.stamp);
}

static void present_if_due() {
    if ((picture_changed() || win.need_full) && FrameDueInUs(win.pacing, FrameClockUs()) == 0)
        present();
}

static void feed_pointer(int wx, int wy) {
    int x, y;
    FrameToScreen(win.layout, wx, wy, x, y);
    FeedPointer(win.pointer, wx, wy, x, y);
}

// SDL numbers its buttons as X does.
static_assert(SDL_BUTTON_LEFT == 1 && SDL_BUTTON_MIDDLE == 2 && SDL_BUTTON_RIGHT == 3,
              "PointerButtonBit takes SDL's button numbers");

// Hands one event to the driver or the presenter. True when it changed the buttons: the caller
// then leaves the remaining events for the next driver call, so that every press and release is
// seen by a poll of its own.
static bool handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != sdl.SDL_GetWindowID(win.window)) return false;
            feed_pointer(event.motion.x, event.motion.y);
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint16_t bit = PointerButtonBit(event.button.button);
            if (!bit || event.button.windowID != sdl.SDL_GetWindowID(win.window)) return false;
            const bool changed =
                PointerButtonChanged(win.pointer, bit, event.type == SDL_MOUSEBUTTONDOWN);
            feed_pointer(event.button.x, event.button.y);
            return changed;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED: win.need_full = true; return false;
                case SDL_WINDOWEVENT_FOCUS_LOST: return ReleaseButtonsOnFocusLoss(win.pointer);
                case SDL_WINDOWEVENT_CLOSE: MouseDriverCloseRequested(); return true;
                default: return false;
            }
        default: return false;
    }
}

// Takes waiting events up to the first change of the buttons. True when any event was taken.
static bool take_events() {
    SDL_Event event;
    bool took = false;
    while (sdl.SDL_PollEvent(&event)) {
        took = true;
        if (handle_event(event)) break;
    }
    return took;
}

static int wait_limit_ms() {
    if (!picture_changed() && !win.need_full) return kLongestWaitMs;
    return FrameWaitMs(win.pacing, FrameClockUs());
}

static void pump() {
    CheckSignal();
    bool news = take_events();
    present_if_due();
    // Nothing new: sleep until the window has something to say or the next frame is due.
    while (!news) {
        SDL_Event event;
        news = sdl.SDL_WaitEventTimeout(&event, wait_limit_ms()) != 0;
        CheckSignal();
        if (news && !handle_event(event)) take_events();
        present_if_due();
    }
}

static void warp(int x, int y) {
    // Motion made since the driver's last reading is dropped.
    sdl.SDL_PumpEvents();
    sdl.SDL_FlushEvent(SDL_MOUSEMOTION);
    int mx, my, wx, wy;
    sdl.SDL_GetMouseState(&mx, &my);
    if (PlanWarp(win.pointer, win.layout, true, mx, my, x, y, wx, wy))
        sdl.SDL_WarpMouseInWindow(win.window, wx, wy);
}

static void open_window(const char* title) {
    if (win.window) return;
    if (!start_video()) FailToOpenWindow(sdl.handle ? sdl.SDL_GetError() : "SDL cannot be loaded");
    // The first size by the display's usable part, when SDL knows it.
    int w, h;
    SDL_Rect usable;
    if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {0, 0, kFirstWindowWidth, kFirstWindowHeight};
    FirstWindowSize(usable.w, usable.h, w, h);
    SDL_Window* window = sdl.SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!window) FailToOpenWindow(sdl.SDL_GetError());
    sdl.SDL_SetWindowMinimumSize(window, kMinWindowWidth, kMinWindowHeight);
    // The driver draws its own cursor; the system's would only hide it.
    sdl.SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode;
    const bool mode_known = sdl.SDL_GetWindowDisplayMode(window, &mode) == 0;
    FramePacingStart(win.pacing, mode_known ? mode.refresh_rate : 0);
    win.window = window;
    win.layout = FrameLayout{};
    win.colours_format = 0;
    win.need_full = true;
    win.redraw_all = false;
    PointerTrackStart(win.pointer);
    present();
}

static void close_window() {
    if (!win.window) return;
    if (win.shadow) sdl.SDL_FreeSurface(win.shadow);
    win.shadow = nullptr;
    sdl.SDL_DestroyWindow(win.window);
    win.window = nullptr;
    stop_video();
    win.video = Video::kUnknown;
}

// SDL gives no descriptor to watch: a key read waits on the terminal alone, and drawing done
// meanwhile is shown when the next frame is due, as the reader asks again by then.
static int wait_fd() {
    return -1;
}

static int service_while_waiting() {
    if (!win.window) return -1;
    sdl.SDL_PumpEvents();
    present_if_due();
    return picture_changed() || win.need_full ? wait_limit_ms() : kLongestWaitMs;
}

const DesktopWindow kSdlWindow = {can_open, open_window, close_window, is_open,
                                  pump,     warp,        wait_fd,      service_while_waiting};

}  // namespace glyph
