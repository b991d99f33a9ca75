// run.h -- a program's run from start to end: the platform started, and released on every way out
// SPDX-License-Identifier: MIT
#pragma once

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// Opens each of standard input, output and error that is closed on /dev/null, for reading only,
// so that no file the program opens later takes its number (its prompts would be read back as
// its answers, its output written into its own pipe): a closed input then reads as an input that
// has ended, and every write to a closed output fails, which the program reports. The first thing
// a program does, before anything opens a file; RunProgram does it. Ends the program with exit
// code 127, on standard error where that is open, when not even /dev/null can be opened.
void KeepStandardDescriptorsOpen();

// Prepares the console (terminal mode, Ctrl-C handling). Called once by main before anything
// else; the headless stand-in needs no call.
void PlatformStart();

// Releases everything the platform holds: leaves the terminal at the start of a line and in its
// own modes, closes the window, removes temporary files. Safe to call more than once; main calls
// it on every way out.
void PlatformShutdown();

// Gives a program that goes on without the kit what PlatformStart and the terminal took: the
// actions it had for every signal the kit catches (INT, TERM, HUP, QUIT, XFSZ, PIPE, SEGV, ABRT),
// its signal stack, the action of Ctrl-Z and the terminal's modes; the next PlatformStart takes
// them afresh. Call it after PlatformShutdown. Returns the ending signal that arrived meanwhile
// and was never acted on (no SignalEnd was thrown for it), or 0, for the caller to raise once
// its own actions are back. The kit's own programs end instead.
int PlatformGiveBack();

// The whole of a program's main, the same for every program: names it (SetProgramName), answers
// --help and --version from `usage` and `version` (AnswerOptions), and otherwise starts the
// platform, runs `body` and shuts the platform down on every way out. Returns the exit code:
// body's, a ProgramEnd's, 128 + the signal for a SignalEnd, and 1 for any other failure, which is
// told on standard error as "NAME: what went wrong". KeepStandardDescriptorsOpen comes first.
int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)());

// The same for a program that takes one file name, which is stored in *operand before body runs
// (AnswerOptions).
int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)(), const char** operand);

}  // namespace glyph
#pragma GCC visibility pop
