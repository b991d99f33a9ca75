// command.cpp -- the steps glyphlib's commands share: argument checks, loads, output and trouble
// SPDX-License-Identifier: MIT
#include "glyphlib/command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glyphlib/library_file.h"
#include "platform/number.h"
#include "platform/quote.h"

// The command under way, for its usage lines.
static struct {
    // Null while no command is under way, which PrintUsage and UsageError test before they use
    // either text.
    const char* name;
    const char* usage;
} under_way = {nullptr, nullptr};

int Trouble(const char* name, const char* reason) {
    static QuotedName quoted;
    std::fprintf(stderr, "glyphlib: %s: %s\n", QuoteName(name, quoted), reason);
    return kExitTrouble;
}

void SetCommandUnderWay(const char* name, const char* usage) {
    // Only the pointers are kept, so both texts must outlive the usage lines printed later.
    under_way.name = name;
    under_way.usage = usage;
}

void PrintUsage(FILE* to) {
    if (under_way.name) {
        std::fprintf(to, "usage: glyphlib %s %s\n", under_way.name, under_way.usage);
        return;
    }
    std::fprintf(to,
                 "usage: glyphlib COMMAND ARGUMENTS...\n"
                 "       glyphlib help [COMMAND] | -h | --help | --version\n");
}

int UsageError(const char* format, const char* detail) {
    // With dump under way the line starts "glyphlib dump: ", and with no command "glyphlib: ".
    std::fprintf(stderr, "glyphlib%s%s: ", under_way.name ? " " : "",
                 under_way.name ? under_way.name : "");
    static QuotedName quoted;
    std::fprintf(stderr, format, QuoteName(detail, quoted));
    std::fprintf(stderr, "\n");
    PrintUsage(stderr);
    return kExitTrouble;
}

bool OptionGiven(const Arguments& arguments, OptionId id) {
    return arguments.values[id] != nullptr;
}

bool ParseWhole(const char* text, int low, int high, int& value) {
    // strtol would skip leading blanks and take a sign, so the first character must be a digit;
    // this turns away an empty text too.
    if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an earlier error would otherwise count
    // as one here.
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // The range is checked while the number is still a long, so narrowing it to int cannot change
    // it. For a scale, 16 passes, while 17 and 16x fail and leave value untouched.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = int(parsed);
    return true;
}

bool ParseIconNumber(const char* text, int& number, int& code) {
    int32_t value = 0;
    if (text && ParseNumber(text, int(std::strlen(text)), value) && value >= 1 &&
        value <= kLibraryIcons) {
        number = int(value);
        return true;
    }
    code = UsageError("icon number %s is not a number from 1 to 32", text);
    return false;
}

bool ParseScale(const char* text, int& scale, int& code) {
    if (ParseWhole(text, 1, 16, scale)) return true;
    code = UsageError("scale %s is not a whole number from 1 to 16", text);
    return false;
}

bool CheckPositionalCount(const Arguments& arguments, int low, int high, int& code) {
    if (arguments.count < low) {
        // UsageError hands its format one argument, so a message without a detail still carries a
        // %s for it.
        code = UsageError("too few arguments%s", "");
        return false;
    }
    if (arguments.count > high) {
        // Positions count from 0, so positional[high] is the first argument too many: with high 1
        // and the arguments a b, b is named.
        code = UsageError("unexpected argument %s", arguments.positional[high]);
        return false;
    }
    return true;
}

bool CheckStandardInputOnce(const char* const* names, int count, int& code) {
    int dashes = 0;
    // A comparison adds 1 or 0, so the names -, a, - make 2, one more than allowed.
    for (int i = 0; i < count; ++i) dashes += std::strcmp(names[i], "-") == 0;
    if (dashes <= 1) return true;
    code = UsageError("standard input (\"-\") can be read only once%s", "");
    return false;
}

// Binary output on a terminal would only garble the screen.
bool BinaryOutputAllowed(const Arguments& arguments, const char* out, const char* what, int& code) {
    // Standard output sent to a file or pipe passes, as isatty is then false.
    if (OptionGiven(arguments, kOptionForce) || !NamesStandardOutput(out) || !isatty(STDOUT_FILENO))
        return true;
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "is a terminal, and %s is binary: redirect it to a file or a pipe, or give "
                  "--force",
                  what);
    code = Trouble("standard output", reason);
    return false;
}

bool LoadOrReport(const char* name, IconLibrary& library, int& code) {
    Reason why;
    if (LoadLibrary(name, library, why)) return true;
    code = Trouble(InputName(name), why.text);
    return false;
}

int FinishOnStandardOutput(int code) {
    Reason why;
    if (!WriteOutputTo("-", why)) return Trouble("standard output", why.text);
    // The caller's code is passed on, so an answer of "no" (1) survives a good write, while a
    // failed write replaces it with 2.
    return code;
}

int FinishOn(const char* out) {
    Reason why;
    if (!WriteOutputTo(out, why))
        return Trouble(NamesStandardOutput(out) ? "standard output" : out, why.text);
    return kExitOk;
}
