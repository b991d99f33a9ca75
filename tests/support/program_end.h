// program_end.h -- the exit code of a call that ends the program, for the tests that judge it
// SPDX-License-Identifier: MIT
#pragma once
#include "platform/program.h"

// The exit code of the ProgramEnd that `action` throws, or -1 when it returns.
template <typename Action>
int end_code(Action action) {
    try {
        action();
    } catch (const glyph::ProgramEnd& end) {
        return end.code;
    }
    return -1;
}
