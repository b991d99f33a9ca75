// frame.h -- the frame a window shows: the picture letterboxed at 4:3, scaled without blur, the
// pointer mapped back to screen pixels, and the mouse cursor composed over a copy of the picture
#pragma once
#include <cstdint>

#include "platform/mouse_driver.h"
#include "platform/screen.h"

namespace glyph {

// Where the picture lies in a window's client area, and where each screen column and row starts.
// The picture is the largest 4:3 rectangle that fits, centred; the rest is black border.
struct FrameLayout {
    int window_w, window_h;  // the client area, window pixels
    int x, y, w, h;          // the picture's rectangle inside it
    // Window column (row) where screen column (row) i starts, relative to the picture's left (top)
    // edge: ceil(i * w / 640). Entry 640 (350) is w (h). Column i is col_start[i + 1] -
    // col_start[i] pixels wide, so widths differ by at most one and are spread evenly.
    int col_start[kScreenWidth + 1];
    int row_start[kScreenHeight + 1];
};

// Lays the picture out in a client area of window_w x window_h pixels (0 x 0 gives an empty picture).
void LayOutFrame(int window_w, int window_h, FrameLayout& layout);

// The screen pixel under window pixel (wx, wy): x = floor((wx - layout.x) * 640 / w), y likewise
// with 350 / h, clamped to the screen, so a pointer on the border reads as the nearest edge.
void FrameToScreen(const FrameLayout& layout, int wx, int wy, int& x, int& y);

// The first window pixel that shows screen pixel (x, y), which FrameToScreen maps back to (x, y)
// whenever the picture is at least 640 x 350. (x, y) is clamped to the screen first.
void ScreenToFrame(const FrameLayout& layout, int x, int y, int& wx, int& wy);

// The pointer as a window backend last fed it to the driver, and the driver's last warp. A warp
// comes back from the display as a pointer report at the window pixel warped to; that echo is no
// move of the user's, so the driver's own place stands for it.
struct PointerTrack {
    int fed_x, fed_y;      // the screen pixel last fed
    int warp_wx, warp_wy;  // the window pixel of the warp awaited, -1 when none is
    int warp_x, warp_y;    // the screen pixel that warp went to
};

// A new window: the pointer fed at the screen's middle, no warp awaited.
void PointerTrackStart(PointerTrack& track);

// The driver moved the pointer to screen pixel (x, y), window pixel (wx, wy); `awaited` when the
// display was asked to warp there, so that its echo will come.
void PointerWarped(PointerTrack& track, int wx, int wy, int x, int y, bool awaited);

// A pointer report at window pixel (wx, wy) over screen pixel (x, y): sets (x, y) to the place to
// feed, the warp's own on its echo, and notes it as fed. Any other report ends the wait for it.
void PointerReported(PointerTrack& track, int wx, int wy, int& x, int& y);

// One pixel under the cursor: ANDed with the screen-mask bit, then XORed with the cursor-mask bit,
// each expanded to all four colour bits. 1/0 leaves the pixel, 0/0 gives black, 0/1 white, 1/1 the
// inverted colour (brown 6 becomes light blue 9).
inline uint8_t CursorPixel(uint8_t under, bool screen_bit, bool cursor_bit) {
    return static_cast<uint8_t>(((screen_bit ? under : 0) ^ (cursor_bit ? 0x0F : 0)) & 0x0F);
}

// Composes the cursor over `picture` (640 x 350 palette indices, a copy of the screen): the 16 x 16
// block has its top-left corner at (view.x - hotspot_x, view.y - hotspot_y) and is clipped to the
// screen. Nothing is drawn when the cursor is hidden.
void ComposeCursor(const CursorView& view, uint8_t* picture);

// The smallest rectangle of screen pixels in which `before` and `after` (both 640 x 350) differ, as
// columns x0 <= x < x1 and rows y0 <= y < y1. False when they are the same.
bool ChangedRect(const uint8_t* before, const uint8_t* after, int& x0, int& y0, int& x1, int& y1);

// Scales the screen rectangle x0 <= x < x1, y0 <= y < y1 of `picture` into a 32-bit window image
// (`pixels`, `pitch_px` pixels per row, the client area's top-left at pixels[0]), each screen pixel
// filling its window cells with colours[index]. The borders are not touched.
void ScaleFrame(const FrameLayout& layout, const uint8_t* picture, const uint32_t* colours, int x0,
                int y0, int x1, int y1, uint32_t* pixels, int pitch_px);

// The window pixels that ScaleFrame writes for that screen rectangle: left, top, width, height.
void FrameRectInWindow(const FrameLayout& layout, int x0, int y0, int x1, int y1, int& wx, int& wy,
                       int& ww, int& wh);

// The picture with the cursor as a window last showed it, and the next one: what a presenter
// compares to send only what changed.
struct FramePictures {
    uint8_t shown[kScreenWidth * kScreenHeight];
    uint8_t next[kScreenWidth * kScreenHeight];
    uint32_t screen_generation;  // the screen's and the cursor's generations `next` was made from
    uint32_t cursor_generation;
};

// True when the screen or the cursor has changed since the last TakeNextFrame.
bool FrameOutdated(const FramePictures& pictures);

// Makes `next` from the screen with the cursor composed over it and gives the rectangle of screen
// pixels where it differs from `shown` (the whole screen when `full`). False, with nothing more to
// do, when not `full` and no pixel differs. The caller presents `next` and then calls FrameShown.
bool TakeNextFrame(FramePictures& pictures, bool full, int& x0, int& y0, int& x1, int& y1);

// `next` is on show.
void FrameShown(FramePictures& pictures);

}  // namespace glyph
