// program.cpp -- ending the program: the exit exception, the run-time error report, start-up and shut-down
#include "platform/program.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/console.h"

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

// Ctrl-C, Ctrl-\, a kill, a lost terminal or a closed output pipe: the terminal gets its modes
// back and no half-written save is left beside the user's file. Only async-signal-safe calls here.
static void on_fatal_signal(int signal_number) {
    TerminalRestore();
    FilesRemoveTempFiles();
    _exit(128 + signal_number);
}

int SignalWaitFd() {
    return -1;
}

void CheckSignal() {}

void PlatformStart() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
}

void PlatformShutdown() {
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
