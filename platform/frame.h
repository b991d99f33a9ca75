// frame.h -- the kit every window backend shares: the first window size, the picture letterboxed
// at 4:3 with its borders, scaled without blur, frame pacing, the pointer and its buttons mapped to
// the driver's, the warp rules, the cursor composed over the picture, and each frame made over the
// one before where the screen or the cursor changed
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "platform/mouse_driver.h"
#include "platform/screen.h"

namespace glyph {

// The first client area is 1280 x 960, or the largest 4:3 size that fits the display; a window is
// never made smaller than 320 x 240.
constexpr int kFirstWindowWidth = 1280;
constexpr int kFirstWindowHeight = 960;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;

// The first client area for a display (or its usable part) of display_w x display_h pixels.
void FirstWindowSize(int display_w, int display_h, int& w, int& h);

// A driver poll while no window is open: nothing can come but an ending signal, and the poll still
// must not spin, so it sleeps for kNoWindowWaitMs or until a signal comes, and acts on the signal.
constexpr int kNoWindowWaitMs = 10;
void WaitWithNoWindow();

// Tells the user the graphics window cannot be opened, "Cannot open the graphics window: " and
// `why` on a line of its own, and ends the program with exit code 1.
[[noreturn]] void FailToOpenWindow(const char* why);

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

// A rectangle of window pixels.
struct FrameRect {
    int x, y, w, h;
};

// The client area around the picture, the black border: the non-empty ones of the strips above,
// below, left and right of it, in that order, into `borders`. Returns how many there are.
int FrameBorders(const FrameLayout& layout, FrameRect (&borders)[4]);

// At most one frame is presented per display frame: 16,667 us, a 60 Hz display's, unless the
// display tells its own rate. Times are microseconds on FrameClockUs's clock.
constexpr int64_t kFrameUs = 16667;
struct FramePacing {
    int64_t frame_us;  // one display frame
    bool any_shown;
    int64_t shown_us;  // when the last frame was presented
};

// Microseconds on a steady clock, for the pacing.
int64_t FrameClockUs();

// A new window on a display of `refresh_hz` frames a second (0 or less: not known, so 60): no
// frame presented yet, so the first is due at once.
void FramePacingStart(FramePacing& pacing, int refresh_hz);

// A frame was presented at `now_us`.
void FramePresented(FramePacing& pacing, int64_t now_us);

// Microseconds from `now_us` until a frame may be presented again: 0 when the last one is a
// display frame or more ago.
int64_t FrameDueInUs(const FramePacing& pacing, int64_t now_us);

// The same in milliseconds, rounded up, for a wait that is to end with the frame due.
int FrameWaitMs(const FramePacing& pacing, int64_t now_us);

// The pointer as a window backend last fed it to the driver, and the driver's last warp. A warp
// comes back from the display as a pointer report at the window pixel warped to; that echo is no
// move of the user's, so the driver's own place stands for it.
struct PointerTrack {
    int fed_x, fed_y;      // the screen pixel last fed
    uint16_t buttons;      // the driver's button bits held: 1 left, 2 right, 4 middle
    int warp_wx, warp_wy;  // the window pixel of the warp awaited, -1 when none is
    int warp_x, warp_y;    // the screen pixel that warp went to
};

// A new window: the pointer fed at the screen's middle, no button held, no warp awaited.
void PointerTrackStart(PointerTrack& track);

// The driver moved the pointer to screen pixel (x, y), window pixel (wx, wy); `awaited` when the
// display was asked to warp there, so that its echo will come.
void PointerWarped(PointerTrack& track, int wx, int wy, int x, int y, bool awaited);

// A pointer report at window pixel (wx, wy) over screen pixel (x, y): sets (x, y) to the place to
// feed, the warp's own on its echo, and notes it as fed. Any other report ends the wait for it.
void PointerReported(PointerTrack& track, int wx, int wy, int& x, int& y);

// Hands a pointer report at window pixel (wx, wy) over screen pixel (x, y) to the driver with the
// buttons held, by way of PointerReported.
void FeedPointer(PointerTrack& track, int wx, int wy, int x, int y);

// The driver's button bit for a button as X and SDL number them, 1 left, 2 middle, 3 right; 0 for
// the wheel and the rest, which the driver does not know.
uint16_t PointerButtonBit(int number);

// A press (`pressed`) or release of the button with driver bit `bit`: true when that changed the
// buttons held.
bool PointerButtonChanged(PointerTrack& track, uint16_t bit, bool pressed);

// The window lost the focus. Buttons let go in another window are never reported to this one, so
// the held ones are let go now: a release fed to the driver at the place last fed. True when any
// was held.
bool ReleaseButtonsOnFocusLoss(PointerTrack& track);

// The driver moves the pointer to screen pixel (x, y): gives the window pixel (wx, wy) that shows
// it, notes the warp, and says whether the display must be asked to warp there. The motion made
// since the driver's last reading is for the backend to drop, as a move to a point means. When the
// pointer already stands on that picture pixel (its window pixel `pointer_wx`, `pointer_wy`, when
// `pointer_known`), it is not warped: a warp comes back as a motion event, which would wake every
// poll of a program that moves the pointer to where it is on each pass (the editor does, while a
// button is held on its grid).
bool PlanWarp(PointerTrack& track, const FrameLayout& layout, bool pointer_known, int pointer_wx,
              int pointer_wy, int x, int y, int& wx, int& wy);

// One pixel under the cursor: ANDed with the screen-mask bit, then XORed with the cursor-mask bit,
// each expanded to all four colour bits. 1/0 leaves the pixel, 0/0 gives black, 0/1 white, 1/1 the
// inverted colour (brown 6 becomes light blue 9).
inline uint8_t CursorPixel(uint8_t under, bool screen_bit, bool cursor_bit) {
    return static_cast<uint8_t>(((screen_bit ? under : 0) ^ (cursor_bit ? 0x0F : 0)) & 0x0F);
}

// Scales the screen rectangle x0 <= x < x1, y0 <= y < y1 of `picture` into a 32-bit window image
// (`pixels`, `pitch_px` pixels per row, the client area's top-left at pixels[0]), each screen pixel
// filling its window cells with colours[index]. The borders are not touched.
void ScaleFrame(const FrameLayout& layout, const uint8_t* picture, const uint32_t* colours, int x0,
                int y0, int x1, int y1, uint32_t* pixels, int pitch_px);

// The window pixels that ScaleFrame writes for that screen rectangle: left, top, width, height.
void FrameRectInWindow(const FrameLayout& layout, int x0, int y0, int x1, int y1, int& wx, int& wy,
                       int& ww, int& wh);

// What a presenter's last frame was made from: the screen's and the cursor's generations, and
// the rows the cursor covered.
struct FrameStamp {
    uint32_t screen_generation;
    uint32_t cursor_generation;
    bool cursor_visible;
    int cursor_top;  // the screen row of the cursor block's top, which may be off the screen
};

// True when the screen or the cursor has changed since the frame stamped.
bool FrameOutdated(const FrameStamp& stamp);

// The picture with the cursor as a window shows it, and what it was made from: a presenter
// makes the next frame over it and sends only what changed.
struct FramePicture {
    FrameStamp stamp;
    uint8_t pixels[kScreenWidth * kScreenHeight];
};

// Makes the screen with the cursor composed over it the picture, looking only at the rows that
// the screen or the cursor changed since it was made, and gives the rectangle of screen pixels
// that changed (the whole screen when `full`). False, with nothing more to do, when not `full`
// and no pixel changed. The caller then presents the picture.
bool TakeNextFrame(FramePicture& picture, bool full, int& x0, int& y0, int& x1, int& y1);

// The same picture two pixels a byte, the left one in the low nibble: half the memory, for a
// presenter that only reads it back to send the rows that changed (the X backend's).
struct PackedFramePicture {
    FrameStamp stamp;
    uint8_t pairs[kScreenWidth / 2 * kScreenHeight];
};

// TakeNextFrame for the packed picture: the same rectangle, the same pixels.
bool TakeNextFrame(PackedFramePicture& picture, bool full, int& x0, int& y0, int& x1, int& y1);

// Row y of the packed picture as 640 palette indices, into `row`.
void UnpackFrameRow(const PackedFramePicture& picture, int y, uint8_t* row);

}  // namespace glyph
