// options.cpp -- the command-line options every program answers: --help and --version
// SPDX-License-Identifier: MIT
#include "platform/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/program.h"
#include "platform/quote.h"

namespace glyph {

constexpr int kExitUsage = 2;

// A help text lost to a full disk or a closed pipe must not pass for success.
static int finish_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName(),
                 SystemErrorWords(errno));
    return 1;
}

// Names the wrong argument, then the usage, on standard error: the usage error's exit code. An
// argument a terminal would act on is shown as the shell word that gives it back.
static int refuse(const char* argument, const char* usage) {
    static QuotedName quoted;
    const char* shown = QuoteName(argument, quoted);
    const char* mark = NameNeedsQuoting(argument) ? "" : "'";
    if (argument[0] == '-' && argument[1] != '\0')
        std::fprintf(stderr, "%s: unknown option %s%s%s\n", ProgramName(), mark, shown, mark);
    else
        std::fprintf(stderr, "%s: unexpected argument %s%s%s\n", ProgramName(), mark, shown, mark);
    std::fputs(usage, stderr);
    return kExitUsage;
}

int AnswerOptions(int argc, const char* const* argv, const char* usage, const char* version,
                  const char** operand) {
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
    if (!operand) return refuse(argument, usage);
    // One file name, after "--" when it starts with "-". "-" names no file: the programs read
    // their answers, not their files, from standard input.
    int at = 1;
    if (std::strcmp(argument, "--") == 0) {
        if (argc == 2) return -1;
        ++at;
    }
    const char* name = argv[at];
    if (at == 1 && name[0] == '-') return refuse(name, usage);
    if (std::strcmp(name, "-") == 0) return refuse(name, usage);
    if (argc > at + 1) return refuse(argv[at + 1], usage);
    *operand = name;
    return -1;
}

int AnswerOptions(int argc, const char* const* argv, const char* usage, const char* version) {
    return AnswerOptions(argc, argv, usage, version, nullptr);
}

}  // namespace glyph
