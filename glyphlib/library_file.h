// library_file.h -- glyphlib's files: libraries, whole input files and finished outputs, all
// through the platform's record files and its safe replace; "-" is standard input or output
// SPDX-License-Identifier: MIT
#pragma once

#include "glyphlib/glyphlib.h"

// The largest text or image file glyphlib reads.
constexpr int kInputMax = 4 << 20;

// How a library read ended.
enum LibraryRead {
    kLibraryLoaded,      // all 32 icons read
    kLibraryWrongSize,   // read, but its length div 60 is not 32: no library for the programs
    kLibraryUnreadable,  // cannot be opened or read, or is no regular file
};

// Reads all 32 icons of an icon library file ("-": standard input, read to its end or to the
// first byte past the largest library). A library must be a regular file (a folder, pipe or
// device is refused without waiting on it) whose length div 60 is exactly 32, the rule both
// programs apply, through the same reader (common/icon_file.h). `bytes` is its length (-1: standard input held more than 1,979 bytes); `why`
// says what failed.
LibraryRead ReadLibrary(const char* name, IconLibrary& library, long& bytes, Reason& why);
// The same, true only for kLibraryLoaded.
bool LoadLibrary(const char* name, IconLibrary& library, Reason& why);

// Writes all 32 icons to `name` through the safe replace: a new file beside it takes its place
// only once complete, so a failure leaves the file as it was. False, with the reason, on failure.
bool SaveLibrary(const char* name, const IconLibrary& library, Reason& why);

// Reads the whole of a text or image file ("-": standard input) into `bytes`, at most kInputMax
// bytes. False, with the reason, when it cannot be read or is larger.
bool ReadWholeFile(const char* name, const unsigned char*& bytes, int& length, Reason& why);

// True for "-", and for a name that is the program's standard output itself (/dev/stdout,
// /dev/fd/1 or the terminal or pipe it names): what is written there goes to standard output.
bool NamesStandardOutput(const char* name);

// Writes TheOutput to `name` (see NamesStandardOutput) through the safe replace. False, with the
// reason, on failure; then nothing of it has replaced the file.
bool WriteOutputTo(const char* name, Reason& why);

// "standard input" for "-", else the name itself: how a message names the file.
const char* InputName(const char* name);
