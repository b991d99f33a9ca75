// window_bench.cpp -- measures the real window: CPU of an idle polling loop, the cost of a full
// redraw, and (as a watcher of other programs) the time to a mapped window and its peak memory
//   window_bench idle SECONDS      polls functions 3 and 5 while nothing happens; CPU share
//   window_bench redraw COUNT      full redraws at 1280 x 960: scaling alone, and presented
//   window_bench wait              opens the window and polls until it is closed
//   window_bench mapwatch CMD...   runs CMD; ms until its window is mapped, peak RSS once idle
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/frame.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegs regs = {ax, bx, cx, dx, 0, 0, 0, 0, 0, 0};
    MouseInterrupt(regs);
    return regs;
}

static double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

static void open_window() {
    SetProgramName("glyphbench");
    if (RegisterDriver("EGAVGA") < 0) {
        std::fprintf(stderr, "window_bench: no display to open a window on\n");
        std::exit(1);
    }
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    SetFillStyle(kSolidFill, kCyan);
    Bar(100, 100, 300, 200);
    SetColour(kYellow);
    OutTextXY(110, 110, "glyph");
    call(0);
    call(1);
}

// The selection wait's two loops: function 3 with the cursor set at every poll, and function 5
// waiting for a release.
static int idle(double seconds) {
    open_window();
    static uint16_t masks[32];
    for (int i = 0; i < 16; ++i) masks[16 + i] = 0xFFFF;
    uint16_t segment, offset;
    FarAddress(masks, segment, offset);
    for (int loop = 0; loop < 2; ++loop) {
        // Let the window settle: its first exposure and frame are not idle time.
        Clock::time_point settle = Clock::now();
        while (ms_since(settle) < 300) call(3);
        double cpu_start = cpu_seconds();
        Clock::time_point start = Clock::now();
        long polls = 0;
        while (ms_since(start) < seconds * 1000) {
            if (loop == 0) {
                call(3);
                MouseRegs regs = {9, 0, 0, offset, 0, 0, 0, 0, segment, 0};
                MouseInterrupt(regs);
            } else {
                call(5, 0);
            }
            ++polls;
        }
        double wall = ms_since(start) / 1000;
        double share = (cpu_seconds() - cpu_start) / wall * 100;
        std::printf("%s %.3f %ld\n", loop == 0 ? "status" : "press", share, polls);
    }
    CloseGraphics();
    return 0;
}

// CPU time of this thread: the poll's own work, without the wait for the display server.
static double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static int redraw(int count) {
    // Scaling alone, into plain memory, the whole picture.
    FrameLayout layout;
    LayOutFrame(1280, 960, layout);
    std::vector<uint8_t> picture(kScreenWidth * kScreenHeight);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    std::vector<uint32_t> pixels(1280 * 960);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = kEgaPalette[i];
    std::vector<double> scale_ms;
    for (int i = 0; i < count; ++i) {
        Clock::time_point start = Clock::now();
        ScaleFrame(layout, picture.data(), colours, 0, 0, kScreenWidth, kScreenHeight,
                   pixels.data(), 1280);
        scale_ms.push_back(ms_since(start));
    }

    // A whole new picture presented by the next poll: compose, compare, scale, show.
    open_window();
    std::vector<double> present_ms, present_cpu_ms;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the next display frame
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; x += 8) PutPixel(x + (i + y) % 8, y, (i + x + y) % 16);
        Clock::time_point start = Clock::now();
        double cpu_start = thread_cpu_ms();
        call(3);
        present_cpu_ms.push_back(thread_cpu_ms() - cpu_start);
        present_ms.push_back(ms_since(start));
    }
    CloseGraphics();
    std::printf("scale %.3f present %.3f present_cpu %.3f\n", median(scale_ms), median(present_ms),
                median(present_cpu_ms));
    return 0;
}

static int wait_for_close() {
    open_window();
    try {
        for (;;) call(3);
    } catch (const WindowCloseRequest&) {
    }
    CloseGraphics();
    return 0;
}

static long peak_rss_kb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// Watches the root window for the first top-level window mapped after the command starts.
static int mapwatch(char** command) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_bench: no display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    double map_ms = -1;
    while (map_ms < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) map_ms = ms_since(start);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // idle and mapped
    long kb = peak_rss_kb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("%.1f %ld\n", map_ms, kb);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "idle") == 0) return idle(std::atof(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "redraw") == 0) return redraw(std::atoi(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) return wait_for_close();
    if (argc >= 3 && std::strcmp(argv[1], "mapwatch") == 0) return mapwatch(argv + 2);
    std::fprintf(stderr, "usage: window_bench idle SECONDS | redraw COUNT | wait | mapwatch CMD...\n");
    return 2;
}
