// run.cpp -- a program's run from start to end: the platform started, and released on every way out
// SPDX-License-Identifier: MIT
#include "platform/run.h"

#include <cstdio>
#include <exception>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/options.h"
#include "platform/program.h"
#include "platform/signals.h"

namespace glyph {

void PlatformStart() {
    SignalsStart();
}

void PlatformShutdown() {
    CatchEndingSignals(false);
    ConsoleEndProgram();
    TerminalRestore();
    if (WindowIsOpen()) WindowClose();
    FilesEndThreadSaves();
}

int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)(), const char** operand) {
    SetProgramName(name);
    const int answered = AnswerOptions(argc, argv, usage, version, operand);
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

int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)()) {
    return RunProgram(name, argc, argv, usage, version, body, nullptr);
}

}  // namespace glyph
