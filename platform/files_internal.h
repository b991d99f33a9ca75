// files_internal.h -- what the parts of the files share (files.cpp, text_file.cpp): names copied
// whole, the opens that never wait, and the reason of the last failure
// SPDX-License-Identifier: MIT
#pragma once
#include <sys/stat.h>

#include "platform/files.h"

namespace glyph {

// The errno of the last failure that came from a system call; 0 after a failure of our own, and
// the marks below for the failures that are no system call's.
extern int last_errno;
constexpr int kNotAFile = -1;  // last_errno for a device or socket opened as a file

// Copies a user's name whole. One that does not fit is made empty and refused by the open, with the
// kernel's own reason.
bool copy_name(char (&to)[kFileNameBytes], const char* name);
// The error number of a failed open or create of `path`, with errno `error` noted.
int open_error(int error, const char* path, bool creating);
// What `name` is, without opening it for reading or writing (which a pipe would wait on and a
// device could act upon). Returns 0 with `info` set, or an error number.
int look_at(const char* name, struct stat& info, bool creating);
// Opens the regular file `name` with `flags`, never waiting, and makes sure that what was opened is
// the file `expected` (when given) and regular. Sets `fd` on success.
int open_regular(const char* name, int flags, const struct stat* expected, int& fd);

}  // namespace glyph
