// give_back_probe.cpp -- a program that calls the kit as a stranger's would, on a real display and
// a terminal of its own (a pty): its own actions for the signals, its own terminal modes, then two
// sessions, each reading a key in the key mode and taking a signal that no menu reports, and one
// that cannot open; after each, everything is as the program had it, and its own handlers get
// what comes
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glyph/glyph.hpp>
#include <string>

#include "platform/console.h"

namespace {

volatile sig_atomic_t interrupts = 0, terminations = 0, quits = 0;
int failures = 0;

void on_interrupt(int) {
    interrupts = interrupts + 1;
}
void on_termination(int) {
    terminations = terminations + 1;
}
void on_quit(int, siginfo_t*, void*) {
    quits = quits + 1;
}
void on_fault(int) {
    _exit(70);
}
void on_stop(int) {}

void expect(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "give_back_probe: %s\n", what.c_str());
    ++failures;
}

// The signals a session takes, and Ctrl-Z, which its key reads take.
const int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGXFSZ,
                        SIGPIPE, SIGSEGV, SIGABRT, SIGTSTP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

struct Snapshot {
    struct sigaction actions[kCount];
    stack_t stack;
    termios modes;
};

Snapshot take() {
    Snapshot s;
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], nullptr, &s.actions[i]);
    sigaltstack(nullptr, &s.stack);
    tcgetattr(STDIN_FILENO, &s.modes);
    return s;
}

void expect_same(const Snapshot& before, const char* when) {
    const Snapshot after = take();
    for (int i = 0; i < kCount; ++i) {
        const struct sigaction &b = before.actions[i], &a = after.actions[i];
        // The C library marks every action it installs with its own return path (SA_RESTORER),
        // also a default one put back; that is no difference a program meets.
        const int restorer = 0x04000000;
        expect(b.sa_handler == a.sa_handler && (b.sa_flags | restorer) == (a.sa_flags | restorer),
               std::string(when) + ": the action of " + strsignal(kSignals[i]) +
                   " was not given back (" + std::to_string(reinterpret_cast<long>(b.sa_handler)) +
                   "/" + std::to_string(b.sa_flags) + " before, " +
                   std::to_string(reinterpret_cast<long>(a.sa_handler)) + "/" +
                   std::to_string(a.sa_flags) + " after)");
    }
    expect(before.stack.ss_flags == after.stack.ss_flags && before.stack.ss_sp == after.stack.ss_sp,
           std::string(when) + ": the signal stack was not given back");
    const termios &m = before.modes, &n = after.modes;
    bool same = m.c_iflag == n.c_iflag && m.c_oflag == n.c_oflag && m.c_cflag == n.c_cflag &&
                m.c_lflag == n.c_lflag && std::memcmp(m.c_cc, n.c_cc, sizeof m.c_cc) == 0;
    expect(same, std::string(when) + ": the terminal's modes differ (tcgetattr): lflag " +
                     std::to_string(m.c_lflag) + " / " + std::to_string(n.c_lflag) + ", iflag " +
                     std::to_string(m.c_iflag) + " / " + std::to_string(n.c_iflag));
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

int main() {
    // A terminal of the program's own, as its standard input and output; the verdict goes to the
    // output it was given.
    const int verdict = dup(STDOUT_FILENO);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0 || dup2(terminal, STDOUT_FILENO) < 0)
        return 2;
    close(terminal);

    // Modes no terminal starts with, so that modes put back from elsewhere show.
    termios modes;
    tcgetattr(STDIN_FILENO, &modes);
    modes.c_lflag &= ~tcflag_t(ECHOE);
    modes.c_cc[VERASE] = 8;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    // The program's own actions: handlers of each kind, one ignored, the rest as they were.
    install(SIGINT, on_interrupt);
    install(SIGTERM, on_termination);
    install(SIGHUP, SIG_IGN);
    install(SIGPIPE, SIG_IGN);
    install(SIGSEGV, on_fault);
    install(SIGTSTP, on_stop);
    struct sigaction quit;
    std::memset(&quit, 0, sizeof quit);
    quit.sa_sigaction = on_quit;
    quit.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGQUIT, &quit, nullptr);

    // A session that cannot open (a display nobody serves) leaves everything as it was too.
    {
        const Snapshot before = take();
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", ":65000", 1);
        std::string why;
        expect(!glyph::Session::open("give_back_probe", &why), "a session opened on no display");
        setenv("DISPLAY", display.c_str(), 1);
        expect_same(before, "a session that could not open");
    }
    for (int round = 1; round <= 2; ++round) {
        const std::string when = "session " + std::to_string(round);
        const Snapshot before = take();
        std::string why;
        std::unique_ptr<glyph::Session> session = glyph::Session::open("give_back_probe", &why);
        if (!session) {
            std::fprintf(stderr, "give_back_probe: no session: %s\n", why.c_str());
            return 1;
        }
        // A key read puts the terminal in the key mode for the read (and takes Ctrl-Z).
        const char key = round == 1 ? 'k' : 'z';
        if (write(master, &key, 1) != 1) return 2;
        expect(glyph::ReadKey() == key, when + ": the key typed was not read");
        // A signal while the session is open, which no menu reports: the kit keeps it.
        kill(getpid(), SIGTERM);
        expect(terminations == round - 1,
               when + ": SIGTERM reached the program while the session was open");
        session.reset();
        expect(terminations == round,
               when + ": the SIGTERM that came during the session never reached the program");
        expect_same(before, when.c_str());
        // Ctrl-C, sent and raised, reaches the program's own handler; Ctrl-\ too.
        const int interrupts_before = interrupts;
        kill(getpid(), SIGINT);
        raise(SIGINT);
        expect(interrupts == interrupts_before + 2,
               when + ": Ctrl-C did not reach the program's handler");
        raise(SIGQUIT);
        expect(quits == round, when + ": Ctrl-\\ did not reach the program's handler");
        // The program changes its modes between the sessions: the next gives back the new ones.
        modes.c_cc[VKILL] = static_cast<cc_t>(round == 1 ? 0x0B : 0x15);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    if (failures == 0) dprintf(verdict, "given back\n");
    return failures == 0 ? 0 : 1;
}
