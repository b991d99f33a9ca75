// console.cpp -- the text console: prompts to the terminal or onto the graphics screen, key, line and number reads
// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/number.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/screen.h"

namespace glyph {

bool DirectScreenOutput = true;

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

static struct {
    int column;  // the cursor, counted from 1
    int row;
    int terminal_column;  // where the terminal's own cursor stands in its line, from 1
    char line[kConsoleLineMax * kCharBytesMax + 1];  // the current typed line
    int line_length;                                 // in bytes
    int line_position;                               // next byte of the line to be read
    bool line_pending;  // a typed line is open: its end has not been read yet
    bool skip_lf;       // a CR ended the last line: a LF right after it belongs to that line end
    bool input_ended;
    int end_key_reads;   // key reads answered since the input ended
    bool prompted;       // something was written since the last read began
    int line_refused;    // characters of the last line past its limit, not edited
    bool output_failed;  // standard output refused a write, which was reported
    bool ending;         // the program's last line break: a failed write ends nothing
} console = {1, 1, 1, {}, 0, 0, false, false, false, 0, false, 0, false, false};

// In a UTF-8 terminal a character is a lead byte and the continuation bytes after it; elsewhere
// every byte is a character.
static bool continues_character(unsigned char b) {
    return (b & 0xC0) == 0x80 && TerminalUsesUtf8();
}

// The length in bytes of the first `characters` characters of `text` (at most `length` bytes).
static int character_bytes(const char* text, int length, int characters) {
    int end = 0;
    for (int n = 0; n < characters && end < length; ++n) {
        ++end;
        while (end < length && continues_character(static_cast<unsigned char>(text[end]))) ++end;
    }
    return end;
}

// "Runtime error NNN at PLACE." and a line break, with `words` after PLACE when not null, into
// `report`; returns its length.
static int format_report(char* report, int size, int code, const char* what, const char* name,
                         const char* words) {
    int length;
    if (name && name[0])
        length = std::snprintf(report, size_t(size), "Runtime error %03d at %s %s%s%s.\n", code,
                               what, name, words ? ": " : "", words ? words : "");
    else
        length = std::snprintf(report, size_t(size), "Runtime error %03d at %s.\n", code, what);
    if (length >= size) {
        // A very long name: keep the report's shape, with its end intact.
        length = size - 1;
        std::memcpy(report + length - 5, "...\n", 5);
        length -= 1;
    }
    return length;
}

// Standard output refused a write (closed, a full disk, a terminal gone): the run-time report of
// a write error, with the system's words, goes to standard error, once, and the program ends with
// it. A terminal that has hung up is a hang-up, and while the program keeps its user's work for an
// ending signal any lost output is taken as one, so that the work is kept. While the program
// ends, nothing more is done: its last line break goes as it can.
static void output_failed() {
    const int error_number = errno;
    if (console.output_failed || console.ending) return;
    console.output_failed = true;
    CheckSignal();
    char report[512];
    const int length = format_report(report, int(sizeof report), kIoWriteError, "write",
                                     "standard output", SystemErrorWords(error_number));
    std::fwrite(report, 1, size_t(length), stderr);
    if (NoteEndingSignal(SIGHUP)) CheckSignal();
    EndProgram(kIoWriteError);
}

// Text is drawn on the graphics screen only while it is shown and output is not direct.
static bool to_graphics() {
    return GraphicsActive() && !DirectScreenOutput;
}

static void next_row() {
    if (console.row < kTextRows) {
        ++console.row;
    } else if (to_graphics()) {
        ScreenScrollUp(kCellHeight);
    }
}

// Moves the console cursor past one character as a text screen does: BS back, CR to column 1,
// LF down a row, anything else (BEL excepted) one column on, wrapping at the right edge. The
// display's character output leaves the column at a LF; the terminal returns to column 1.
static void advance_cursor(unsigned char ch, bool line_feed_returns) {
    switch (ch) {
        case 7: return;
        case 8:
            if (console.column > 1) --console.column;
            return;
        case 13: console.column = 1; return;
        case 10:
            if (line_feed_returns) console.column = 1;
            next_row();
            return;
        default:
            if (++console.column > kTextColumns) {
                console.column = 1;
                next_row();
            }
    }
}

// One character through the display's character output on the graphics screen. A character of
// several bytes takes one cell; the font has no glyphs beyond the PC's own, so it shows as "?".
static void put_graphics(unsigned char ch) {
    if (continues_character(ch)) return;
    if (ch >= 0x80 && TerminalUsesUtf8()) ch = '?';
    if (ch == 7) {
        if (!TerminalWrite("\a", 1)) output_failed();  // the bell sounds; nothing is drawn
    } else if (ch != 8 && ch != 10 && ch != 13) {
        DrawConsoleCell(kCellWidth * (console.column - 1), kCellHeight * (console.row - 1), ch,
                        kLightGrey, kBlack);
    }
    advance_cursor(ch, false);
}

// Follows the terminal's own cursor along its line: the console's cursor wraps at 80 columns and
// moves to the graphics screen, but whether the terminal stands at the start of a line is known
// only from what was written there.
static void advance_terminal_column(unsigned char ch) {
    if (ch == 10 || ch == 13) {
        console.terminal_column = 1;
    } else if (ch == 8) {
        if (console.terminal_column > 1) --console.terminal_column;
    } else if (ch != 7 && !continues_character(ch)) {
        ++console.terminal_column;
    }
}

static void write_terminal(const char* bytes, int length) {
    if (!TerminalWrite(bytes, length)) output_failed();
    for (int i = 0; i < length; ++i) advance_terminal_column(static_cast<unsigned char>(bytes[i]));
}

// Text written by the program. A read's own echo goes through here too; the read then clears
// `prompted` again.
static void write_bytes(const char* bytes, int length) {
    console.prompted = true;
    if (to_graphics()) {
        for (int i = 0; i < length; ++i) put_graphics(static_cast<unsigned char>(bytes[i]));
        return;
    }
    write_terminal(bytes, length);
    for (int i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (!continues_character(ch)) advance_cursor(ch, true);
    }
}

void ClearScreen() {
    console.prompted = true;
    if (to_graphics()) {
        ScreenScrollUp(kScreenHeight);
    } else if (TerminalOutputIsTty()) {
        if (!TerminalWrite("\x1b[H\x1b[2J", 7)) output_failed();
        console.terminal_column = 1;
    }
    console.column = 1;
    console.row = 1;
}

void MoveCursor(int column, int row) {
    if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
    console.column = column;
    console.row = row;
    console.prompted = true;
    if (!to_graphics() && TerminalOutputIsTty()) {
        char move[16];
        const int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row, column);
        if (!TerminalWrite(move, length)) output_failed();
        console.terminal_column = column;
    }
}

void WriteText(const char* text) {
    if (text) write_bytes(text, static_cast<int>(std::strlen(text)));
}

void WriteChar(char ch) {
    write_bytes(&ch, 1);
}

void WriteUInt(uint32_t value) {
    char digits[16];
    write_bytes(digits,
                std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value)));
}

void BeginLine() {
    if (console.terminal_column == 1) return;
    write_terminal("\n", 1);
    if (!to_graphics()) advance_cursor('\n', true);
}

void WriteLineBreak() {
    if (to_graphics()) {
        put_graphics(13);
        put_graphics(10);
    } else {
        write_bytes("\n", 1);
    }
}

// One byte of input, or -1 at its end; `edited`: of a line that the console edits itself. A LF
// right after the CR that ended the line before belongs to that line's end.
static int read_byte(bool raw, bool edited = false) {
    for (;;) {
        const int b = edited ? TerminalReadEditByte() : TerminalReadByte(raw);
        if (b < 0) {
            console.input_ended = true;
            return -1;
        }
        console.input_ended = false;
        console.end_key_reads = 0;
        if (console.skip_lf) {
            console.skip_lf = false;
            if (b == '\n') continue;
        }
        return b;
    }
}

// A read that begins after a prompt or question was written drops what was typed before it; a
// read that goes on with the same answer (numbers over several lines, keys that were ignored)
// keeps it.
static void begin_read() {
    if (!console.prompted) return;
    console.prompted = false;
    TerminalDiscardTypeAhead();
}

int ReadKey() {
    begin_read();
    const int b = read_byte(true);
    if (b >= 0) return b;
    // The first read at the end answers a wait for any key; a loop that waits for particular keys
    // must not go round for ever on an input that will bring nothing more.
    if (console.end_key_reads++ == 0) return 26;
    RunTimeError(kIoReadError, "read key:", "the input has ended");
}

// Takes the rest of an escape sequence that a cursor or function key sent (ESC [ ... final byte,
// or ESC O and one byte), so that none of it becomes part of a typed line.
static void drop_escape_sequence() {
    const int second = TerminalReadEditByte();
    if (second != '[' && second != 'O') return;
    for (int n = 0; n < 16; ++n) {
        const int b = TerminalReadEditByte();
        if (b < 0 || (second == 'O') || (b >= 0x40 && b <= 0x7E)) return;
    }
}

// Takes back the last character of the line; true when there was one.
static bool take_back_character(int& characters) {
    while (console.line_length > 0 &&
           continues_character(static_cast<unsigned char>(console.line[console.line_length - 1])))
        --console.line_length;
    if (console.line_length == 0) return false;
    --console.line_length;
    --characters;
    return true;
}

// Takes a new typed line into the line buffer: at most `limit` characters. Every character past it
// is refused with the bell and never stored, so what the user sees is exactly the line that is
// used. On a terminal the console edits the line itself (each key echoed as it is taken, Backspace
// and Ctrl-U take characters back, Ctrl-D on an empty line ends the input); elsewhere the line
// is echoed at its end. Returns false when the input had already ended, so that no line was typed
// at all; `echo_at_end` then still echoes the empty line's line break. With `whole`, a line that
// is not edited and runs past the limit is echoed as far as it is held, with "..." for the rest,
// and `console.line_refused` says how many characters went past.
static bool take_line(bool echo_at_end, int limit, bool whole = false) {
    begin_read();
    console.line_length = 0;
    console.line_position = 0;
    console.line_pending = true;
    if (limit > kConsoleLineMax) limit = kConsoleLineMax;
    if (limit < 0) limit = 0;
    struct LineEdit {
        bool on;
        ~LineEdit() {
            if (on) TerminalLineEditEnd();
        }
    } edit{!to_graphics() && TerminalLineEditBegin()};
    bool typed = false;
    int characters = 0;
    int character_length = 0;  // bytes kept of the character being typed; 0: none is open
    int refused = 0;           // characters refused past the limit, for the echo at the end
    for (;;) {
        const int b = read_byte(false, edit.on);
        if (b < 0) break;
        if (edit.on && b == 4) {  // Ctrl-D: the end of input on an empty line, as a terminal has it
            if (console.line_length > 0) continue;
            console.input_ended = true;
            break;
        }
        typed = true;
        if (b == '\n') break;
        if (b == '\r') {
            console.skip_lf = true;
            break;
        }
        if (b == 8 || b == 127) {  // Backspace takes back a whole character
            if (take_back_character(characters) && edit.on) write_terminal("\b \b", 3);
            character_length = 0;
            continue;
        }
        if (edit.on && b == 21) {  // Ctrl-U takes back the whole line
            while (take_back_character(characters)) write_terminal("\b \b", 3);
            character_length = 0;
            continue;
        }
        if (edit.on && b == 27) {
            drop_escape_sequence();
            character_length = 0;
            continue;
        }
        if (!continues_character(static_cast<unsigned char>(b))) {
            character_length = 0;
            if (characters == limit || (edit.on && b < 32)) {  // beyond the limit: refused
                if (edit.on) {
                    write_terminal("\a", 1);
                } else {
                    ++refused;
                }
                character_length = kCharBytesMax;  // its continuation bytes go with it
                continue;
            }
            ++characters;
        } else if (character_length == 0 || character_length == kCharBytesMax) {
            continue;  // a stray byte, or one past the longest character, or of a refused one
        }
        console.line[console.line_length++] = static_cast<char>(b);
        ++character_length;
        if (edit.on)
            write_terminal(reinterpret_cast<const char*>(&console.line[console.line_length - 1]),
                           1);
    }
    console.line[console.line_length] = '\0';
    if (!typed && !echo_at_end) return false;
    if (edit.on) {
        write_terminal("\n", 1);
        console.column = 1;
        next_row();
    } else if (!TerminalEchoesInput() || to_graphics()) {
        // A line that came whole (piped in) is echoed by the console itself, so what would act on
        // a terminal (an escape sequence in a name, say) is shown quoted there, as names are.
        if (!to_graphics() && NameNeedsQuoting(console.line)) {
            QuotedName shown;
            WriteText(QuoteName(console.line, shown));
        } else {
            write_bytes(console.line, console.line_length);
        }
        if (whole && refused > 0) WriteText("...");
        for (int n = 0; !whole && n < refused && n < kConsoleLineMax; ++n) WriteChar(7);
        WriteLineBreak();
    } else {
        // The terminal echoed the line and the Enter that ended it.
        console.column = 1;
        console.terminal_column = 1;
        next_row();
    }
    console.prompted = false;  // the echo is part of the read
    console.line_refused = refused;
    return typed;
}

bool ReadWholeLine(char* text, int keep) {
    if (console.line_pending) {
        ReadLine(text, keep);
        return true;
    }
    take_line(true, keep, true);
    if (console.line_refused == 0) {
        ReadLine(text, keep);
        return true;
    }
    console.line_pending = false;
    text[0] = '\0';
    char said[96];
    std::snprintf(said, sizeof said,
                  "The answer is longer than the %d characters it may have, and is not used.",
                  keep < kConsoleLineMax ? keep : kConsoleLineMax);
    WriteText(said);
    WriteLineBreak();
    return false;
}

void ReadLine(char* text, int keep) {
    if (!console.line_pending) take_line(true, keep);
    const int count =
        character_bytes(console.line + console.line_position,
                        console.line_length - console.line_position, keep < 0 ? 0 : keep);
    std::memcpy(text, console.line + console.line_position, size_t(count));
    text[count] = '\0';
    console.line_pending = false;
}

void AnswerLine(char* text, int keep, const char* given) {
    CopyText(text, given, keep);
    WriteText(text);
    WriteLineBreak();
    console.prompted = false;  // the echo is part of the answer, as for a typed line
}

bool TypableLine(const char* text, int keep) {
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < 32 || ch == 127) return false;
    }
    return character_bytes(text, length, keep < 0 ? 0 : keep) == length;
}

// Part of a number's run: a character above 32 (as an unsigned byte, so UTF-8 belongs to it).
static bool above_blank(char c) {
    return static_cast<unsigned char>(c) > 32;
}

int32_t ReadNumber() {
    for (;;) {
        if (!console.line_pending && !take_line(false, kConsoleLineMax))
            return 0;  // the input has ended
        while (console.line_position < console.line_length &&
               static_cast<unsigned char>(console.line[console.line_position]) <= 32)
            ++console.line_position;
        if (console.line_position < console.line_length) break;
        console.line_pending = false;  // the line's end is a blank too: go on with the next line
    }
    const int start = console.line_position;
    while (console.line_position < console.line_length &&
           above_blank(console.line[console.line_position]))
        ++console.line_position;
    int32_t value = 0;
    const int length = console.line_position - start;
    if (!ParseNumber(console.line + start, length, value)) {
        char quoted[kConsoleLineMax + 3];
        std::snprintf(quoted, sizeof quoted, "\"%.*s\"", length, console.line + start);
        RunTimeError(kIoInvalidNumber, "read number", quoted);
    }
    return value;
}

void DiscardRestOfLine() {
    console.line_pending = false;
}

bool ConsoleInputEnded() {
    return console.input_ended;
}

char UpCase(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

void CopyText(char* to, const char* from, int max_characters) {
    const int length = static_cast<int>(std::strlen(from));
    const int count = character_bytes(from, length, max_characters < 0 ? 0 : max_characters);
    std::memmove(to, from, size_t(count));
    to[count] = '\0';
}

void ConsoleGraphicsStarted() {
    console.column = 1;
    console.row = 1;
}

// Leaving graphics stands for a text mode set, which gives a fresh screen: on the terminal the
// text that follows starts a line of its own.
void ConsoleGraphicsClosed() {
    BeginLine();
    console.column = 1;
}

void ConsoleEndProgram() {
    console.ending = true;
    BeginLine();
    console.ending = false;  // a program that calls the kit goes on after a session
}

void ConsoleReset() {
    DirectScreenOutput = true;
    console.column = 1;
    console.row = 1;
    console.terminal_column = 1;
    console.prompted = false;
    console.line_length = 0;
    console.line_position = 0;
    console.line[0] = '\0';
    console.line_pending = false;
    console.skip_lf = false;
    console.input_ended = false;
    console.end_key_reads = 0;
    console.line_refused = 0;
    console.output_failed = false;
    console.ending = false;
}

void WriteRunTimeReport(int code, const char* what, const char* name) {
    QuotedName quoted;
    name = QuoteName(name, quoted);
    // Not after a prompt on its line: a line break first, as BeginLine writes it; the report's own
    // line break ends its line.
    char report[1 + 512];
    report[0] = '\n';
    const int length = format_report(report + 1, 512, code, what, name, nullptr);
    const bool begin_line = console.terminal_column != 1;
    if (begin_line) {
        console.terminal_column = 1;
        if (!to_graphics()) advance_cursor('\n', true);
    }
    // A report that standard output refuses goes to standard error; the next write ends the
    // program with the write error.
    if (!TerminalWrite(begin_line ? report : report + 1, length + (begin_line ? 1 : 0)))
        std::fwrite(report + 1, 1, size_t(length), stderr);
}

void RunTimeError(int code, const char* what, const char* name) {
    WriteRunTimeReport(code, what, name);
    EndProgram(code);
}

}  // namespace glyph
