// terminal.cpp -- the headless terminal: typed input from a test's bytes, output kept as a transcript
// SPDX-License-Identifier: MIT
#include <cerrno>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/resets.h"
#include "platform/headless/script.h"
#include "platform/program.h"

namespace glyph {

static struct {
    std::string input;
    size_t position = 0;
    std::string transcript;
    std::vector<size_t> discards;  // the transcript's length at each request to drop input
    bool utf8 = false;
    int signal_at_end = 0;
    bool writes_fail = false;
} terminal;

int TerminalReadByte(bool raw) {
    (void)raw;
    if (terminal.position >= terminal.input.size()) {
        if (terminal.signal_at_end != 0) {
            const int signal_number = terminal.signal_at_end;
            terminal.signal_at_end = 0;
            HeadlessSignal(signal_number);
        }
        return -1;
    }
    return static_cast<unsigned char>(terminal.input[terminal.position++]);
}

// Nothing echoes the typed bytes, so the console writes them into the transcript itself.
bool TerminalEchoesInput() {
    return false;
}

// The typed bytes are a script: the console reads them as lines and echoes them at the end.
bool TerminalLineEditBegin() {
    return false;
}

int TerminalReadEditByte() {
    return TerminalReadByte(false);
}

void TerminalLineEditEnd() {}

void TerminalDiscardTypeAhead() {
    terminal.discards.push_back(terminal.transcript.size());
}

bool TerminalWrite(const char* bytes, int length) {
    if (terminal.writes_fail) {
        errno = ENOSPC;
        return false;
    }
    terminal.transcript.append(bytes, size_t(length));
    return true;
}

void HeadlessFailTerminalWrites(bool fail) {
    terminal.writes_fail = fail;
}

bool TerminalUsesUtf8() {
    return terminal.utf8;
}

void HeadlessSetUtf8(bool utf8) {
    terminal.utf8 = utf8;
}

// A transcript is plain text: no escape sequences for clearing or cursor moves.
bool TerminalOutputIsTty() {
    return false;
}

void TerminalRestore() {}

void TerminalGiveBack() {}

void HeadlessSetInput(const char* bytes) {
    terminal.input = bytes ? bytes : "";
    terminal.position = 0;
}

void HeadlessSetInput(const char* bytes, size_t length) {
    terminal.input.assign(bytes, length);
    terminal.position = 0;
}

int HeadlessTypeAheadDiscards(size_t* offsets, int max) {
    const int count = static_cast<int>(terminal.discards.size());
    for (int i = 0; i < count && i < max; ++i) offsets[i] = terminal.discards[size_t(i)];
    return count;
}

const char* HeadlessTranscript() {
    return terminal.transcript.c_str();
}

void HeadlessClearTranscript() {
    terminal.transcript.clear();
    terminal.discards.clear();
}

void HeadlessSignalAtInputEnd(int signal_number) {
    terminal.signal_at_end = signal_number;
}

void HeadlessTerminalReset() {
    terminal.signal_at_end = 0;
    terminal.input.clear();
    terminal.position = 0;
    terminal.transcript.clear();
    terminal.discards.clear();
    terminal.utf8 = false;
    terminal.writes_fail = false;
}

}  // namespace glyph
