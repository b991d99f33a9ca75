// backend.h -- what the platform's shared code asks of the machine behind it, the window and the
// terminal; each backend implements it: desktop.cpp (the window through x11/ or sdl/, whichever
// the session's display takes) and terminal/ for the programs, noscreen/ with terminal/ for
// glyphlib (no window at all), web/ in a browser, headless/ for the tests. Only platform/ includes
// this.
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// ---- window side (desktop.cpp, noscreen/window.cpp, web/window.cpp or headless/window.cpp)

// True when a window can be opened on this display.
bool WindowCanOpen();
// Why WindowCanOpen said no, in the user's words: which display could not be reached and why.
const char* WindowUnavailableText();
// Opens the window showing the framebuffer; the system pointer is hidden over it.
void WindowOpen(const char* title);
void WindowClose();
bool WindowIsOpen();
// Takes the waiting window events, handing each pointer state to MouseDriverFeed and a close to
// MouseDriverCloseRequested. When nothing has changed since the last call, sleeps until the next
// event or a few milliseconds. Presents a frame when the picture or the cursor has changed, at most
// once per display frame. Called by the driver for functions 3 and 5.
void WindowPump();
// Moves the pointer the user sees to screen pixel (x, y).
void WindowWarpPointer(int x, int y);
// True when a pointing device can be used.
bool PointerDevicePresent();
// While the program waits for typed input instead of polling the mouse, the terminal side watches
// this descriptor too: it becomes readable when the display has something to say. -1: nothing to
// watch (no window open, or a backend that needs no watching).
int WindowWaitFd();
// Called by the terminal side before it blocks for input and whenever WindowWaitFd() is readable:
// shows drawing not yet shown, redraws after an exposure, keeps pointer events for the next driver
// call. Returns how many milliseconds the terminal may wait before calling it again, or -1 for as
// long as it likes.
int WindowServiceWhileWaiting();

// ---- terminal side (terminal/terminal.cpp, web/terminal.cpp or headless/terminal.cpp)

// One byte of standard input, or -1 at its end. `raw`: one key without echo (the terminal's raw
// mode while reading, when input is a terminal); otherwise line-buffered with the terminal's own
// echo.
int TerminalReadByte(bool raw);
// True when the terminal itself echoes typed lines (input is a terminal); otherwise the console
// echoes them.
bool TerminalEchoesInput();
// Starts a line read that the console edits itself, so that a line can refuse the characters past
// its limit as they are typed: keys come one byte at a time, unechoed, through
// TerminalReadEditByte, until TerminalLineEditEnd (which is safe to call more than once, and the
// terminal's modes also come back on every way out). False when input is no terminal that can do
// this; the line is then read as TerminalReadByte(false) gives it.
bool TerminalLineEditBegin();
int TerminalReadEditByte();  // as TerminalReadByte: -1 at the end of input
void TerminalLineEditEnd();
// Called when a key or line read begins after the program has written a prompt or question:
// drops what was typed before it, so that every question starts from a clean slate. Only input
// from a terminal is dropped; piped input is never touched.
void TerminalDiscardTypeAhead();
// Writes bytes to standard output, waiting for room in an output that does not block. False, with
// errno saying why, when it refuses them (closed, a full disk, an output gone); a terminal that
// has gone away is also noted as a hang-up (NoteEndingSignal).
bool TerminalWrite(const char* bytes, int length);
// True when the terminal's characters are UTF-8 (the locale's codeset), so that the console counts
// characters rather than bytes.
bool TerminalUsesUtf8();
// True when standard output is a terminal: escape sequences for clearing and cursor moves are
// used only then.
bool TerminalOutputIsTty();
// Puts the terminal back as it was at start. Safe to call more than once, and from a signal.
void TerminalRestore();
// Gives the terminal back to a program that goes on without the kit: its modes, the action of
// Ctrl-Z as it had it, and nothing kept of them, so that the next read takes them afresh.
void TerminalGiveBack();

}  // namespace glyph
