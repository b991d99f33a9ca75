// options.h -- the command-line options every program answers: --help and --version
// SPDX-License-Identifier: MIT
#pragma once

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// The first argument decides. "--help" writes `usage` to standard output and "--version" writes
// the program's name (ProgramName) and `version` as one line; both give exit code 0, or 1 with a
// message when standard output cannot be written. Any other argument writes a line naming it, then
// `usage`, to standard error, and gives exit code 2. Returns -1 when there are no arguments: the
// program then runs as usual. Touches neither the terminal's modes nor the window, so it runs
// before PlatformStart.
int AnswerOptions(int argc, const char* const* argv, const char* usage, const char* version);

// The same for a program that also takes one file name: an argument that is no option (or the one
// after "--") is stored in *operand and the run goes on (-1); a second one, or "-", is an
// unexpected argument. *operand is left alone when none is given.
int AnswerOptions(int argc, const char* const* argv, const char* usage, const char* version,
                  const char** operand);

}  // namespace glyph
#pragma GCC visibility pop
