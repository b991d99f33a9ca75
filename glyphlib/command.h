// command.h -- what glyphlib's commands share: exit codes, their arguments, and the steps they take
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdio>

#include "glyphlib/glyphlib.h"

// Exit codes: the command worked; it ran and the answer is "no"; a usage error or a file that
// cannot be read or written.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitTrouble = 2;

// The options, in the order of main.cpp's table of their spellings.
enum OptionId {
    kOptionAscii,
    kOptionOut,
    kOptionIcon,
    kOptionFormat,
    kOptionScale,
    kOptionName,
    kOptionForce,
    kOptionHelp,
    kOptionCount
};

// A command's arguments once its options are taken out: as many as the command line holds.
struct Arguments {
    const char* const* positional;  // in order, in the room of the program's own arguments
    int count;
    const char* values[kOptionCount];  // each option's value; "" for one that takes none; null
                                       // when not given
};

// ---- the commands, each given its arguments; each returns the exit code

int ShowCommand(const Arguments& arguments);       // inspect.cpp
int DumpCommand(const Arguments& arguments);       // convert.cpp
int BuildCommand(const Arguments& arguments);      // convert.cpp
int ExportCommand(const Arguments& arguments);     // convert.cpp
int ImportCommand(const Arguments& arguments);     // convert.cpp
int CheckCommand(const Arguments& arguments);      // inspect.cpp
int DiffCommand(const Arguments& arguments);       // inspect.cpp
int ThumbnailCommand(const Arguments& arguments);  // thumbnail.cpp

// ---- reporting

// "glyphlib: NAME: reason" on standard error, NAME shown safely (platform/quote.h); returns the
// exit code for trouble.
int Trouble(const char* name, const char* reason);
// Names the command under way (`name`, and `usage`, its arguments after the name) for the usage
// lines below; null for none.
void SetCommandUnderWay(const char* name, const char* usage);
// The usage of the command under way, or of glyphlib as a whole when none is, on `to`.
void PrintUsage(FILE* to);
// A usage error: the fault (`format`, a literal with one %s for `detail`, which is shown safely),
// then the usage of the command under way, on standard error; returns the exit code for trouble.
int UsageError(const char* format, const char* detail);

// ---- the arguments

// Whether option `id` was given.
bool OptionGiven(const Arguments& arguments, OptionId id);
// A whole decimal number from first to last within [low, high]; false otherwise.
bool ParseWhole(const char* text, int low, int high, int& value);
// An icon number 1..32, written as the parameter files write numbers (decimal with an optional
// sign, or "$" and hexadecimal: 7, +7, $1F), or false with a usage error in `code`.
bool ParseIconNumber(const char* text, int& number, int& code);
// A scale 1..16, or false with a usage error in `code`.
bool ParseScale(const char* text, int& scale, int& code);
// True when there are `low` to `high` positional arguments, else false with a usage error in
// `code`.
bool CheckPositionalCount(const Arguments& arguments, int low, int high, int& code);
// Standard input can be read once: false, with a usage error in `code`, when two of `names` are
// "-".
bool CheckStandardInputOnce(const char* const* names, int count, int& code);
// Binary output (`what`: "a PNG image", "a library") is not written to a terminal unless --force:
// true when `out` may be written, else false with the trouble reported and its code in `code`.
bool BinaryOutputAllowed(const Arguments& arguments, const char* out, const char* what, int& code);

// ---- the steps the commands share

// Loads library `name` ("-": standard input); false with the trouble reported and its code in
// `code`.
bool LoadOrReport(const char* name, IconLibrary& library, int& code);
// Writes TheOutput to standard output; `code`, or the code for trouble when it cannot be written.
int FinishOnStandardOutput(int code);
// Writes TheOutput to `out` through the safe replace; the exit code.
int FinishOn(const char* out);
