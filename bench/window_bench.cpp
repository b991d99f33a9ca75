// window_bench.cpp -- measures programs in real windows on an X display, from outside: the time to
// a window showing its first picture, its memory, its idle CPU, and the time from a press to the
// frame that shows it
//   window_bench startup [--input TEXT] CMD...   as a user starts the program from a terminal, its
//                                                answers piped in: ms from fork to the window's
//                                                MapNotify, ms from fork to its first picture
//                                                shown whole (the last change of the window in
//                                                the second after it was mapped), and the peak
//                                                RSS in kB at the end of that second
//   window_bench idle SECONDS [--input TEXT] CMD...    CPU ticks of the mapped, idle window
//   window_bench latency COUNT CLICKS [--input TEXT] CMD...
//                                                COUNT presses at the screen pixels of CLICKS
//                                                ("x,y,x,y": alternately left at the first, right
//                                                at the second): median and 99th percentile in
//                                                ms from the press to the window changing
//   window_bench target [MARK]                   a window that redraws its whole picture for
//                                                every press, for latency; with MARK (also given
//                                                to latency as GLYPH_BENCH_POLL_MARK) the time
//                                                from its poll to the frame is measured too
// The presses are made by the server's test extension, and the frames are seen through its damage
// extension, so the program measured is the real one, with nothing of this tool inside it.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/run.h"
#include "platform/screen.h"

using namespace glyph;

using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

[[noreturn]] static void die(const char* what) {
    std::fprintf(stderr, "window_bench: %s\n", what);
    std::exit(1);
}

// The program under measurement, started as from a terminal with TEXT (if any) piped in: its
// output goes to a terminal of its own, 80 x 24, which this tool reads and throws away, so the
// program finds a terminal where a user's would be.
struct Child {
    pid_t pid = -1;
    int terminal = -1;  // the terminal's other side
};

static Child start(const char* input, char** command) {
    int fds[2];
    if (pipe(fds) != 0) die("no pipe");
    Child child;
    child.terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (child.terminal < 0 || grantpt(child.terminal) != 0 || unlockpt(child.terminal) != 0)
        die("no terminal for the program");
    const std::string side = ptsname(child.terminal);
    child.pid = fork();
    if (child.pid == 0) {
        setsid();  // the terminal becomes the program's own, as a shell's job's
        const int tty = open(side.c_str(), O_RDWR);
        if (tty < 0) _exit(126);
        const struct winsize size = {24, 80, 0, 0};
        ioctl(tty, TIOCSWINSZ, &size);
        dup2(fds[0], 0);
        dup2(tty, 1);
        dup2(tty, 2);
        close(fds[0]);
        close(fds[1]);
        close(tty);
        execvp(command[0], command);
        _exit(127);
    }
    close(fds[0]);
    if (input) {
        const std::string text = input;
        if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            die("cannot hand the program its input");
    }
    close(fds[1]);
    return child;
}

// Throws away what the program wrote to its terminal so far.
static void drain_terminal(const Child& child) {
    char text[4096];
    struct pollfd ready = {child.terminal, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) &&
           read(child.terminal, text, sizeof text) > 0) {
    }
}

static void stop(Child& child) {
    if (child.pid <= 0) return;
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
    close(child.terminal);
    child.terminal = -1;
}

static long status_kb(pid_t pid, const char* field) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// User and system CPU ticks the process has used.
static long cpu_ticks(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char text[1024];
    const size_t got = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[got] = '\0';
    const char* after_name = std::strrchr(text, ')');
    if (!after_name) return -1;
    long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    if (std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                    &stime) != 2)
        return -1;
    return utime + stime;
}

struct Observer {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
};

static Observer observe() {
    Observer o;
    int number = 0;
    // A display just started may refuse a connection for a moment.
    for (int tries = 0;; ++tries) {
        o.c = xcb_connect(nullptr, &number);
        if (!xcb_connection_has_error(o.c)) break;
        xcb_disconnect(o.c);
        if (tries == 20) die("no display");
        pause_ms(50);
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(o.c));
    for (int i = 0; i < number; ++i) xcb_screen_next(&screens);
    o.screen = screens.data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(o.c, o.screen->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(o.c, xcb_get_input_focus(o.c), nullptr));
    return o;
}

// Waits for the first top-level window mapped; its id.
static xcb_window_t wait_for_map(Observer& o) {
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(o.c);
        if (!event) die("the display went away");
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        free(event);
        if (mapped) return window;
    }
}

static void drain(Observer& o) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(o.c)) free(event);
}

// Parses [--input TEXT] CMD...
static char** command_after(char** args, const char*& input) {
    input = nullptr;
    if (args[0] && std::strcmp(args[0], "--input") == 0 && args[1]) {
        input = args[1];
        args += 2;
    }
    if (!args[0]) die("no command to measure");
    return args;
}

static int startup(char** args) {
    const char* input;
    char** command = command_after(args, input);
    Observer o = observe();
    // Every drawing into any window of the display is reported, rectangle by rectangle.
    const xcb_query_extension_reply_t* damage_ext = xcb_get_extension_data(o.c, &xcb_damage_id);
    if (!damage_ext || !damage_ext->present) die("the display lacks the damage extension");
    free(xcb_damage_query_version_reply(o.c, xcb_damage_query_version(o.c, 1, 1), nullptr));
    const uint8_t damage_notify = damage_ext->first_event + XCB_DAMAGE_NOTIFY;
    xcb_damage_create(o.c, xcb_generate_id(o.c), o.screen->root,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    free(xcb_get_input_focus_reply(o.c, xcb_get_input_focus(o.c), nullptr));
    drain(o);

    const Clock::time_point forked = Clock::now();
    Child child = start(input, command);
    double map_ms = -1, shown_ms = -1;
    int terminal = child.terminal;  // -1 once the program has let go of it
    for (;;) {
        const double now_ms = ms_since(forked);
        const double left_ms = map_ms < 0 ? 10000 - now_ms : map_ms + 1000 - now_ms;
        if (left_ms <= 0) break;
        struct pollfd waits[2] = {{xcb_get_file_descriptor(o.c), POLLIN, 0}, {terminal, POLLIN, 0}};
        poll(waits, 2, static_cast<int>(left_ms) + 1);
        if (waits[1].revents & POLLIN) drain_terminal(child);
        if (waits[1].revents & (POLLHUP | POLLERR)) terminal = -1;
        while (xcb_generic_event_t* event = xcb_poll_for_event(o.c)) {
            const int type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY && map_ms < 0) map_ms = ms_since(forked);
            // What the window shows changed: the last change is its first picture shown whole.
            if (type == damage_notify && map_ms >= 0) shown_ms = ms_since(forked);
            free(event);
        }
        if (xcb_connection_has_error(o.c)) die("the display went away");
        if (map_ms < 0 && waitpid(child.pid, nullptr, WNOHANG) == child.pid)
            die("the program ended before its window was mapped");
    }
    if (map_ms < 0) die("no window was mapped within 10 s");
    const long kb = status_kb(child.pid, "VmHWM:");
    stop(child);
    std::printf("%.2f %.2f %ld\n", map_ms, shown_ms, kb);
    return 0;
}

static int idle(double seconds, char** args) {
    const char* input;
    char** command = command_after(args, input);
    Observer o = observe();
    Child child = start(input, command);
    wait_for_map(o);
    pause_ms(1000);  // the first frame and exposures are not idle time
    const long before = cpu_ticks(child.pid);
    pause_ms(static_cast<int>(seconds * 1000));
    const long after = cpu_ticks(child.pid);
    stop(child);
    std::printf("%ld\n", after - before);
    return 0;
}

// The root position of screen pixel (x, y) in a window whose client area is w x h at (left, top),
// as the window layer lays the picture out: the middle of the block that shows the pixel.
static void root_point(int left, int top, int w, int h, int x, int y, int& rx, int& ry) {
    int pw = w, ph = w * 3 / 4;
    if (w * 3 > h * 4) {
        ph = h;
        pw = h * 4 / 3;
    }
    rx = left + (w - pw) / 2 + (2 * x + 1) * pw / (2 * kScreenWidth);
    ry = top + (h - ph) / 2 + (2 * y + 1) * ph / (2 * kScreenHeight);
}

// The moment, on the clock every process shares, at which the stand-in last began a poll: kept in
// a file that the latency run reads once the frame is shown.
static int poll_mark = -1;

static void mark_poll() {
    if (poll_mark < 0) return;
    const int64_t now = Clock::now().time_since_epoch().count();
    if (pwrite(poll_mark, &now, sizeof now, 0) != sizeof now) die("cannot mark the poll");
}

static double ms_since_poll(const char* path, Clock::time_point shown) {
    const int fd = open(path, O_RDONLY);
    int64_t at = 0;
    const bool read_it = fd >= 0 && pread(fd, &at, sizeof at, 0) == sizeof at;
    if (fd >= 0) close(fd);
    if (!read_it) return -1;
    return std::chrono::duration<double, std::milli>(shown - Clock::time_point(Clock::duration(at)))
        .count();
}

static double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

static int latency(int count, const char* clicks, char** args) {
    int points[4];
    if (std::sscanf(clicks, "%d,%d,%d,%d", &points[0], &points[1], &points[2], &points[3]) != 4)
        die("the clicks are x,y,x,y");
    const char* input;
    char** command = command_after(args, input);
    Observer o = observe();
    xcb_connection_t* c = o.c;
    const xcb_query_extension_reply_t* damage_ext = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t* test_ext = xcb_get_extension_data(c, &xcb_test_id);
    if (!damage_ext || !damage_ext->present || !test_ext || !test_ext->present)
        die("the display lacks the damage or the test extension");
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    Child child = start(input, command);
    const xcb_window_t window = wait_for_map(o);
    pause_ms(500);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, o.screen->root, 0, 0), nullptr);
    if (!geometry || !place) die("the window went away");
    int spots[2][2];
    for (int k = 0; k < 2; ++k)
        root_point(place->dst_x, place->dst_y, geometry->width, geometry->height, points[2 * k],
                   points[2 * k + 1], spots[k][0], spots[k][1]);
    free(geometry);
    free(place);
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    const uint8_t damage_notify = damage_ext->first_event + XCB_DAMAGE_NOTIFY;

    // With the stand-in, the time from its poll to the frame is measured too.
    const char* mark_path = std::getenv("GLYPH_BENCH_POLL_MARK");
    std::vector<double> ms, from_poll;
    int missed = 0;
    const int warm_up = 10;
    for (int i = 0; i < count + warm_up; ++i) {
        const int k = i % 2;
        const uint8_t button = k == 0 ? 1 : 3;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, o.screen->root,
                            static_cast<int16_t>(spots[k][0]), static_cast<int16_t>(spots[k][1]),
                            0);
        xcb_flush(c);
        // Longer than a display frame, so the press finds the window idle and its frame not held
        // back by the one before.
        pause_ms(25);
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        drain(o);
        const Clock::time_point pressed = Clock::now();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        bool shown = false;
        while (!shown) {
            struct pollfd wait = {xcb_get_file_descriptor(c), POLLIN, 0};
            const int left = 1000 - static_cast<int>(ms_since(pressed));
            if (left <= 0 || poll(&wait, 1, left) <= 0) break;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7F) == damage_notify) shown = true;
                free(event);
            }
        }
        const double took = ms_since(pressed);
        const double polled = mark_path && shown ? ms_since_poll(mark_path, Clock::now()) : -1;
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        if (i < warm_up) continue;
        if (!shown) {
            ++missed;
            continue;
        }
        ms.push_back(took);
        if (polled >= 0) from_poll.push_back(polled);
    }
    stop(child);
    if (ms.empty()) die("no press was ever shown");
    std::printf("%.3f %.3f %d", percentile(ms, 0.5), percentile(ms, 0.99), missed);
    if (!from_poll.empty())
        std::printf(" %.3f %.3f", percentile(from_poll, 0.5), percentile(from_poll, 0.99));
    std::printf("\n");
    return 0;
}

// Two whole pictures that differ at every pixel, drawn in turn.
static void draw_whole(int turn) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) PutPixel(x, y, (x / 8 + y / 8 + turn) % 16);
}

static int target(const char* mark_path) {
    if (mark_path) poll_mark = open(mark_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SetProgramName("glyphbench");
    if (RegisterDriver("EGAVGA") < 0) die("no display to open a window on");
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    MouseRegs regs = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MouseInterrupt(regs);
    int turn = 0;
    draw_whole(turn);
    uint16_t held = 0;
    try {
        for (;;) {
            regs = MouseRegs{3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            mark_poll();
            MouseInterrupt(regs);
            if (regs.BX != 0 && held == 0) draw_whole(++turn);
            held = regs.BX;
        }
    } catch (const WindowCloseRequest&) {
    } catch (const ProgramEnd&) {
    }
    CloseGraphics();
    PlatformShutdown();
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "startup") == 0) return startup(argv + 2);
    if (argc >= 4 && std::strcmp(argv[1], "idle") == 0) return idle(std::atof(argv[2]), argv + 3);
    if (argc >= 5 && std::strcmp(argv[1], "latency") == 0)
        return latency(std::atoi(argv[2]), argv[3], argv + 4);
    if (argc >= 2 && std::strcmp(argv[1], "target") == 0)
        return target(argc >= 3 ? argv[2] : nullptr);
    std::fprintf(stderr,
                 "usage: window_bench startup|idle SECONDS|latency COUNT CLICKS [--input TEXT] "
                 "CMD... | target\n");
    return 2;
}
