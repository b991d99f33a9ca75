// program.h -- ending the program: one exception type carries the exit code to main
#pragma once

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

// The run-time input/output error report: writes "Runtime error NNN at PLACE." and a line
// break on standard output (the console's terminal side), NNN the code in three digits, on a
// line of its own.
// PLACE is `what`, a space and `name` (name may be null or empty: then `what` alone),
// e.g. "create /tmp/x.$$$".
void WriteRunTimeReport(int code, const char* what, const char* name);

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
