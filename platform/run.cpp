// run.cpp -- a program's run from start to end: the platform started, and released on every way out
// SPDX-License-Identifier: MIT
#include "platform/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/options.h"
#include "platform/program.h"
#include "platform/signals.h"

namespace glyph {

void KeepStandardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is this one, as the ones below it are open.
        int opened = open("/dev/null", O_RDONLY | O_NOCTTY);
        // Without /dev/null (a bare chroot), the root folder does the same: it reads as nothing
        // and refuses every write.
        if (opened < 0) opened = open("/", O_RDONLY | O_DIRECTORY);
        if (opened == fd) continue;
        static const char kText[] = ": a closed standard input or output could not be opened\n";
        if (opened >= 0) close(opened);
        if (fcntl(STDERR_FILENO, F_GETFD) >= 0) {
            const char* name = ProgramName();
            if (write(STDERR_FILENO, name, std::strlen(name)) < 0 ||
                write(STDERR_FILENO, kText, sizeof kText - 1) < 0) {
            }
        }
        _exit(127);
    }
}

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

int PlatformGiveBack() {
    TerminalGiveBack();
    return SignalsStop();
}

int RunProgram(const char* name, int argc, char** argv, const char* usage, const char* version,
               int (*body)(), const char** operand) {
    SetProgramName(name);
    KeepStandardDescriptorsOpen();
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
