// run.h -- a program's run from start to end: the platform started, and released on every way out
// SPDX-License-Identifier: MIT
#pragma once

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// Prepares the console (terminal mode, Ctrl-C handling). Called once by main before anything
// else; the headless stand-in needs no call.
void PlatformStart();

// Releases everything the platform holds: leaves the terminal at the start of a line and in its
// own modes, closes the window, removes temporary files. Safe to call more than once; main calls
// it on every way out.
void PlatformShutdown();

// The whole of a program's main, the same for every program: names it (SetProgramName), answers
// --help and --version from `usage` and `version` (AnswerOptions), and otherwise starts the
// platform, runs `body` and shuts the platform down on every way out. Returns the exit code:
// body's, a ProgramEnd's, 128 + the signal for a SignalEnd, and 1 for any other failure, which is
// told on standard error as "NAME: what went wrong".
int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)());

// The same for a program that takes one file name, which is stored in *operand before body runs
// (AnswerOptions).
int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)(), const char** operand);

}  // namespace glyph
#pragma GCC visibility pop
