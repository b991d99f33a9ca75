// terminal.cpp -- the terminal the program was started from: standard input and output, and its key mode
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/program.h"

static struct {
    struct termios saved;               // the modes found at the first key read
    volatile sig_atomic_t saved_valid;
    volatile sig_atomic_t raw;          // the key mode is in force
    int queued;                         // the second read of a key with no character code, or -1
    int input_tty;                      // -1 not yet asked
    int output_tty;
    bool stop_handler_installed;
} terminal = {{}, 0, 0, -1, -1, -1, false};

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

// The wait for input also watches the descriptor that an ending signal makes readable, so a
// signal that came at any moment before or during the wait is acted on. A hang-up also ends the
// input: the signal is acted on first, so that the end of the input never passes for an answer.
static int read_one() {
    for (;;) {
        struct pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWaitFd(), POLLIN, 0}};
        const int ready = poll(waits, waits[1].fd >= 0 ? 2 : 1, -1);
        CheckSignal();
        if (ready < 0 && errno == EINTR) continue;
        unsigned char b;
        const ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        CheckSignal();
        return -1;  // the end, or an input that can no longer be read
    }
}

// True when another byte arrives within a moment: the rest of an escape sequence comes at once,
// a lone Escape key brings nothing after it.
static bool more_follows() {
    struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
    return poll(&wait, 1, 30) == 1;
}

// The PC scan code of a terminal's escape sequence for a key with no character code, or 0 when
// the sequence means nothing here.
static int scan_code(char kind, int number) {
    switch (kind) {
        case 'A': return 72;  // up
        case 'B': return 80;  // down
        case 'C': return 77;  // right
        case 'D': return 75;  // left
        case 'H': return 71;  // home
        case 'F': return 79;  // end
        case 'P': return 59;  // F1 .. F4
        case 'Q': return 60;
        case 'R': return 61;
        case 'S': return 62;
        case '~':
            switch (number) {
                case 1: case 7: return 71;
                case 2: return 82;   // insert
                case 3: return 83;   // delete
                case 4: case 8: return 79;
                case 5: return 73;   // page up
                case 6: return 81;   // page down
                case 11: return 59; case 12: return 60; case 13: return 61; case 14: return 62;
                case 15: return 63; case 17: return 64; case 18: return 65; case 19: return 66;
                case 20: return 67; case 21: return 68;  // F5 .. F10
                case 23: return 133; case 24: return 134; // F11, F12
                default: return 0;
            }
        default: return 0;
    }
}

// After an Escape: reads the rest of a cursor or function key's sequence. Returns the key's scan
// code, 0 for a sequence to be ignored, or -1 for the Escape key itself (a key typed right after
// it is kept for the next read).
static int read_escape_sequence() {
    if (!more_follows()) return -1;
    const int introducer = read_one();
    if (introducer != '[' && introducer != 'O') {
        terminal.queued = introducer;
        return -1;
    }
    int number = 0;
    for (int i = 0; i < 16; ++i) {
        if (!more_follows()) return 0;
        const int b = read_one();
        if (b < 0) return 0;
        if (b >= '0' && b <= '9') {
            number = number * 10 + (b - '0');
        } else if (b == ';') {
            number = 0;  // modifiers are not told apart
        } else if (b >= 0x40 && b <= 0x7E) {
            return scan_code(char(b), number);
        }
    }
    return 0;
}

static int read_key() {
    if (terminal.queued >= 0) {
        const int b = terminal.queued;
        terminal.queued = -1;
        return b;
    }
    for (;;) {
        const int b = read_one();
        if (b != 27) return b;
        const int code = read_escape_sequence();
        if (code < 0) return 27;
        if (code > 0) {
            terminal.queued = code;  // the key arrives as 0 and then its scan code
            return 0;
        }
        // A sequence with no meaning here is dropped whole.
    }
}

int TerminalReadByte(bool raw) {
    if (!raw || !input_is_tty()) {
        leave_raw();
        if (terminal.queued >= 0) terminal.queued = -1;
        return read_one();
    }
    if (!terminal.saved_valid) {
        if (tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return read_one();
        terminal.saved_valid = 1;
    }
    if (!terminal.stop_handler_installed) {
        signal(SIGTSTP, on_stop);
        terminal.stop_handler_installed = true;
    }
    enter_raw();
    return read_key();
}

bool TerminalEchoesInput() {
    return input_is_tty();
}

void TerminalWrite(const char* bytes, int length) {
    while (length > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size_t(length));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to show it
        bytes += n;
        length -= int(n);
    }
}

bool TerminalOutputIsTty() {
    if (terminal.output_tty < 0) terminal.output_tty = isatty(STDOUT_FILENO) ? 1 : 0;
    return terminal.output_tty == 1;
}

void TerminalRestore() {
    leave_raw();
}
