// fuzz_file.h -- the fuzz entries' shared ground: the fuzzer's bytes as a file of their own, and a
// check that stops the run where a reader broke its promise
// SPDX-License-Identifier: MIT
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds) {
    if (!holds) std::abort();
}

// Writes the bytes to a file named after the process and `tag` in /tmp; its name goes to `path`
// (at most 64 bytes).
inline void FuzzWriteFile(const char* tag, const uint8_t* data, size_t size, char (&path)[64]) {
    std::snprintf(path, sizeof path, "/tmp/glyph_%s_%ld", tag, static_cast<long>(getpid()));
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FuzzCheck(fd >= 0);
    FuzzCheck(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size));
    close(fd);
}

// The lowest descriptor not in use.
inline int FuzzFirstFreeFd() {
    const int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd;
}

// A reader's error ends the program, which leaves the file it was reading to the system; a fuzz
// run goes on, so it closes what the run left open from `first_free` on.
inline void FuzzCloseLeftOpen(int first_free) {
    if (first_free < 0) return;
    for (int fd = first_free; fd < first_free + 8; ++fd) close(fd);
}
