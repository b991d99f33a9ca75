// signals.cpp -- ending signals noted for the waits to act on, a self-pipe that wakes them, and
// faults that put the terminal and the files right before the program goes
// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"

namespace glyph {

// The ending signals: Ctrl-C, Ctrl-\, a kill, a lost terminal, the file size limit. While the
// program catches them, the first is only noted here, for the waits to act on; anything else
// ends the program at once. Everything the handler touches is a flag or a descriptor.
static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
// Faults, after which nothing of the program can be trusted: the terminal and the files are put
// right, and the signal is raised again as it came.
static const int kFaultSignals[] = {SIGSEGV, SIGABRT};

constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

static struct {
    volatile sig_atomic_t catching;  // the program's waits act on the next ending signal
    volatile sig_atomic_t pending;   // the signal noted and not yet acted on, or 0
    volatile sig_atomic_t acted;     // a SignalEnd has been thrown for it
    int wake[2];                     // the self-pipe: readable once a signal is noted
    struct sigaction previous_fault[2];
    // What the program had before SignalsStart, for SignalsStop to give back.
    bool started;
    struct sigaction previous_ending[kEndingCount];
    bool ending_taken[kEndingCount];
    struct sigaction previous_pipe;
    bool pipe_taken;
    bool own_stack;  // the fault stack is the kit's
} signals = {0, 0, 0, {-1, -1}, {}, false, {}, {}, {}, false, false};

static void end_now(int signal_number) {
    TerminalRestore();
    FilesRemoveTempFiles();
    _exit(128 + signal_number);
}

bool NoteEndingSignal(int signal_number) {
    if (!signals.catching || signals.pending != 0) return false;
    signals.pending = signal_number;
    if (signals.wake[1] >= 0) {
        const int saved_errno = errno;
        const char byte = 1;
        if (write(signals.wake[1], &byte, 1) < 0) {
            // the pipe is full: it is readable already
        }
        errno = saved_errno;
    }
    return true;
}

static void on_ending_signal(int signal_number) {
    if (!NoteEndingSignal(signal_number)) end_now(signal_number);
}

// A closed output pipe: nothing more can be shown, so the program ends at once.
static void on_broken_pipe(int signal_number) {
    end_now(signal_number);
}

static void on_fault(int signal_number, siginfo_t* info, void*) {
    TerminalRestore();
    FilesRemoveTempFiles();
    // The action found at start-up (the default, or a sanitizer's report) takes the signal: a fault
    // of the machine comes again when the handler returns, a sent one is sent again.
    const int slot = signal_number == SIGSEGV ? 0 : 1;
    sigaction(signal_number, &signals.previous_fault[slot], nullptr);
    if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

// The handler's own stack, so that a fault from a stack overflow still restores the terminal. A
// page in a browser has no signals and no such stack.
static void use_fault_stack() {
#ifndef __EMSCRIPTEN__
    static char fault_stack[64 * 1024];
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own;
        own.ss_sp = fault_stack;
        own.ss_size = sizeof fault_stack;
        own.ss_flags = 0;
        signals.own_stack = sigaltstack(&own, nullptr) == 0;
    }
#endif
}

int SignalWaitFd() {
    return signals.wake[0];
}

void CheckSignal() {
    if (signals.pending == 0 || signals.acted) return;
    signals.acted = 1;
    if (signals.wake[0] >= 0) {
        char drain[16];
        while (read(signals.wake[0], drain, sizeof drain) > 0) {
        }
    }
    throw SignalEnd{signals.pending};
}

void CatchEndingSignals(bool catching) {
    signals.catching = catching ? 1 : 0;
}

void SignalsReset() {
    signals.catching = 0;
    signals.pending = 0;
    signals.acted = 0;
    if (signals.wake[0] >= 0) {
        char drain[16];
        while (read(signals.wake[0], drain, sizeof drain) > 0) {
        }
    }
}

// A descriptor of the self-pipe moved above standard input, output and error, which a program
// calling the kit may have closed: the pipe must never pass for one of them.
static int above_standard(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

void SignalsStart() {
    if (signals.wake[0] < 0 && pipe2(signals.wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        signals.wake[0] = above_standard(signals.wake[0]);
        signals.wake[1] = above_standard(signals.wake[1]);
        if (signals.wake[0] < 0 || signals.wake[1] < 0) {
            if (signals.wake[0] >= 0) close(signals.wake[0]);
            if (signals.wake[1] >= 0) close(signals.wake[1]);
            signals.wake[0] = signals.wake[1] = -1;
        }
    }
    // Started already (a second start before a stop): the program's own actions are kept from the
    // first, and the kit's are in force.
    if (signals.started) return;
    signals.started = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // No SA_RESTART: a read blocked on the terminal returns, so its wait notices the signal.
    sigemptyset(&action.sa_mask);
    for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
    sigaddset(&action.sa_mask, SIGPIPE);
    action.sa_handler = on_ending_signal;
    // One ignored by whoever started the program (nohup, a shell's background job, a trap) stays
    // ignored: the program then meets it as a failed call, a write's EFBIG or EPIPE say.
    for (int i = 0; i < kEndingCount; ++i) {
        struct sigaction& before = signals.previous_ending[i];
        signals.ending_taken[i] = sigaction(kEndingSignals[i], nullptr, &before) == 0 &&
                                  before.sa_handler != SIG_IGN &&
                                  sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
    action.sa_handler = on_broken_pipe;
    signals.pipe_taken = sigaction(SIGPIPE, nullptr, &signals.previous_pipe) == 0 &&
                         signals.previous_pipe.sa_handler != SIG_IGN &&
                         sigaction(SIGPIPE, &action, nullptr) == 0;

    use_fault_stack();
    struct sigaction fault;
    std::memset(&fault, 0, sizeof fault);
    fault.sa_sigaction = on_fault;
    fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&fault.sa_mask);
    for (int slot = 0; slot < 2; ++slot)
        sigaction(kFaultSignals[slot], &fault, &signals.previous_fault[slot]);
}

int SignalsStop() {
    if (!signals.started) return 0;
    for (int i = 0; i < kEndingCount; ++i)
        if (signals.ending_taken[i])
            sigaction(kEndingSignals[i], &signals.previous_ending[i], nullptr);
    if (signals.pipe_taken) sigaction(SIGPIPE, &signals.previous_pipe, nullptr);
    for (int slot = 0; slot < 2; ++slot)
        sigaction(kFaultSignals[slot], &signals.previous_fault[slot], nullptr);
#ifndef __EMSCRIPTEN__
    if (signals.own_stack) {
        stack_t off;
        std::memset(&off, 0, sizeof off);
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        signals.own_stack = false;
    }
#endif
    const int unreported = signals.acted ? 0 : signals.pending;
    signals.catching = 0;
    signals.pending = 0;
    signals.acted = 0;
    for (int& fd : signals.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    signals.started = false;
    return unreported;
}

}  // namespace glyph
