// bare_window.cpp -- the floor the programs' start-up is measured against: a window of the
// programs' size showing a 640 x 350, 16-colour picture scaled by the server, with nothing else
// (no terminal, no files, no driver, no picture kept beyond the one drawn): connect, create, map,
// and at each exposure send the picture in strips of 16 rows and have RENDER scale it.
// Usage: bare_window     (on $DISPLAY, until killed; run.sh measures it as it does the programs)
// SPDX-License-Identifier: MIT
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kWidth = 640, kHeight = 350, kStripRows = 16;
const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
uint8_t picture[kHeight][kWidth];  // palette indices, as the programs' screen
uint32_t strip[kStripRows * kWidth];

// Blocks of colour over the top two thirds, as much drawn as the editor's screen shows.
void draw_picture() {
    for (int y = 0; y < kHeight * 2 / 3; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x / 20 + y / 20) % 3 == 0) picture[y][x] = static_cast<uint8_t>((x / 20 + y) % 16);
}

}  // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_render_query_pict_formats_cookie_t asked = xcb_render_query_pict_formats(c);
    const int w = 1280, h = 960;  // the programs' first window on a screen this large or larger
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, 24, window, screen->root,
                      static_cast<int16_t>(std::max(0, (screen->width_in_pixels - w) / 2)),
                      static_cast<int16_t>(std::max(0, (screen->height_in_pixels - h) / 2)),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window);
    draw_picture();

    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(c, asked, nullptr);
    if (!formats) return 1;
    xcb_render_pictformat_t window_format = 0, pixmap_format = 0;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem;
             xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == screen->root_visual) window_format = v.data->format;
    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats); f.rem;
         xcb_render_pictforminfo_next(&f))
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 24 &&
            f.data->direct.red_shift == 16 && f.data->direct.alpha_mask == 0)
            pixmap_format = f.data->id;
    std::free(formats);
    if (!window_format || !pixmap_format) return 1;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, window, kWidth, kHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const xcb_render_picture_t source = xcb_generate_id(c), target = xcb_generate_id(c);
    xcb_render_create_picture(c, source, pixmap, pixmap_format, 0, nullptr);
    xcb_render_create_picture(c, target, window, window_format, 0, nullptr);
    xcb_render_set_picture_filter(c, source, 7, "nearest", 0, nullptr);
    // Window pixel (x, y) shows picture pixel (x * 640 / w, y * 350 / h).
    xcb_render_transform_t scale = {};
    scale.matrix11 = static_cast<xcb_render_fixed_t>(65536LL * kWidth / w);
    scale.matrix22 = static_cast<xcb_render_fixed_t>(65536LL * kHeight / h);
    scale.matrix33 = 65536;
    xcb_render_set_picture_transform(c, source, scale);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_EXPOSE &&
            reinterpret_cast<xcb_expose_event_t*>(event)->count == 0) {
            for (int y = 0; y < kHeight; y += kStripRows) {
                const int rows = y + kStripRows <= kHeight ? kStripRows : kHeight - y;
                for (int r = 0; r < rows; ++r)
                    for (int x = 0; x < kWidth; ++x)
                        strip[r * kWidth + x] = kPalette[picture[y + r][x]];
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kWidth,
                              static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, 24,
                              static_cast<uint32_t>(rows * kWidth * 4),
                              reinterpret_cast<const uint8_t*>(strip));
            }
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, target, 0, 0, 0, 0, 0,
                                 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
            xcb_flush(c);
        }
        std::free(event);
    }
    return 0;
}
