// program.cpp -- the program's name, its end by exception, start-up and shut-down, and the run-time
// error report
#include "platform/program.h"

#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/internal.h"
#include "platform/signals.h"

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
