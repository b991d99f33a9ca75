// internal.h -- calls between the platform's own files, which no program makes: the driver's feed
// from the window backends, what the run, the mode set and the signals ask of the others, and each
// module's return to power-on for the tests' fresh start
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
// The process is ending now: removes the temporary files of every save still under way, and puts
// back the old bytes of a file whose in-place save was cut short while it was written.
// Async-signal-safe: the signal handlers call it.
void FilesRemoveTempFiles();
// The same for the saves of the calling thread alone (one that an exception ending the program
// passed over), when the program or a session ends: another thread's saves go on.
void FilesEndThreadSaves();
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

// ---- each module back to power-on, for the headless stand-in's fresh start before every test
// (HeadlessReset in headless/script.h calls them all)

void ScreenReset();
void ConsoleReset();
// Every save under way dropped (its temporary file removed), the write seam off.
void FilesReset();
void MouseDriverReset();
// No ending signal noted, none caught.
void SignalsReset();

// ---- the full-disk seam, for the tests
// When >= 0, the n-th record write from now on (0 = the next one) fails as a full disk would
// (error 101), and every write after it too; a write through WriteBytes counts as one. -1 (the
// default) switches it off. An in-place save writes its records at the close: there the records
// before the n-th reach the file before the failure, and the close is error 101.
void SetRecordWriteFailure(int after_writes);

}  // namespace glyph
