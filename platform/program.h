// program.h -- ending the program: one exception type carries the exit code to main
// SPDX-License-Identifier: MIT
#pragma once

#include "signals.h"

namespace glyph {

// Thrown by any code that ends the program. main catches it, releases the platform's
// resources and returns `code`; a test catches it and checks `code`.
struct ProgramEnd {
    int code;
};

// Thrown by a mouse driver call that finds the user has closed the graphics window.
// Each program's main decides what a close means.
struct WindowCloseRequest {};

// Thrown by a mouse driver call that finds the display gone: the server ended, the connection
// broke, or another client destroyed the window. A program that catches only WindowCloseRequest
// treats it as a close; one that must tell the two apart catches this first.
struct DisplayLost : WindowCloseRequest {};

// Ends the program with the exit code: throws ProgramEnd.
[[noreturn]] void EndProgram(int code);

// The name shown in the window title ("glyphwr", "glyphtry"). Set once by main.
void SetProgramName(const char* name);
const char* ProgramName();

// Prepares the console (terminal mode, Ctrl-C handling). Called once by main before anything
// else; the headless stand-in needs no call.
void PlatformStart();

// Releases everything the platform holds: leaves the terminal at the start of a line and in its
// own modes, closes the window, removes
// temporary files. Safe to call more than once; main calls it on every way out.
void PlatformShutdown();

// The whole of a program's main, the same for every program: names it (SetProgramName), answers
// --help and --version from `usage` and `version` (AnswerOptions), and otherwise starts the
// platform, runs `body` and shuts the platform down on every way out. Returns the exit code:
// body's, a ProgramEnd's, 128 + the signal for a SignalEnd, and 1 for any other failure, which is
// told on standard error as "NAME: what went wrong".
int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)());

// The run-time input/output error report: writes "Runtime error NNN at PLACE." and a line
// break on standard output (the console's terminal side), NNN the code in three digits, on a
// line of its own.
// PLACE is `what`, a space and `name` (name may be null or empty: then `what` alone),
// e.g. "create /tmp/x.$$$".
void WriteRunTimeReport(int code, const char* what, const char* name);

// The system's words for `error_number` (an errno), as strerror gives them but with a small first
// letter ("permission denied"), to stand after "NAME: ". Valid until the next call.
const char* SystemErrorWords(int error_number);

// Writes the report, then ends the program with exit code `code`.
[[noreturn]] void RunTimeError(int code, const char* what, const char* name);

// Error numbers of the run-time report.
enum IoError : int {
    kIoOk = 0,
    kIoFileNotFound = 2,
    kIoPathNotFound = 3,
    kIoTooManyOpenFiles = 4,
    kIoAccessDenied = 5,
    kIoReadError = 100,
    kIoWriteError = 101,
    kIoFileNotOpen = 103,
    kIoInvalidNumber = 106,
};

}  // namespace glyph
