// window_probe.cpp -- drives the real window for window_test.sh: draws a known picture, sets a
// cursor, reports what the driver answers to the clicks the script makes, draws while it waits for
// a key, reports the presses made while it awaits the close, and saves the picture the window
// should show, as it changes, for the script to judge the screenshots by; closes a window the way a
// window manager's close button does, and destroys one as another client may, leaving its owner's
// connection whole
// SPDX-License-Identifier: MIT
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/frame.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/run.h"
#include "platform/screen.h"
#include "tests/support/cursor_picture.h"
#include "tests/support/ppm.h"

using namespace glyph;

static MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegs regs = {ax, bx, cx, dx, 0, 0, 0, 0, 0, 0};
    MouseInterrupt(regs);
    return regs;
}

// Blue screen, one colour in each corner pixel, a brown bar for the cursor to invert and a cyan
// bar off-centre, so a swapped axis, a mirror or a one-pixel shift shows in the screenshot; and a
// band of rows and one of columns where every pixel differs from its neighbours, so that a window
// pixel showing the screen pixel next to the right one shows too.
static void draw_picture() {
    SetFillStyle(kSolidFill, kBlue);
    Bar(0, 0, 639, 349);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if ((y >= 100 && y < 180) || (x >= 600 && x < 630)) PutPixel(x, y, (x + 3 * y) % 16);
    PutPixel(0, 0, kLightRed);
    PutPixel(639, 0, kLightGreen);
    PutPixel(0, 349, kYellow);
    PutPixel(639, 349, kWhite);
    SetFillStyle(kSolidFill, kBrown);
    Bar(400, 200, 479, 259);
    SetFillStyle(kSolidFill, kCyan);
    Bar(20, 30, 59, 39);
}

// The cursor: top eight rows inverting, bottom eight white; hotspot at the top-left corner.
static void set_cursor() {
    static uint16_t masks[32];
    for (int row = 0; row < 16; ++row) {
        masks[row] = row < 8 ? 0xFFFF : 0x0000;
        masks[16 + row] = 0xFFFF;
    }
    uint16_t segment, offset;
    FarAddress(masks, segment, offset);
    MouseRegs regs = {9, 0, 0, offset, 0, 0, 0, 0, segment, 0};
    MouseInterrupt(regs);
}

static void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Polls function 3 until a button is down; reports it.
static MouseRegs wait_for_press() {
    MouseRegs regs;
    do regs = call(3);
    while (regs.BX == 0);
    std::printf("status %u %u %u\n", regs.BX, regs.CX, regs.DX);
    std::fflush(stdout);
    return regs;
}

// Writes the picture the window should show, the screen with the cursor over it, to `path` as a
// binary PPM of 640 x 350 pixels in the EGA colours.
static void save_picture(const char* path) {
    static uint8_t picture[kScreenWidth * kScreenHeight];
    std::memcpy(picture, ScreenPixels(), sizeof picture);
    ComposeCursor(MouseCursorView(), picture);
    if (!WriteEgaPpm(path, picture, kScreenWidth, kScreenHeight))
        std::fprintf(stderr, "window_probe: cannot write %s\n", path);
}

static int run(const char* picture_path) {
    SetProgramName("glyphprobe");
    std::printf("driver %d\n", RegisterDriver("EGAVGA"));
    std::fflush(stdout);
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    draw_picture();
    MouseRegs reset = call(0);
    std::printf("reset %04X %u\n", reset.AX, reset.BX);
    set_cursor();
    call(1);
    call(4, 0, 420, 220);
    if (picture_path) save_picture(picture_path);
    say("ready");

    wait_for_press();
    // Wait for the release as the selection wait does, keeping what the first query gives.
    MouseRegs first = call(5, 0);
    MouseRegs regs = first;
    while (regs.AX == 1) regs = call(5, 0);
    std::printf("presses %u at %u %u, then %u\n", first.BX, first.CX, first.DX, regs.AX);
    say("right");
    wait_for_press();
    // Drawing while the program waits for a key, with no poll to show it: the key read does.
    SetFillStyle(kSolidFill, kLightMagenta);
    Bar(500, 40, 579, 89);
    if (picture_path) save_picture(picture_path);
    say("drawn");
    std::printf("key %d\n", ReadKey());
    std::fflush(stdout);
    say("await close");
    try {
        // Each press from here on is reported, for the clicks on windows of odd sizes, with the
        // picture saved again, the cursor moved to it.
        uint16_t held = 0;
        for (;;) {
            const MouseRegs regs = call(3);
            if (regs.BX != 0 && held == 0) {
                if (picture_path) save_picture(picture_path);
                std::printf("press %u %u %u\n", regs.BX, regs.CX, regs.DX);
                std::fflush(stdout);
            }
            held = regs.BX;
        }
    } catch (const WindowCloseRequest&) {
        say("closed");
    }
    CloseGraphics();
    PlatformShutdown();
    return 0;
}

// Sends WM_DELETE_WINDOW, as a window manager does for its close button.
static int send_close(const char* window_id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no display\n");
        return 1;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(window_id, nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

// Destroys the window from a connection of its own.
static int destroy(const char* window_id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no display\n");
        return 1;
    }
    XDestroyWindow(display, static_cast<Window>(std::strtoul(window_id, nullptr, 0)));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) return send_close(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "destroy") == 0) return destroy(argv[2]);
    try {
        return run(argc == 2 ? argv[1] : nullptr);
    } catch (const ProgramEnd& end) {
        PlatformShutdown();
        return end.code;
    }
}
