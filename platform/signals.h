// signals.h -- the ending signals (hang-up, terminate, interrupt, quit, the file size limit) and
// faults: noted for the waits while the program keeps its user's work, or ending it at once
// SPDX-License-Identifier: MIT
#pragma once

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// Thrown by a wait (a mouse driver poll, a key or line read) when an ending signal (hang-up,
// terminate, interrupt, quit, the file size limit) has arrived while the program catches them.
// Each program's main decides what to do before it ends with exit code 128 + signal_number.
struct SignalEnd {
    int signal_number;
};

// A descriptor that becomes readable once an ending signal has arrived, for blocking waits to
// watch beside their own (-1: none).
int SignalWaitFd();
// Throws SignalEnd, once, when an ending signal has arrived. Every wait calls it when it wakes.
void CheckSignal();

// While catching, the first ending signal is noted for the waits to act on (CheckSignal throws
// SignalEnd), so that the program can keep its user's work before it ends. A second one before
// the program has ended, and any while not catching, ends the program at once: terminal restored,
// temporary files removed, exit code 128 + signal. Off at start and from shut-down on. A closed
// output pipe (SIGPIPE) always ends at once. A fault (SIGSEGV, SIGABRT) restores the terminal and
// removes the temporary files, then takes its default course.
void CatchEndingSignals(bool catching);

}  // namespace glyph
#pragma GCC visibility pop
