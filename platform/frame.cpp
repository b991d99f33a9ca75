// frame.cpp -- the kit every window backend shares: first size, letterbox and borders, pacing,
// pointer and buttons, warps, nearest-neighbour scaling, the cursor over the picture and each frame
// made over the one before;
// pure functions but for the driver feeds, the failure to open and the wait with no window, so the
// tests can check them
// SPDX-License-Identifier: MIT
#include "platform/frame.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/program.h"

namespace glyph {

// LayOutFrame turns a window size into a FrameLayout, and the pointer mapping, borders, scaling
// and window rectangles all read that one table, so it has to be filled first. A frame goes from
// the screen's pixels through TakeNextFrame, which lays the cursor over the changed rows and
// returns the rectangle that differs, to ScaleFrame, which expands that rectangle into window
// pixels. Pacing and pointer state live in structs the caller owns, and their Start functions must
// run before the other calls that use them.
static int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void FirstWindowSize(int display_w, int display_h, int& w, int& h) {
    w = kFirstWindowWidth;
    h = kFirstWindowHeight;
    // Counting in whole 4 x 3 units keeps the shape exact: a 1366 x 768 display gives min(341,
    // 256) = 256 units, so 1024 x 768. Testing the width alone is enough, since the height follows
    // from it.
    const int units = std::min(display_w / 4, display_h / 3);
    if (units * 4 < w) {
        w = std::max(units * 4, kMinWindowWidth);
        h = std::max(units * 3, kMinWindowHeight);
    }
}

void WaitWithNoWindow() {
    struct pollfd signal_wait = {SignalWaitFd(), POLLIN, 0};
    // The result is not looked at: whether the wait timed out or was cut short, CheckSignal runs
    // next.
    poll(&signal_wait, 1, kNoWindowWaitMs);
    CheckSignal();
}

void FailToOpenWindow(const char* why) {
    static const char kStart[] = "Cannot open the graphics window: ";
    TerminalWrite(kStart, sizeof kStart - 1);
    if (why) TerminalWrite(why, static_cast<int>(std::strlen(why)));
    TerminalWrite("\n", 1);
    EndProgram(1);
}

void LayOutFrame(int window_w, int window_h, FrameLayout& layout) {
    window_w = std::max(window_w, 0);
    window_h = std::max(window_h, 0);
    layout.window_w = window_w;
    layout.window_h = window_h;
    // The monitor's shape is 4:3 whatever the pixel count, so the picture takes the largest 4:3
    // rectangle and the pixels of the 640 x 350 screen come out taller than wide, as they were.
    if (static_cast<long>(window_w) * 3 <= static_cast<long>(window_h) * 4) {
        layout.w = window_w;
        layout.h = window_w * 3 / 4;
    } else {
        layout.h = window_h;
        layout.w = window_h * 4 / 3;
    }
    layout.x = (window_w - layout.w) / 2;
    layout.y = (window_h - layout.h) / 2;
    for (int i = 0; i <= kScreenWidth; ++i)
        layout.col_start[i] =
            static_cast<int>((static_cast<long>(i) * layout.w + kScreenWidth - 1) / kScreenWidth);
    for (int i = 0; i <= kScreenHeight; ++i)
        layout.row_start[i] =
            static_cast<int>((static_cast<long>(i) * layout.h + kScreenHeight - 1) / kScreenHeight);
}

void FrameToScreen(const FrameLayout& layout, int wx, int wy, int& x, int& y) {
    // An empty picture would make the divisions below divide by zero.
    if (layout.w <= 0 || layout.h <= 0) {
        x = 0;
        y = 0;
        return;
    }
    // The left and top borders are cut off here, before the division; the right and bottom ones by
    // the clamp after it.
    long rx = std::max(wx - layout.x, 0);
    long ry = std::max(wy - layout.y, 0);
    x = clamp_int(static_cast<int>(rx * kScreenWidth / layout.w), 0, kScreenWidth - 1);
    y = clamp_int(static_cast<int>(ry * kScreenHeight / layout.h), 0, kScreenHeight - 1);
}

void ScreenToFrame(const FrameLayout& layout, int x, int y, int& wx, int& wy) {
    x = clamp_int(x, 0, kScreenWidth - 1);
    y = clamp_int(y, 0, kScreenHeight - 1);
    // In a picture narrower than 640 the way back can miss: at w = 320 column 1 starts at pixel 1,
    // which FrameToScreen reads as column 2.
    wx = layout.x + layout.col_start[x];
    wy = layout.y + layout.row_start[y];
}

int FrameBorders(const FrameLayout& l, FrameRect (&borders)[4]) {
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const FrameRect all[4] = {
        {        0,         0,             l.window_w,                    l.y},
        {        0, l.y + l.h,             l.window_w, l.window_h - l.y - l.h},
        {        0,       l.y,                    l.x,                    l.h},
        {l.x + l.w,       l.y, l.window_w - l.x - l.w,                    l.h}
    };
    // clang-format on
    int count = 0;
    for (const FrameRect& r : all)
        if (r.w > 0 && r.h > 0) borders[count++] = r;
    return count;
}

int64_t FrameClockUs() {
    // A steady clock does not jump when the system time is set, so the differences taken in
    // FrameDueInUs stay meaningful.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FramePacingStart(FramePacing& pacing, int refresh_hz) {
    pacing.frame_us = refresh_hz > 0 ? 1000000 / refresh_hz : kFrameUs;
    pacing.any_shown = false;
    pacing.shown_us = 0;
}

void FramePresented(FramePacing& pacing, int64_t now_us) {
    pacing.any_shown = true;
    pacing.shown_us = now_us;
}

int64_t FrameDueInUs(const FramePacing& pacing, int64_t now_us) {
    // shown_us holds no real time until the first frame has been presented.
    if (!pacing.any_shown) return 0;
    const int64_t since = now_us - pacing.shown_us;
    return since >= pacing.frame_us ? 0 : pacing.frame_us - since;
}

int FrameWaitMs(const FramePacing& pacing, int64_t now_us) {
    // Rounding down would end the wait before the frame is due; 16,667 us becomes 17 ms.
    return static_cast<int>((FrameDueInUs(pacing, now_us) + 999) / 1000);
}

void PointerTrackStart(PointerTrack& track) {
    track.fed_x = kScreenWidth / 2;
    track.fed_y = kScreenHeight / 2;
    track.buttons = 0;
    track.warp_wx = track.warp_wy = -1;
}

void PointerWarped(PointerTrack& track, int wx, int wy, int x, int y, bool awaited) {
    track.warp_wx = awaited ? wx : -1;
    track.warp_wy = awaited ? wy : -1;
    track.warp_x = x;
    track.warp_y = y;
    // The new place counts as fed at once, without waiting for the echo, so a release on focus
    // loss is fed at the right spot.
    track.fed_x = x;
    track.fed_y = y;
}

void PointerReported(PointerTrack& track, int wx, int wy, int& x, int& y) {
    // A match leaves the warp awaited, so a repeated report at the same window pixel also gives
    // the warp's place. The stored place is used because mapping the pixel back may give a
    // neighbour in a small picture.
    if (wx == track.warp_wx && wy == track.warp_wy) {
        x = track.warp_x;
        y = track.warp_y;
    } else {
        track.warp_wx = track.warp_wy = -1;
    }
    track.fed_x = x;
    track.fed_y = y;
}

void FeedPointer(PointerTrack& track, int wx, int wy, int x, int y) {
    PointerReported(track, wx, wy, x, y);
    MouseDriverFeed(x, y, track.buttons);
}

uint16_t PointerButtonBit(int number) {
    switch (number) {
        case 1: return 1;   // left
        case 2: return 4;   // middle
        case 3: return 2;   // right
        default: return 0;  // the wheel and the rest
    }
}

bool PointerButtonChanged(PointerTrack& track, uint16_t bit, bool pressed) {
    // A bit of 0, as PointerButtonBit gives for the wheel, changes nothing and so returns false.
    const uint16_t before = track.buttons;
    if (pressed)
        track.buttons |= bit;
    else
        track.buttons &= static_cast<uint16_t>(~bit);
    return track.buttons != before;
}

bool ReleaseButtonsOnFocusLoss(PointerTrack& track) {
    if (!track.buttons) return false;
    track.buttons = 0;
    MouseDriverFeed(track.fed_x, track.fed_y, 0);
    return true;
}

bool PlanWarp(PointerTrack& track, const FrameLayout& layout, bool pointer_known, int pointer_wx,
              int pointer_wy, int x, int y, int& wx, int& wy) {
    ScreenToFrame(layout, x, y, wx, wy);
    bool there = false;
    if (pointer_known) {
        int px, py;
        FrameToScreen(layout, pointer_wx, pointer_wy, px, py);
        // The comparison is in screen pixels: in a picture 1280 wide at x = 0, window columns 10
        // and 11 both show column 5, and either counts as being there.
        there = px == x && py == y;
    }
    // This is noted even when no warp is needed, to update the fed place and drop any older warp
    // still awaited.
    PointerWarped(track, wx, wy, x, y, !there);
    return !there;
}

// Composes the cursor's part of screen row y over `line`, that row's 640 palette indices.
static void compose_cursor_row(const CursorView& view, int y, uint8_t* line) {
    const int row = y - (view.y - view.hotspot_y);
    if (!view.visible || row < 0 || row >= 16) return;
    const int left = view.x - view.hotspot_x;
    // The bounds clip the block to the screen: left = -3 draws columns 3 to 15, left = 635 draws
    // columns 0 to 4.
    for (int col = std::max(0, -left); col < std::min(16, kScreenWidth - left); ++col) {
        // The highest bit of a mask row is its leftmost pixel.
        const uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
        uint8_t& pixel = line[left + col];
        pixel = CursorPixel(pixel, (view.screen_mask[row] & bit) != 0,
                            (view.cursor_mask[row] & bit) != 0);
    }
}

void ScaleFrame(const FrameLayout& layout, const uint8_t* picture, const uint32_t* colours, int x0,
                int y0, int x1, int y1, uint32_t* pixels, int pitch_px) {
    x0 = clamp_int(x0, 0, kScreenWidth);
    x1 = clamp_int(x1, x0, kScreenWidth);
    y0 = clamp_int(y0, 0, kScreenHeight);
    y1 = clamp_int(y1, y0, kScreenHeight);
    const int* cs = layout.col_start;
    const int left = cs[x0];
    const size_t span_bytes = static_cast<size_t>(cs[x1] - left) * sizeof(uint32_t);
    // Every column the same width (640, 1280, ... wide) is the common case and worth its own loop.
    const bool even_cols = layout.w % kScreenWidth == 0;
    const int col_w = layout.w / kScreenWidth;
    for (int y = y0; y < y1; ++y) {
        int rows = layout.row_start[y + 1] - layout.row_start[y];
        if (rows <= 0) continue;
        uint32_t* first =
            pixels + static_cast<long>(layout.y + layout.row_start[y]) * pitch_px + layout.x;
        const uint8_t* src = picture + y * kScreenWidth;
        if (even_cols && col_w == 2) {
            uint32_t* out = first + left;
            for (int x = x0; x < x1; ++x, out += 2) out[0] = out[1] = colours[src[x] & 0x0F];
        } else if (even_cols && col_w == 1) {
            uint32_t* out = first + left;
            for (int x = x0; x < x1; ++x) *out++ = colours[src[x] & 0x0F];
        } else {
            for (int x = x0; x < x1; ++x) {
                uint32_t v = colours[src[x] & 0x0F];
                for (int wx = cs[x]; wx < cs[x + 1]; ++wx) first[wx] = v;
            }
        }
        // The other window rows of this screen row are copies of the first.
        for (int k = 1; k < rows; ++k)
            std::memcpy(first + static_cast<long>(k) * pitch_px + left, first + left, span_bytes);
    }
}

void FrameRectInWindow(const FrameLayout& layout, int x0, int y0, int x1, int y1, int& wx, int& wy,
                       int& ww, int& wh) {
    // The clamping matches ScaleFrame's, so both describe the same pixels even for a rectangle
    // partly off the screen.
    x0 = clamp_int(x0, 0, kScreenWidth);
    x1 = clamp_int(x1, x0, kScreenWidth);
    y0 = clamp_int(y0, 0, kScreenHeight);
    y1 = clamp_int(y1, y0, kScreenHeight);
    wx = layout.x + layout.col_start[x0];
    wy = layout.y + layout.row_start[y0];
    ww = layout.col_start[x1] - layout.col_start[x0];
    wh = layout.row_start[y1] - layout.row_start[y0];
}

bool FrameOutdated(const FrameStamp& stamp) {
    return ScreenGeneration() != stamp.screen_generation ||
           MouseCursorGeneration() != stamp.cursor_generation;
}

// The first byte at which a and b, which differ somewhere in their n bytes, differ; and one past
// the last. Eight bytes are compared at a step, as a change is mostly a small part of a row.
static int first_difference(const uint8_t* a, const uint8_t* b, int n) {
    int i = 0;
    for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (a[i] == b[i]) ++i;
    return i;
}

static int end_of_difference(const uint8_t* a, const uint8_t* b, int n) {
    int end = n;
    for (uint64_t x, y; end >= 8; end -= 8) {
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y) break;
    }
    while (a[end - 1] == b[end - 1]) --end;
    return end;
}

// Writes the composed `row` (640 palette indices) over row y of `picture`, one index a byte or,
// when `packed`, two (the left one in the low nibble). A row the same as before is not written, so
// that a page of the picture that stays black from the start is never touched and costs no memory.
// False when the row is the same; otherwise, when `span`, gives the columns l <= x < r that differ
// and writes only those.
static bool store_row(uint8_t* picture, bool packed, int y, const uint8_t* row, bool span, int& l,
                      int& r) {
    const int bytes = packed ? kScreenWidth / 2 : kScreenWidth;
    uint8_t pairs[kScreenWidth / 2];
    const uint8_t* in = row;
    if (packed) {
        for (int i = 0; i < kScreenWidth / 2; ++i)
            pairs[i] = static_cast<uint8_t>(row[2 * i] | row[2 * i + 1] << 4);
        in = pairs;
    }
    uint8_t* out = picture + y * bytes;
    if (std::memcmp(out, in, static_cast<size_t>(bytes)) == 0) return false;
    int first = 0, end = bytes;
    if (span) {
        first = first_difference(out, in, bytes);
        end = end_of_difference(out, in, bytes);
        l = first;
        r = end;
        if (packed) {
            l = 2 * first + ((out[first] & 0x0F) == (in[first] & 0x0F) ? 1 : 0);
            r = 2 * end - ((out[end - 1] >> 4) == (in[end - 1] >> 4) ? 1 : 0);
        }
    }
    std::memcpy(out + first, in + first, static_cast<size_t>(end - first));
    return true;
}

// Makes the rows y with rows[y] set (all when `rows` is null) of `picture` (packed or not, as
// store_row) the screen's with the cursor over them; gives the rectangle that changed (the whole
// screen when `full`). False when nothing did.
static bool paint(const CursorView& view, const bool* rows, bool full, uint8_t* picture,
                  bool packed, int& x0, int& y0, int& x1, int& y1) {
    const uint8_t* screen = ScreenPixels();
    int first = -1, last = -1, left = kScreenWidth, right = 0;
    uint8_t row[kScreenWidth];
    for (int y = 0; y < kScreenHeight; ++y) {
        if (rows && !rows[y]) continue;
        std::memcpy(row, screen + y * kScreenWidth, kScreenWidth);
        compose_cursor_row(view, y, row);
        int l = 0, r = kScreenWidth;
        if (!store_row(picture, packed, y, row, !full, l, r) && !full) continue;
        if (first < 0) first = y;
        last = y;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (first < 0) return false;
    x0 = left;
    x1 = right;
    y0 = first;
    y1 = last + 1;
    return true;
}

// Marks rows top <= y < top + count, clipped to the screen.
static void mark_rows(bool* rows, int top, int count) {
    for (int y = std::max(top, 0); y < std::min(top + count, kScreenHeight); ++y) rows[y] = true;
}

// Marks the rows that can differ from the frame `stamp` was made from: those the screen changed
// since, and those under the cursor then and now; then stamps the frame about to be made.
static void restamp(FrameStamp& stamp, const CursorView& view, bool (&rows)[kScreenHeight]) {
    int changed0, changed1;
    // The old generation must be read here, before the stamp is overwritten below.
    ScreenRowsChangedSince(stamp.screen_generation, changed0, changed1);
    mark_rows(rows, changed0, changed1 - changed0);
    // The rows of the old cursor are marked while the stamp still holds them; otherwise a moved
    // cursor would leave its image behind.
    if (stamp.cursor_visible) mark_rows(rows, stamp.cursor_top, 16);
    stamp.screen_generation = ScreenGeneration();
    stamp.cursor_generation = MouseCursorGeneration();
    stamp.cursor_visible = view.visible;
    stamp.cursor_top = view.y - view.hotspot_y;
    if (stamp.cursor_visible) mark_rows(rows, stamp.cursor_top, 16);
}

bool TakeNextFrame(FramePicture& picture, bool full, int& x0, int& y0, int& x1, int& y1) {
    bool rows[kScreenHeight] = {};
    const CursorView view = MouseCursorView();
    restamp(picture.stamp, view, rows);
    return paint(view, full ? nullptr : rows, full, picture.pixels, false, x0, y0, x1, y1);
}

bool TakeNextFrame(PackedFramePicture& picture, bool full, int& x0, int& y0, int& x1, int& y1) {
    bool rows[kScreenHeight] = {};
    const CursorView view = MouseCursorView();
    restamp(picture.stamp, view, rows);
    return paint(view, full ? nullptr : rows, full, picture.pairs, true, x0, y0, x1, y1);
}

void UnpackFrameRow(const PackedFramePicture& picture, int y, uint8_t* row) {
    const uint8_t* pairs = picture.pairs + y * (kScreenWidth / 2);
    for (int i = 0; i < kScreenWidth / 2; ++i) {
        row[2 * i] = pairs[i] & 0x0F;
        row[2 * i + 1] = pairs[i] >> 4;
    }
}

}  // namespace glyph
