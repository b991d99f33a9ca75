// window_changes.cpp -- counts how often the first window mapped on the display changes, for the
// window tests: prints "watching" once it sees every drawing (before the program under test
// starts), and at SIGTERM "changes N", N the drawings the server reported after the first
// top-level MapNotify: its background painted at the map, then each frame of the program.
// Usage: window_changes    (on $DISPLAY; ends at SIGTERM)
// SPDX-License-Identifier: MIT
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_changes: no display\n");
        xcb_disconnect(c);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "window_changes: the display has no damage extension\n");
        xcb_disconnect(c);
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // On the root window, every drawing into any window is reported, rectangle by rectangle.
    xcb_damage_create(c, xcb_generate_id(c), screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);

    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int term_fd = signalfd(-1, &term, 0);
    std::printf("watching\n");
    std::fflush(stdout);

    bool mapped = false;
    long changes = 0;
    for (;;) {
        struct pollfd waits[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {term_fd, POLLIN, 0}};
        poll(waits, 2, -1);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY) mapped = true;
            if (type == damage->first_event + XCB_DAMAGE_NOTIFY && mapped) ++changes;
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "window_changes: the display went away\n");
            xcb_disconnect(c);
            return 1;
        }
        if (waits[1].revents & POLLIN) break;
    }
    std::printf("changes %ld\n", changes);
    std::fflush(stdout);
    // Let go of the connection: a leak checker (the sanitizer build) would otherwise end the
    // program with its report before the count is out.
    close(term_fd);
    xcb_disconnect(c);
    return 0;
}
