// console.h -- the text console: the terminal, and console text drawn on the graphics screen
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// True after start-up: text goes to the terminal. False: while the graphics screen is shown,
// every character is drawn into the framebuffer at the console cursor in an 8 x 14 cell
// (column c, row r at pixel (8(c - 1), 14(r - 1))), set pixels light grey, others black.
// While no graphics screen is shown, text goes to the terminal either way.
extern bool DirectScreenOutput;

constexpr int kConsoleLineMax = 126;  // characters held per typed line
// Bytes of one character at most. A UTF-8 terminal (by the locale's codeset) counts characters,
// of 1 to 4 bytes; elsewhere each byte is a character. Texts are sized in bytes for the most.
constexpr int kCharBytesMax = 4;

void ClearScreen();                    // cursor to column 1, row 1
void MoveCursor(int column, int row);  // counted from 1
void WriteText(const char* text);      // at the cursor, no line break
void WriteChar(char ch);               // BEL sounds, BS, CR and LF act as controls
void WriteUInt(uint32_t value);        // decimal, as many digits as needed
void WriteLineBreak();
// Writes a line break on the terminal unless its cursor stands at the start of a line, so that
// what follows (a prompt, a message on standard error, the shell's prompt) has a line of its own.
void BeginLine();

// Reads from a terminal that begin after something was written (a prompt, a question) first drop
// what was typed before it; a read that goes on with the same answer keeps it. Piped input is
// never dropped.

// One key, not echoed (raw mode on a terminal; one byte otherwise). At the end of input the
// first read returns 26 (Ctrl-Z), so a wait for any key returns; a further read ends the program
// with the run-time report of error 100, so a loop waiting for particular keys cannot spin.
int ReadKey();

// Reads the rest of the current typed line (a new line if none is pending); the typed characters
// are echoed, Enter echoes a line break. At most kConsoleLineMax characters are held; the first
// `keep` of them are stored in `text` (which holds keep + 1 bytes), NUL-terminated, and the rest of
// the line is dropped. At the end of input the line is empty.
void ReadLine(char* text, int keep);

// The same for an answer that names something (a file), which must never be cut into a shorter
// name: on a terminal, which the console edits, characters past `keep` are refused as they are
// typed; a line that comes whole (from a pipe or a file) and runs past `keep` characters, or past
// the kConsoleLineMax held, is refused whole. Its echo ends in "...", a line says so ("The answer
// is longer than the 67 characters it may have, and is not used."), `text` is empty and the
// result false: the caller asks again. True otherwise.
bool ReadWholeLine(char* text, int keep);

// Answers a ReadLine with `given` (a name from the command line), as if it had been typed: writes
// it and a line break where a typed line's echo goes and stores its first `keep` characters in
// `text`, which holds keep * kCharBytesMax + 1 bytes. Nothing is read.
void AnswerLine(char* text, int keep, const char* given);

// True when `text` is a line that could be typed at a prompt taking `keep` characters: at most
// that many, and none of them a control character (codes 0 to 31 and 127).
bool TypableLine(const char* text, int keep);

// Skips characters 0..32 (continuing on later typed lines), then takes the run of characters above
// 32: optional "+" or "-", then decimal digits, or "$" and hexadecimal digits, as a signed 32-bit
// value. Anything else ends the program with the run-time report of error 106. At the end of input
// the number reads as 0.
int32_t ReadNumber();

// Drops the rest of the current typed line.
void DiscardRestOfLine();

// True once the console's input has ended (no more lines or keys will come).
bool ConsoleInputEnded();

// Copies at most `max_characters` whole characters of `from` into `to`, which holds
// max_characters * kCharBytesMax + 1 bytes (it may be `from` itself, to cut a text in place).
void CopyText(char* to, const char* from, int max_characters);

// Upper-cases a to z only.
char UpCase(char ch);

// The run-time input/output error report: writes "Runtime error NNN at PLACE." and a line
// break on standard output (the console's terminal side), NNN the code in three digits, on a
// line of its own.
// PLACE is `what`, a space and `name` (name may be null or empty: then `what` alone),
// e.g. "create /tmp/x.$$$".
void WriteRunTimeReport(int code, const char* what, const char* name);

// Writes the report, then ends the program with exit code `code`.
[[noreturn]] void RunTimeError(int code, const char* what, const char* name);

}  // namespace glyph
#pragma GCC visibility pop
