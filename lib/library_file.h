// library_file.h -- glyphlib's files: libraries, whole input files and finished outputs, all
// through the platform's record files and its safe replace
#pragma once

#include "lib/glyphlib.h"

// The largest text or image file glyphlib reads.
constexpr int kInputMax = 4 << 20;

// Reads all 32 icons of an icon library file. A library must be a regular file (a folder, pipe
// or device is refused without waiting on it) whose length div 60 is exactly 32, the rule both
// programs apply. False, with the reason, otherwise or when it cannot be read.
bool LoadLibrary(const char* name, IconLibrary& library, Reason& why);

// Writes all 32 icons to `name` through the safe replace: a new file beside it takes its place
// only once complete, so a failure leaves the file as it was. False, with the reason, on failure.
bool SaveLibrary(const char* name, const IconLibrary& library, Reason& why);

// Reads the whole of a text or image file ("-": standard input) into `bytes`, at most kInputMax
// bytes. False, with the reason, when it cannot be read or is larger.
bool ReadWholeFile(const char* name, const unsigned char*& bytes, int& length, Reason& why);

// Writes TheOutput to `name` ("-": standard output) through the safe replace. False, with the
// reason, on failure; then nothing of it has replaced the file.
bool WriteOutputTo(const char* name, Reason& why);
