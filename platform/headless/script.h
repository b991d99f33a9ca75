// script.h -- the headless stand-in's controls: pointer readings from a script, typed input from a
// string, the console transcript, and what the machine has
// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/mouse_driver.h"

namespace glyph {

// One step of the pointer script. Each driver call that reads the mouse (functions 3 and 5) takes
// the next step: a reading feeds the pointer state; a close makes that call throw
// WindowCloseRequest; a signal arrives as the signal handler would take it during that call's
// wait (signal number in `buttons`): noted, and acted on by the wait (SignalEnd), while the
// program catches ending signals; otherwise the program ends at once, as ProgramEnd with code
// 128 + signal after the temporary files are removed.
struct ScriptStep {
    enum Kind : uint8_t { kReading, kClose, kSignal } kind;
    uint16_t x, y;
    uint16_t buttons;
};

// Exit code of the ProgramEnd thrown when a driver call finds the script used up.
constexpr int kScriptEndedCode = 250;

// Back to a fresh machine: graphics closed, framebuffer black, driver as after power-on, console
// state and cursor reset, DirectScreenOutput true, no script, no input, empty transcript, a display
// and a mouse present, no write failure armed, a terminal of one-byte characters.
void HeadlessReset();

// The steps are copied (at most 4096).
void HeadlessSetPointerScript(const ScriptStep* steps, int count);
int HeadlessStepsTaken();
// Called by every driver call that reads the mouse just before it takes step number `step` (from
// 0), so that a test can look at the screen and the program's state between steps; null: none.
// Cleared by HeadlessReset.
void HeadlessSetStepWatcher(void (*watcher)(int step));

// Typed input, as bytes; after them the input has ended. The first form stops at a NUL byte.
void HeadlessSetInput(const char* bytes);
void HeadlessSetInput(const char* bytes, size_t length);

// Like piped input, the headless input is never dropped when a read begins after a prompt; the
// console's requests to drop typed-ahead input are counted instead. Returns how many there were
// and copies into `offsets` (at most `max`) the transcript's length at each, oldest first.
int HeadlessTypeAheadDiscards(size_t* offsets, int max);
// When the typed input is used up, the next read gets this ending signal first, as a closed
// terminal sends a hang-up (taken as a signal step is). 0: none (the default).
void HeadlessSignalAtInputEnd(int signal_number);

// Everything written to the terminal side so far (the run-time report included), NUL-terminated.
const char* HeadlessTranscript();
void HeadlessClearTranscript();

// Every write to the terminal side fails from now on, as to a full disk (false after a reset).
void HeadlessFailTerminalWrites(bool fail);

// A terminal whose characters are UTF-8 (false after a reset: one byte, one character).
void HeadlessSetUtf8(bool utf8);

void HeadlessSetDisplayAvailable(bool available);
void HeadlessSetMousePresent(bool present);

// Where the window's pointer was last warped to (-1, -1 if never).
void HeadlessLastWarp(int& x, int& y);

// The driver calls made since HeadlessReset or the last HeadlessClearDriverCalls, oldest first
// (the newest 64 at most): returns how many were copied into `calls`.
int HeadlessDriverCalls(MouseDriverCall* calls, int max);
void HeadlessClearDriverCalls();

}  // namespace glyph
