// program.h -- the program's end, carried to main by exception; its name; the system's error words
// SPDX-License-Identifier: MIT
#pragma once

#include "signals.h"

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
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

// The system's words for `error_number` (an errno), as strerror gives them but with a small first
// letter ("permission denied"), to stand after "NAME: ". Valid until the next call in the same
// thread.
const char* SystemErrorWords(int error_number);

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
#pragma GCC visibility pop
