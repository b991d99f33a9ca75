// terminal.cpp -- the terminal the program was started from: standard input and output, and its key mode
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/terminal/keys.h"

static struct {
    struct termios saved;               // the modes found at the first key read
    volatile sig_atomic_t saved_valid;
    volatile sig_atomic_t raw;          // the key mode is in force
    KeyParser keys;
    int input_tty;                      // -1 not yet asked
    int output_tty;
    int utf8;                           // -1 not yet asked
    bool stop_handler_installed;        // and the restore at exit()
} terminal = {{}, 0, 0, {}, -1, -1, -1, false};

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

static int read_one() {
    for (;;) {
        unsigned char b;
        const ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return -1;  // the end, or an input that can no longer be read
    }
}

// True when another byte arrives within a moment: the rest of an escape sequence comes at once,
// a lone Escape key brings nothing after it.
static bool more_follows() {
    struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
    return poll(&wait, 1, 30) == 1;
}

// The terminal as the key parser's input.
struct TerminalBytes final : KeyBytes {
    int Next() override { return read_one(); }
    bool MoreFollows() override { return more_follows(); }
};

int TerminalReadByte(bool raw) {
    if (!raw || !input_is_tty()) {
        DropQueuedKey(terminal.keys);
        return read_one();
    }
    if (!terminal.saved_valid) {
        if (tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return read_one();
        terminal.saved_valid = 1;
    }
    if (!terminal.stop_handler_installed) {
        signal(SIGTSTP, on_stop);
        // An exit() while a key is awaited (a display library ending the program from another
        // thread) still gives the terminal its modes back.
        std::atexit(leave_raw);
        terminal.stop_handler_installed = true;
    }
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

void TerminalDiscardTypeAhead() {
    if (!input_is_tty()) return;  // piped answers are the answers
    DropTypedAhead(terminal.keys);
    tcflush(STDIN_FILENO, TCIFLUSH);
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
