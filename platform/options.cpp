// options.cpp -- the command-line options every program answers: --help and --version
// SPDX-License-Identifier: MIT
#include "platform/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/program.h"

namespace glyph {

constexpr int kExitUsage = 2;

// A help text lost to a full disk or a closed pipe must not pass for success.
static int finish_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName(),
                 SystemErrorWords(errno));
    return 1;
}

int AnswerOptions(int argc, const char* const* argv, const char* usage, const char* version) {
    if (argc < 2) return -1;
    const char* argument = argv[1];
    if (std::strcmp(argument, "--help") == 0) {
        std::fputs(usage, stdout);
        return finish_output();
    }
    if (std::strcmp(argument, "--version") == 0) {
        std::printf("%s %s\n", ProgramName(), version);
        return finish_output();
    }
    // The programs take no file names on the command line: they ask for them.
    if (argument[0] == '-' && argument[1] != '\0')
        std::fprintf(stderr, "%s: unknown option '%s'\n", ProgramName(), argument);
    else
        std::fprintf(stderr, "%s: unexpected argument '%s'\n", ProgramName(), argument);
    std::fputs(usage, stderr);
    return kExitUsage;
}

}  // namespace glyph
