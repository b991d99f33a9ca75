// mouse_driver.cpp -- the interrupt-33h mouse driver: show level, position, range, button presses
// and the graphics cursor, answered from the pointer states the window side feeds in
// SPDX-License-Identifier: MIT
#include "platform/mouse_driver.h"

#include <climits>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace glyph {

namespace {

constexpr int kButtonCount = 3;  // left, right, middle
constexpr int kFarBlockLimit = 16;

// The driver's own arrow, used after a reset until a program sets its cursor: '#' black, 'O'
// white, '.' transparent, 'x' inverted. Hotspot at the tip, (0, 0).
const char* const kDefaultArrow[16] = {
    "#...............", "##..............", "#O#.............", "#OO#............",
    "#OOO#...........", "#OOOO#..........", "#OOOOO#.........", "#OOOOOO#........",
    "#OOOOOOO#.......", "#OOOOO#####.....", "#OO#OO#.........", "#O#.#OO#........",
    "##..#OO#........", "#....#OO#.......", ".....#OO#.......", "......##........",
};

struct DriverState {
    int level;  // show level: visible exactly at 0, never above
    int x, y;
    int min_x, max_x, min_y, max_y;
    uint16_t buttons;
    uint16_t press_count[kButtonCount];
    uint16_t press_x[kButtonCount], press_y[kButtonCount];
    int hotspot_x, hotspot_y;
    uint16_t screen_mask[16];
    uint16_t cursor_mask[16];
    uint32_t generation;
    bool close_requested;
    const void* far_blocks[kFarBlockLimit + 1];  // segment s names far_blocks[s]; 0 is unused
    int far_block_count;
};

DriverState driver{};  // set up by the first call, as by a reset
bool driver_started = false;

}  // namespace

static int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Register words carry signed values where the driver's coordinates and hotspots are meant.
static int signed_word(uint16_t w) {
    return static_cast<int16_t>(w);
}

static void cursor_changed() {
    ++driver.generation;
}

static void default_arrow(uint16_t* screen_mask, uint16_t* cursor_mask) {
    for (int row = 0; row < 16; ++row) {
        uint16_t and_bits = 0, xor_bits = 0;
        for (int col = 0; col < 16; ++col) {
            uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
            char c = kDefaultArrow[row][col];
            if (c == '.' || c == 'x') and_bits |= bit;
            if (c == 'O' || c == 'x') xor_bits |= bit;
        }
        screen_mask[row] = and_bits;
        cursor_mask[row] = xor_bits;
    }
}

// Puts the pointer at (x, y) within the range; true when that moved it.
static bool place_pointer(int x, int y) {
    x = clamp_int(x, driver.min_x, driver.max_x);
    y = clamp_int(y, driver.min_y, driver.max_y);
    if (x == driver.x && y == driver.y) return false;
    driver.x = x;
    driver.y = y;
    cursor_changed();
    return true;
}

// The state of function 0: hidden, centred, the whole screen as range, the default arrow, no
// presses counted. The buttons stay as they are: they are the hardware's.
static void reset_driver() {
    driver.level = -1;
    driver.min_x = 0;
    driver.max_x = kScreenWidth - 1;
    driver.min_y = 0;
    driver.max_y = kScreenHeight - 1;
    driver.x = kScreenWidth / 2;
    driver.y = kScreenHeight / 2;
    for (int b = 0; b < kButtonCount; ++b) {
        driver.press_count[b] = 0;
        driver.press_x[b] = 0;
        driver.press_y[b] = 0;
    }
    driver.hotspot_x = 0;
    driver.hotspot_y = 0;
    default_arrow(driver.screen_mask, driver.cursor_mask);
    cursor_changed();
}

static void ensure_started() {
    if (driver_started) return;
    driver_started = true;
    reset_driver();
}

// A range from a minimum and a maximum given in either order, kept within `size` pixels.
static void set_range(uint16_t a, uint16_t b, int size, int& lo, int& hi) {
    int first = signed_word(a), second = signed_word(b);
    if (first > second) {
        int t = first;
        first = second;
        second = t;
    }
    lo = clamp_int(first, 0, size - 1);
    hi = clamp_int(second, 0, size - 1);
}

// Functions 3 and 5 read the mouse: first the window's events, then the close check.
static void take_pointer_input() {
    WindowPump();
    if (driver.close_requested) {
        driver.close_requested = false;
        throw WindowCloseRequest{};
    }
}

// The last calls, as the driver saw them: the block handed in and the block handed back. A
// fixed ring, so the record never grows; the headless stand-in reads it back for the tests.
namespace {
constexpr int kCallRecordSize = 64;
MouseDriverCall call_record[kCallRecordSize];
int calls_next = 0;  // the slot of the next call, always in 0 .. kCallRecordSize - 1
int calls_held = 0;  // calls in the ring since the last clear, at most kCallRecordSize
}  // namespace

static void answer(MouseRegs& regs);

void MouseInterrupt(MouseRegs& regs) {
    ensure_started();
    // Kept within the ring however long the program runs: a count of every call would overflow.
    MouseDriverCall& call = call_record[calls_next];
    calls_next = (calls_next + 1) % kCallRecordSize;
    if (calls_held < kCallRecordSize) ++calls_held;
    call.in = regs;
    call.out = regs;  // a call that ends the program hands nothing back
    answer(regs);
    call.out = regs;
}

int MouseDriverCalls(MouseDriverCall* calls, int max) {
    const int first = (calls_next - calls_held + kCallRecordSize) % kCallRecordSize;
    int n = 0;
    for (; n < calls_held && n < max; ++n) calls[n] = call_record[(first + n) % kCallRecordSize];
    return n;
}

void MouseDriverClearCalls() {
    calls_next = 0;
    calls_held = 0;
}

static void answer(MouseRegs& regs) {
    switch (regs.AX) {
        case 0: {
            reset_driver();
            if (PointerDevicePresent()) {
                regs.AX = 0xFFFF;
                regs.BX = kButtonCount;
                WindowWarpPointer(driver.x, driver.y);
            } else {
                regs.AX = 0;
            }
            break;
        }
        case 1:
            if (driver.level < 0) {
                ++driver.level;
                if (driver.level == 0) cursor_changed();
            }
            break;
        case 2:
            if (driver.level == 0) cursor_changed();
            if (driver.level > INT_MIN) --driver.level;
            break;
        case 3:
            take_pointer_input();
            regs.BX = driver.buttons;
            regs.CX = static_cast<uint16_t>(driver.x);
            regs.DX = static_cast<uint16_t>(driver.y);
            break;
        case 4:
            place_pointer(signed_word(regs.CX), signed_word(regs.DX));
            WindowWarpPointer(driver.x, driver.y);
            break;
        case 5: {
            take_pointer_input();
            regs.AX = driver.buttons;
            if (regs.BX < kButtonCount) {
                int b = regs.BX;
                regs.BX = driver.press_count[b];
                regs.CX = driver.press_x[b];
                regs.DX = driver.press_y[b];
                driver.press_count[b] = 0;
                driver.press_x[b] = 0;
                driver.press_y[b] = 0;
            } else {
                regs.BX = 0;
                regs.CX = 0;
                regs.DX = 0;
            }
            break;
        }
        case 7:
            set_range(regs.CX, regs.DX, kScreenWidth, driver.min_x, driver.max_x);
            if (place_pointer(driver.x, driver.y)) WindowWarpPointer(driver.x, driver.y);
            break;
        case 8:
            set_range(regs.CX, regs.DX, kScreenHeight, driver.min_y, driver.max_y);
            if (place_pointer(driver.x, driver.y)) WindowWarpPointer(driver.x, driver.y);
            break;
        case 9: {
            const void* block = NearAddress(regs.ES, regs.DX);
            if (!block) break;  // no mask data to be had: the cursor stays as it was
            uint16_t masks[32];
            std::memcpy(masks, block, sizeof masks);
            int hx = signed_word(regs.BX), hy = signed_word(regs.CX);
            // The selection waits set the cursor at every poll: only a real change counts.
            if (hx == driver.hotspot_x && hy == driver.hotspot_y &&
                std::memcmp(masks, driver.screen_mask, sizeof driver.screen_mask) == 0 &&
                std::memcmp(masks + 16, driver.cursor_mask, sizeof driver.cursor_mask) == 0)
                break;
            driver.hotspot_x = hx;
            driver.hotspot_y = hy;
            std::memcpy(driver.screen_mask, masks, sizeof driver.screen_mask);
            std::memcpy(driver.cursor_mask, masks + 16, sizeof driver.cursor_mask);
            cursor_changed();
            break;
        }
        default: break;
    }
}

void FarAddress(const void* block, uint16_t& segment, uint16_t& offset) {
    offset = 0;
    for (int s = 1; s <= driver.far_block_count; ++s) {
        if (driver.far_blocks[s] == block) {
            segment = static_cast<uint16_t>(s);
            return;
        }
    }
    if (driver.far_block_count == kFarBlockLimit) {
        segment = 0;  // no room: resolves to nothing, so no stray data reaches the driver
        return;
    }
    driver.far_blocks[++driver.far_block_count] = block;
    segment = static_cast<uint16_t>(driver.far_block_count);
}

const void* NearAddress(uint16_t segment, uint16_t offset) {
    if (segment == 0 || segment > driver.far_block_count) return nullptr;
    return static_cast<const unsigned char*>(driver.far_blocks[segment]) + offset;
}

CursorView MouseCursorView() {
    ensure_started();
    CursorView view;
    view.visible = driver.level == 0;
    view.x = driver.x;
    view.y = driver.y;
    view.hotspot_x = driver.hotspot_x;
    view.hotspot_y = driver.hotspot_y;
    std::memcpy(view.screen_mask, driver.screen_mask, sizeof view.screen_mask);
    std::memcpy(view.cursor_mask, driver.cursor_mask, sizeof view.cursor_mask);
    return view;
}

uint32_t MouseCursorGeneration() {
    ensure_started();
    return driver.generation;
}

void MouseDriverFeed(int x, int y, uint16_t buttons) {
    ensure_started();
    place_pointer(x, y);
    buttons &= 0x07;
    for (int b = 0; b < kButtonCount; ++b) {
        uint16_t bit = static_cast<uint16_t>(1u << b);
        if ((buttons & bit) && !(driver.buttons & bit)) {
            if (driver.press_count[b] < 0xFFFF) ++driver.press_count[b];
            driver.press_x[b] = static_cast<uint16_t>(driver.x);
            driver.press_y[b] = static_cast<uint16_t>(driver.y);
        }
    }
    driver.buttons = buttons;
}

void MouseDriverCloseRequested() {
    driver.close_requested = true;
}

void MouseDriverReset() {
    MouseDriverClearCalls();
    uint32_t generation = driver.generation;
    driver = DriverState{};
    driver.generation = generation;
    driver.buttons = 0;
    driver.close_requested = false;
    driver_started = true;
    reset_driver();
}

}  // namespace glyph
