// present.cpp -- the X backend's frames: the picture with the driver's cursor over it, letterboxed
// and scaled by the server through RENDER from a pixmap of its own, whose changed rows go up
// through memory shared with it where it can, or scaled here and sent whole where it cannot
// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/frame.h"
#include "platform/screen.h"
#include "platform/x11/transform.h"
#include "platform/x11/x11.h"

namespace glyph {

namespace {

// The server keeps the picture at its own size and scales it into the window, so the client
// holds no window-sized image: the changed rows go up in strips of this many, over the connection.
constexpr int kStripRows = 16;
// A server on this machine reads them from memory shared with it instead: two strips of this many
// rows, one filled while the server reads the other. (The whole pixmap in shared memory, 875 kB,
// would save the server its copy of each strip, but weighs 330 kB more than the program's own
// picture and these strips together.)
constexpr int kSharedStripRows = 64;
constexpr size_t kSharedStripBytes = size_t{kScreenWidth} * kSharedStripRows * 4;

// The server side of the picture: a 640 x 350 pixmap with a picture on it that samples the nearest
// pixel, drawn into the window's own picture.
struct ServerPicture {
    bool active;
    xcb_pixmap_t pixmap;
    // The two strips in memory shared with a server on this machine, or null. A strip is filled
    // again only once the server has answered a request sent after the one that read it.
    uint32_t* shared;
    xcb_shm_seg_t segment;
    xcb_get_input_focus_cookie_t read_done[2];
    bool read_pending[2];
    int next_strip;
    xcb_gcontext_t gc;
    xcb_render_picture_t source;
    xcb_render_picture_t target;
};

struct Presenter {
    ServerPicture server;
    // Where the server cannot scale: a band of the window's rows on this side, the context that
    // sends it, and the part of the window that can be on the screen.
    std::vector<uint32_t> image;
    std::vector<int> columns;
    xcb_gcontext_t window_gc;
    int vx0, vx1, vy0, vy1;
    FramePicture frame;                         // the picture shown
    uint32_t strip[kScreenWidth * kStripRows];  // rows on their way to the server's pixmap
};

Presenter pr;

}  // namespace

// The shared strip to fill next, once the server has read what it held.
static int take_shared_strip() {
    ServerPicture& s = pr.server;
    const int strip = s.next_strip;
    s.next_strip ^= 1;
    if (s.read_pending[strip])
        std::free(xcb_get_input_focus_reply(x11.connection, s.read_done[strip], nullptr));
    s.read_pending[strip] = false;
    return strip;
}

// Sends the screen rectangle x0 <= x < x1, y0 <= y < y1 of the picture, in the pixmap's colours,
// to the server's pixmap, a strip of rows at a time.
static void upload_rows(int x0, int y0, int x1, int y1) {
    ServerPicture& s = pr.server;
    const int width = x1 - x0;
    const int strip_rows = s.shared ? kSharedStripRows : kStripRows;
    for (int y = y0; y < y1; y += strip_rows) {
        const int rows = std::min(strip_rows, y1 - y);
        const int strip = s.shared ? take_shared_strip() : 0;
        uint32_t* const pixels = s.shared ? s.shared + strip * (kSharedStripBytes / 4) : pr.strip;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* src = pr.frame.pixels + (y + r) * kScreenWidth + x0;
            uint32_t* out = pixels + r * width;
            for (int x = 0; x < width; ++x) out[x] = x11.pixmap_colours[src[x] & 0x0F];
        }
        if (!s.shared) {
            xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, s.pixmap, s.gc,
                          static_cast<uint16_t>(width), static_cast<uint16_t>(rows),
                          static_cast<int16_t>(x0), static_cast<int16_t>(y), 0, 24,
                          static_cast<uint32_t>(width * rows * 4),
                          reinterpret_cast<const uint8_t*>(pixels));
            continue;
        }
        xcb_shm_put_image(x11.connection, s.pixmap, s.gc, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(rows), 0, 0, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(rows), static_cast<int16_t>(x0),
                          static_cast<int16_t>(y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.segment,
                          static_cast<uint32_t>(strip * kSharedStripBytes));
        s.read_done[strip] = xcb_get_input_focus(x11.connection);
        s.read_pending[strip] = true;
    }
}

// Where a request along one axis starts, for a tile at `tile` (window pixels from the picture's
// edge, the picture at `place` in the window): there, or at the last coordinate a request can
// carry, from which its width reaches the tile. What it draws before the tile is what a frame
// draws there anyway: a whole-axis run's pixels are the same from any first pixel.
static int request_start(int place, int tile) {
    return std::min(tile, kMostStart - place);
}

// Has the server scale the window rectangle (left, top, width, height, relative to the picture's
// top-left corner) from its pixmap: window pixel (px, py) shows screen pixel
// (floor(px * 640 / w), floor(py * 350 / h)), as FrameToScreen maps the pointer, in tiles as
// PlanTiles lays them out.
static void scale_on_server(int left, int top, int width, int height) {
    const ServerPicture& s = pr.server;
    const FrameLayout& l = x11.layout;
    const TilePlan plan = PlanTiles(l.x, l.w, l.y, l.h);
    const bool whole_w = plan.run_w >= l.w, whole_h = plan.run_h >= l.h;
    for (int ty = top; ty < top + height; ty += plan.run_h) {
        const int first_y = request_start(l.y, ty);
        for (int tx = left; tx < left + width; tx += plan.run_w) {
            const int first_x = request_start(l.x, tx);
            xcb_render_transform_t transform{};
            static_assert(sizeof(xcb_render_fixed_t) == sizeof(int32_t), "a fixed is 32 bits");
            AxisTermsFrom(whole_w ? WholeRunStart(l.w) : tx, first_x, l.w, kScreenWidth, plan.d,
                          transform.matrix11, transform.matrix13);
            AxisTermsFrom(whole_h ? WholeRunStart(l.h) : ty, first_y, l.h, kScreenHeight, plan.d,
                          transform.matrix22, transform.matrix23);
            transform.matrix33 = static_cast<xcb_render_fixed_t>(plan.d);
            xcb_render_set_picture_transform(x11.connection, s.source, transform);
            const int right = std::min(tx + plan.run_w, left + width);
            const int bottom = std::min(ty + plan.run_h, top + height);
            xcb_render_composite(
                x11.connection, XCB_RENDER_PICT_OP_SRC, s.source, XCB_NONE, s.target, 0, 0, 0, 0,
                static_cast<int16_t>(l.x + first_x), static_cast<int16_t>(l.y + first_y),
                static_cast<uint16_t>(right - first_x), static_cast<uint16_t>(bottom - first_y));
        }
    }
}

// The rectangle as a request carries it: one that starts past the last coordinate starts there
// and is widened to reach its end.
static xcb_rectangle_t request_rectangle(const FrameRect& r) {
    const int x = std::min(r.x, kMostStart), y = std::min(r.y, kMostStart);
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(r.x + r.w - x),
            static_cast<uint16_t>(r.y + r.h - y)};
}

// Shows the screen rectangle x0 <= x < x1, y0 <= y < y1 of the next picture through the server;
// the borders too when `full`.
static void present_on_server(bool full, int x0, int y0, int x1, int y1) {
    if (full) {
        const xcb_render_color_t black = {0, 0, 0, 0xFFFF};
        FrameRect rects[4];
        const int count = FrameBorders(x11.layout, rects);
        // A border widened over the picture is drawn over by the picture, which follows.
        xcb_rectangle_t borders[4];
        for (int i = 0; i < count; ++i) borders[i] = request_rectangle(rects[i]);
        if (count > 0)
            xcb_render_fill_rectangles(x11.connection, XCB_RENDER_PICT_OP_SRC, pr.server.target,
                                       black, static_cast<uint32_t>(count), borders);
    }
    upload_rows(x0, y0, x1, y1);
    int wx, wy, ww, wh;
    FrameRectInWindow(x11.layout, x0, y0, x1, y1, wx, wy, ww, wh);
    if (ww > 0 && wh > 0) scale_on_server(wx - x11.layout.x, wy - x11.layout.y, ww, wh);
}

// The window's columns vx0 <= x < vx1 and rows vy0 <= y < vy1 that can be on the screen, for a
// server without the rendering extension: only they are scaled and sent, so that a window of any
// size the server grants costs no more than the screen. Asked of the server at every full frame,
// which a resize, a move that shows more of it and an exposure all bring.
static void find_visible_part() {
    const FrameLayout& l = x11.layout;
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        x11.connection,
        xcb_translate_coordinates(x11.connection, x11.window, x11.screen->root, 0, 0), nullptr);
    const int left = at ? at->dst_x : 0, top = at ? at->dst_y : 0;
    std::free(at);
    pr.vx0 = std::clamp(-left, 0, l.window_w);
    pr.vx1 = std::clamp(x11.screen->width_in_pixels - left, pr.vx0, l.window_w);
    pr.vy0 = std::clamp(-top, 0, l.window_h);
    pr.vy1 = std::clamp(x11.screen->height_in_pixels - top, pr.vy0, l.window_h);
}

// Window rows r0 <= y < r1 of `width` columns, each showing screen column screen_x[i] (-1: the
// border), into `out`: black but where the picture lies, and there the screen pixel FrameToScreen
// maps it to.
static void scale_band(const int* screen_x, int width, int r0, int r1, uint32_t* out) {
    const FrameLayout& l = x11.layout;
    int last_screen_row = -1;
    for (int y = r0; y < r1; ++y) {
        uint32_t* line = out + static_cast<size_t>(y - r0) * width;
        if (y < l.y || y >= l.y + l.h) {
            std::fill(line, line + width, x11.colours[kBlack]);
            last_screen_row = -1;
            continue;
        }
        const int screen_row = static_cast<int>(static_cast<long>(y - l.y) * kScreenHeight / l.h);
        if (screen_row == last_screen_row) {
            std::copy(line - width, line, line);
            continue;
        }
        last_screen_row = screen_row;
        const uint8_t* src = pr.frame.pixels + screen_row * kScreenWidth;
        for (int i = 0; i < width; ++i)
            line[i] = screen_x[i] < 0 ? x11.colours[kBlack] : x11.colours[src[screen_x[i]] & 0x0F];
    }
}

// A server without the rendering extension: the window's visible part is scaled here, its rows
// where the picture changed, and sent a band of rows at a time, in requests the server accepts.
// A request cannot start past window row 32,767, so rows beyond it stay black (only a window
// taller than that, moved up past the screen's top, shows them).
static void present_as_image(bool full, int x0, int y0, int x1, int y1) {
    const FrameLayout& l = x11.layout;
    if (full) find_visible_part();
    int wx = 0, wy = 0, ww = l.window_w, wh = l.window_h;
    if (!full) FrameRectInWindow(l, x0, y0, x1, y1, wx, wy, ww, wh);
    // The first visible column is at most 32,768 (a window starts no further left than
    // -32,768): a band starting one column sooner reaches it.
    const int first_column = std::min(pr.vx0, kMostStart);
    const int width = pr.vx1 - first_column;
    const int top = std::max(wy, pr.vy0), bottom = std::min({wy + wh, pr.vy1, kMostStart + 1});
    if (width <= 0 || top >= bottom) return;
    const uint32_t row_bytes = static_cast<uint32_t>(width) * 4;
    const uint32_t request_bytes = xcb_get_maximum_request_length(x11.connection) * 4;
    const int rows_per_request =
        std::max<int>(1, std::min<uint32_t>(64, (request_bytes - 64) / row_bytes));
    pr.image.resize(static_cast<size_t>(width) * rows_per_request);
    // The screen column of each window column sent, -1 on the border.
    pr.columns.resize(static_cast<size_t>(width));
    int* const screen_x = pr.columns.data();
    for (int i = 0; i < width; ++i) {
        const int x = first_column + i;
        screen_x[i] = x < l.x || x >= l.x + l.w
                          ? -1
                          : static_cast<int>(static_cast<long>(x - l.x) * kScreenWidth / l.w);
    }
    for (int y = top; y < bottom; y += rows_per_request) {
        const int rows = std::min(rows_per_request, bottom - y);
        scale_band(screen_x, width, y, y + rows, pr.image.data());
        xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.window, pr.window_gc,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(rows),
                      static_cast<int16_t>(first_column), static_cast<int16_t>(y), 0, 24,
                      row_bytes * rows, reinterpret_cast<const uint8_t*>(pr.image.data()));
    }
}

// Shows the picture with the cursor over it, redrawing only what changed since the last frame
// (everything after a resize or an exposure).
static void present() {
    FramePresented(x11.pacing, FrameClockUs());
    int x0, y0, x1, y1;
    const bool full = x11.need_full;
    if (!TakeNextFrame(pr.frame, full, x0, y0, x1, y1)) return;
    x11.need_full = false;
    if (pr.server.active)
        present_on_server(full, x0, y0, x1, y1);
    else
        present_as_image(full, x0, y0, x1, y1);
    xcb_flush(x11.connection);
}

static bool picture_changed() {
    return x11.need_full || FrameOutdated(pr.frame.stamp);
}

void X11PresentIfDue() {
    if (picture_changed() && FrameDueInUs(x11.pacing, FrameClockUs()) == 0) present();
}

int X11WaitLimitMs() {
    return picture_changed() ? FrameWaitMs(x11.pacing, FrameClockUs()) : -1;
}

// Makes the two strips in memory shared with the server, when the server is on this machine and
// can; returns their pixels, or null.
static uint32_t* shared_strips(xcb_shm_seg_t segment) {
    xcb_connection_t* c = x11.connection;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // Segments handed over as descriptors came with version 1.2.
    const bool usable = version && (version->major_version > 1 || version->minor_version >= 2);
    std::free(version);
    if (!usable) return nullptr;
    // The memory is a file as the system counts it: beyond the user's limit on file sizes, making
    // it would raise SIGXFSZ. The rows are then sent instead.
    constexpr size_t kBytes = 2 * kSharedStripBytes;
    struct rlimit file_size;
    if (getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY &&
        file_size.rlim_cur < kBytes)
        return nullptr;
    const int fd = memfd_create("glyph-strips", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, kBytes) == 0)
        memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // The connection closes the descriptor once it is sent; the server lets go of the segment
    // when the connection ends.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 0));
    if (error) {
        std::free(error);
        munmap(memory, kBytes);
        return nullptr;
    }
    return static_cast<uint32_t*>(memory);
}

static void release_shared_strips() {
    if (pr.server.shared) munmap(pr.server.shared, 2 * kSharedStripBytes);
    pr.server.shared = nullptr;
}

// On a server with the rendering extension, sets up the server's copy of the picture; false when
// there is none or the server refuses any of it.
static bool start_server_picture(xcb_visualid_t visual) {
    xcb_connection_t* c = x11.connection;
    ServerPicture& s = pr.server;
    s = ServerPicture{};
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present) return false;
    xcb_render_query_version_cookie_t version_asked = xcb_render_query_version(c, 0, 11);
    xcb_render_query_pict_formats_cookie_t formats_asked = xcb_render_query_pict_formats(c);
    xcb_render_query_version_reply_t* version =
        xcb_render_query_version_reply(c, version_asked, nullptr);
    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(c, formats_asked, nullptr);
    const bool recent = version && (version->major_version > 0 || version->minor_version >= 6);
    // Edge pixels that repeat outward came with 0.10.
    const bool pads = version && (version->major_version > 0 || version->minor_version >= 10);
    std::free(version);
    if (!recent || !formats) {
        std::free(formats);
        return false;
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
    if (!window_format || !pixmap_format) return false;

    s.pixmap = xcb_generate_id(c);
    s.gc = xcb_generate_id(c);
    s.source = xcb_generate_id(c);
    s.target = xcb_generate_id(c);
    static const char kNearest[] = "nearest";
    // A sample a hair before the picture's first pixel, which a run of a whole axis may take
    // (PlanTiles), takes that pixel.
    const uint32_t repeat = XCB_RENDER_REPEAT_PAD;
    s.segment = xcb_generate_id(c);
    s.shared = shared_strips(s.segment);
    const xcb_void_cookie_t made[] = {
        xcb_create_pixmap_checked(c, 24, s.pixmap, x11.window, kScreenWidth, kScreenHeight),
        xcb_create_gc_checked(c, s.gc, s.pixmap, 0, nullptr),
        xcb_render_create_picture_checked(c, s.source, s.pixmap, pixmap_format,
                                          pads ? XCB_RENDER_CP_REPEAT : 0, &repeat),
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
        return true;
    }
    // What the server made is freed; requests about what it refused only bring errors, unread.
    xcb_render_free_picture(c, s.target);
    xcb_render_free_picture(c, s.source);
    xcb_free_gc(c, s.gc);
    xcb_free_pixmap(c, s.pixmap);
    if (s.shared) xcb_shm_detach(c, s.segment);
    release_shared_strips();
    s = ServerPicture{};
    return false;
}

void X11StartPicture(xcb_visualid_t visual) {
    if (start_server_picture(visual)) return;
    pr.window_gc = xcb_generate_id(x11.connection);
    xcb_create_gc(x11.connection, pr.window_gc, x11.window, 0, nullptr);
}

void X11StopPicture() {
    release_shared_strips();
    pr.server = ServerPicture{};
    pr.window_gc = 0;
    std::vector<uint32_t>().swap(pr.image);
    std::vector<int>().swap(pr.columns);
}

}  // namespace glyph
