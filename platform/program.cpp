// program.cpp -- the program's name, its end by exception, and the system's error words
// SPDX-License-Identifier: MIT
#include "platform/program.h"

#include <cstdio>
#include <cstring>

namespace glyph {

static struct { char name[64]; } program = {"glyph"};

void EndProgram(int code) {
    throw ProgramEnd{code};
}

void SetProgramName(const char* name) {
    std::snprintf(program.name, sizeof program.name, "%s", name ? name : "");
}

const char* ProgramName() {
    return program.name;
}

const char* SystemErrorWords(int error_number) {
    static thread_local char words[128];  // each thread its own, for the reasons of its failures
    std::snprintf(words, sizeof words, "%s", std::strerror(error_number));
    // A capital that begins an abbreviation stays ("I/O error" keeps its I).
    if (words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z'))
        words[0] = char(words[0] - 'A' + 'a');
    return words;
}

}  // namespace glyph
