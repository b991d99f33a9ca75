// internal.h -- calls between the platform's own files, which no program makes: the driver's feed
// from the window backends, and what the run, the mode set and the signals ask of the others
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "platform/mouse_driver.h"

namespace glyph {

// ---- the driver (mouse_driver.cpp), fed by the window backends

// One pointer state: position in screen pixels (clamped by the driver to its range) and the
// button bits (1 left, 2 right, 4 middle). A released-to-pressed change counts a press.
void MouseDriverFeed(int x, int y, uint16_t buttons);
// The user closed the window: the driver call under way throws WindowCloseRequest.
void MouseDriverCloseRequested();
// The newest driver calls (at most 64), oldest first: what each was handed and handed back.
// Returns how many were copied into `calls` (at most `max`).
int MouseDriverCalls(MouseDriverCall* calls, int max);
void MouseDriverClearCalls();

// ---- between the platform's modules
// Removes the temporary files of saves still under way, and puts back the old bytes of a file
// whose in-place save was cut short while it was written. Async-signal-safe: the signal handler
// calls it too.
void FilesRemoveTempFiles();
// Starting graphics sets a video mode, which puts the console cursor at column 1, row 1.
void ConsoleGraphicsStarted();
// Closing graphics returns to the text screen: the console's next text starts a line of its own.
void ConsoleGraphicsClosed();
// The program is ending: the terminal is left at the start of a line.
void ConsoleEndProgram();
// The graphics mode is set (the picture black, the colours white) or left.
void ScreenModeSet(bool active);
// Moves the picture up by `rows` pixel rows, blanking the rows freed at the bottom (the console's
// scroll on the graphics screen).
void ScreenScrollUp(int rows);
// Sets up the signals' self-pipe and handlers. Called by PlatformStart.
void SignalsStart();
// Gives back what SignalsStart took: the program's own actions for every signal it changed, the
// signal stack, the self-pipe. Returns the ending signal noted and never acted on (no SignalEnd
// was thrown for it), or 0. Called by PlatformGiveBack.
int SignalsStop();
// Called by the signal handler, and by the headless stand-in for a scripted signal: notes the
// ending signal for the waits and makes SignalWaitFd() readable. False when it is not to be
// noted (the program is not catching, or one is noted already): the program must end at once.
// Async-signal-safe.
bool NoteEndingSignal(int signal_number);

}  // namespace glyph
