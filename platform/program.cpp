// program.cpp -- the program's name, its end by exception, start-up and shut-down, and the run-time
// error report
// SPDX-License-Identifier: MIT
#include "platform/program.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/internal.h"
#include "platform/options.h"
#include "platform/signals.h"

namespace glyph {

static struct {
    char name[64];
} program = {"glyph"};

void EndProgram(int code) {
    throw ProgramEnd{code};
}

void SetProgramName(const char* name) {
    std::snprintf(program.name, sizeof program.name, "%s", name ? name : "");
}

const char* ProgramName() {
    return program.name;
}

void PlatformStart() {
    SignalsStart();
}

void PlatformShutdown() {
    CatchEndingSignals(false);
    ConsoleEndProgram();
    TerminalRestore();
    if (WindowIsOpen()) WindowClose();
    FilesRemoveTempFiles();
}

int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)()) {
    SetProgramName(name);
    const int answered = AnswerOptions(argc, argv, usage, version);
    if (answered >= 0) return answered;
    int code = 0;
    try {
        PlatformStart();
        code = body();
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const SignalEnd& end) {
        code = 128 + end.signal_number;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
        code = 1;
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected failure\n", name);
        code = 1;
    }
    PlatformShutdown();
    return code;
}

void WriteRunTimeReport(int code, const char* what, const char* name) {
    char report[512];
    int length;
    if (name && name[0])
        length = std::snprintf(report, sizeof report, "Runtime error %03d at %s %s.\n", code, what, name);
    else
        length = std::snprintf(report, sizeof report, "Runtime error %03d at %s.\n", code, what);
    if (length >= int(sizeof report)) {
        // A very long name: keep the report's shape, with its end intact.
        length = int(sizeof report) - 1;
        std::memcpy(report + length - 5, "...\n", 5);
        length -= 1;
    }
    BeginLine();  // not after a prompt on its line; the report's own line break ends its line
    TerminalWrite(report, length);
}

void RunTimeError(int code, const char* what, const char* name) {
    WriteRunTimeReport(code, what, name);
    EndProgram(code);
}

const char* SystemErrorWords(int error_number) {
    static char words[128];
    std::snprintf(words, sizeof words, "%s", std::strerror(error_number));
    // A capital that begins an abbreviation stays ("I/O error" keeps its I).
    if (words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z'))
        words[0] = char(words[0] - 'A' + 'a');
    return words;
}

}  // namespace glyph
