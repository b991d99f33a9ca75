// terminal.cpp -- the terminal the program was started from: standard input and output, and its key mode
// SPDX-License-Identifier: MIT
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/terminal/keys.h"

namespace glyph {

static struct {
    struct termios saved;  // the modes found at the first key read
    volatile sig_atomic_t saved_valid;
    volatile sig_atomic_t raw;  // the key mode is in force
    KeyParser keys;
    int input_tty;  // -1 not yet asked
    int output_tty;
    int utf8;                      // -1 not yet asked
    bool stop_handler_installed;   // on_stop takes Ctrl-Z
    struct sigaction stop_before;  // the action it had before
    bool exit_restore;             // the restore at exit() is registered
} terminal = {{}, 0, 0, {}, -1, -1, -1, false, {}, false};

static bool input_is_tty() {
    if (terminal.input_tty < 0) terminal.input_tty = isatty(STDIN_FILENO) ? 1 : 0;
    return terminal.input_tty == 1;
}

// Keys one at a time, not echoed; Ctrl-C still raises SIGINT. Enter arrives as CR, as on a PC.
static void enter_raw() {
    if (terminal.raw) return;
    struct termios modes = terminal.saved;
    modes.c_lflag &= ~tcflag_t(ICANON | ECHO);
    modes.c_lflag |= ISIG;
    modes.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) terminal.raw = 1;
}

static void leave_raw() {
    if (terminal.raw && terminal.saved_valid) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = 0;
}

// Ctrl-Z while a key is awaited: the shell gets its terminal modes back while the program is
// stopped, and the key mode returns when it goes on.
static void on_stop(int) {
    const int saved_errno = errno;
    const bool was_raw = terminal.raw;
    leave_raw();
    signal(SIGTSTP, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Going on again.
    signal(SIGTSTP, on_stop);
    if (was_raw) enter_raw();
    errno = saved_errno;
}

// Waits until standard input has something to read, or `timeout_ms` have passed (-1: no limit).
// Meanwhile the window shows what is drawn and answers its server, and an ending signal ends the
// wait through CheckSignal. True when input is ready (or can no longer be waited on).
static bool wait_for_input(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int wait_ms = WindowServiceWhileWaiting();
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const int left_ms = left.count() > 0 ? int(left.count()) : 0;
            if (wait_ms < 0 || left_ms < wait_ms) wait_ms = left_ms;
        }
        struct pollfd waits[3] = {
            {STDIN_FILENO, POLLIN, 0}, {WindowWaitFd(), POLLIN, 0}, {SignalWaitFd(), POLLIN, 0}};
        const int ready = poll(waits, 3, wait_ms);
        CheckSignal();
        if (ready < 0 && errno != EINTR) return true;  // the read tells what is wrong
        if (ready > 0 && waits[0].revents != 0) return true;
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

// A terminal that has gone away (its window closed, its connection dropped) ends every read and
// refuses every request with EIO. That is a hang-up even when its signal never reaches this
// process, or reaches it only later: the kernel signals the terminal's session leader, and a shell
// in between may pass it on late or not at all. One ignored by whoever started the program stays
// ignored, as the signal itself would be.
static bool terminal_hung_up() {
    if (!input_is_tty()) return false;
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0 || errno != EIO) return false;
    struct sigaction hang_up;
    return sigaction(SIGHUP, nullptr, &hang_up) != 0 || hang_up.sa_handler != SIG_IGN;
}

// The wait for input also watches the descriptor that an ending signal makes readable, so a
// signal that came at any moment before or during the wait is acted on. A hang-up also ends the
// input: it is acted on first, so that the end of the input never passes for an answer.
static int read_one() {
    for (;;) {
        wait_for_input(-1);
        unsigned char b;
        const ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) continue;  // another reader took it first
        if (terminal_hung_up()) NoteEndingSignal(SIGHUP);
        CheckSignal();
        return -1;  // the end, or an input that can no longer be read
    }
}

// True when another byte arrives within a moment: the rest of an escape sequence comes at once,
// a lone Escape key brings nothing after it.
static bool more_follows() {
    return wait_for_input(30);
}

// The terminal as the key parser's input.
struct TerminalBytes final : KeyBytes {
    int Next() override { return read_one(); }
    bool MoreFollows() override { return more_follows(); }
};

// Takes the user's modes once, before the first change. False when the terminal has none to give.
static bool keep_user_modes() {
    if (!terminal.saved_valid) {
        if (tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return false;
        terminal.saved_valid = 1;
    }
    if (!terminal.stop_handler_installed) {
        struct sigaction stop;
        std::memset(&stop, 0, sizeof stop);
        stop.sa_handler = on_stop;
        stop.sa_flags = SA_RESTART;  // as signal() installs it, which on_stop uses again
        sigemptyset(&stop.sa_mask);
        terminal.stop_handler_installed = sigaction(SIGTSTP, &stop, &terminal.stop_before) == 0;
    }
    if (!terminal.exit_restore) {
        // An exit() while a key is awaited (a display library ending the program from another
        // thread) still gives the terminal its modes back.
        std::atexit(leave_raw);
        terminal.exit_restore = true;
    }
    return true;
}

int TerminalReadByte(bool raw) {
    if (!raw || !input_is_tty()) {
        DropQueuedKey(terminal.keys);
        return read_one();
    }
    if (!keep_user_modes()) return read_one();
    // The key mode lasts only while a key is read, so however the program ends afterwards (even
    // by a kill that no handler sees) the terminal is left in the user's own modes. It also ends
    // when the wait is cut short by an exception (an ending signal, the window closed).
    struct KeyMode {
        KeyMode() { enter_raw(); }
        ~KeyMode() { leave_raw(); }
    } key_mode;
    TerminalBytes bytes;
    return ParseKey(terminal.keys, bytes);
}

// A line that the console edits reads in the key mode too, byte by byte, without the key parser:
// the console echoes what it takes and sounds the bell for what it refuses. Only when the output
// is the terminal too: the echo must reach the screen the user types on.
bool TerminalLineEditBegin() {
    if (!input_is_tty() || !TerminalOutputIsTty() || !keep_user_modes()) return false;
    DropQueuedKey(terminal.keys);
    enter_raw();
    return terminal.raw != 0;
}

int TerminalReadEditByte() {
    return read_one();
}

void TerminalLineEditEnd() {
    leave_raw();
}

void TerminalDiscardTypeAhead() {
    if (!input_is_tty()) return;  // piped answers are the answers
    DropTypedAhead(terminal.keys);
    tcflush(STDIN_FILENO, TCIFLUSH);
}

bool TerminalEchoesInput() {
    return input_is_tty();
}

bool TerminalWrite(const char* bytes, int length) {
    while (length > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size_t(length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // An output that another program has made non-blocking: wait until it takes more.
            struct pollfd room = {STDOUT_FILENO, POLLOUT, 0};
            poll(&room, 1, -1);
            continue;
        }
        if (n <= 0) {
            const int error_number = n == 0 ? EIO : errno;
            if (terminal_hung_up()) NoteEndingSignal(SIGHUP);
            errno = error_number;
            return false;
        }
        bytes += n;
        length -= int(n);
    }
    return true;
}

bool TerminalUsesUtf8() {
    if (terminal.utf8 < 0) {
        // The locale's codeset, read without making the locale the program's own.
        const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        if (locale != locale_t(nullptr)) {
            terminal.utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0 ? 1 : 0;
            freelocale(locale);
        } else {
            terminal.utf8 = 0;  // a locale that is not installed: bytes, as in the C locale
        }
    }
    return terminal.utf8 == 1;
}

bool TerminalOutputIsTty() {
    if (terminal.output_tty < 0) terminal.output_tty = isatty(STDOUT_FILENO) ? 1 : 0;
    return terminal.output_tty == 1;
}

void TerminalRestore() {
    leave_raw();
}

void TerminalGiveBack() {
    leave_raw();
    if (terminal.stop_handler_installed) sigaction(SIGTSTP, &terminal.stop_before, nullptr);
    terminal.stop_handler_installed = false;
    terminal.saved_valid = 0;
    DropQueuedKey(terminal.keys);
    terminal.input_tty = terminal.output_tty = terminal.utf8 = -1;
}

}  // namespace glyph
