// writes.cpp -- every write to a file: whole, a write past the file size limit only a failed
// write, the full-disk seam of the tests, and a finished file's name made safe on the disk
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/program.h"

namespace glyph {

// The full-disk seam: the record writes left before the failing one; -1 off.
static std::atomic<int> writes_until_failure{-1};

// Whether SIGXFSZ waits for this thread itself (raised in it, as a write past the limit raises
// it), not for the whole process (sent to it by kill): sigpending tells only that one of the two
// waits. The thread's own set is in its status; where that cannot be read, it is taken to.
#ifndef __EMSCRIPTEN__
static bool size_signal_waits_for_thread() {
    const int fd = open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[4096];
    size_t length = 0;
    ssize_t n;
    while (length < sizeof text - 1 &&
           (n = read(fd, text + length, sizeof text - 1 - length)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        length += size_t(n);
    }
    close(fd);
    text[length] = '\0';
    const char* line = std::strstr(text, "\nSigPnd:");
    if (!line) return true;
    // A mask in hexadecimal, signal 1 its lowest bit.
    const char* at = line + 8;
    while (*at == ' ' || *at == '\t') ++at;
    const char* end = at;
    while (std::isxdigit(static_cast<unsigned char>(*end))) ++end;
    const int bit = SIGXFSZ - 1;
    const char* digit = end - 1 - bit / 4;
    if (digit < at) return false;
    const int value = std::isdigit(static_cast<unsigned char>(*digit)) ? *digit - '0'
                                                                       : (*digit | 0x20) - 'a' + 10;
    return (value >> (bit % 4) & 1) != 0;
}
#endif

// The file size limit raises SIGXFSZ in the thread whose write passes it; its default ends the
// program. While a write is under way the signal is held back in this thread, and one that the
// write raised is taken before it is let through again, so that a write past the limit is only
// a failed write (EFBIG) and the program's own handling of the signal is as it was. One that was
// waiting before, or that another sent meanwhile without a write failing, stays for the program:
// one sent to the whole process waits apart from the thread's, and the thread's is taken first,
// but one raised in this thread before is the same signal as the write's, and stays.
void hold_size_signal(SizeSignalHeld& held) {
#ifndef __EMSCRIPTEN__
    sigset_t size_signal;
    sigemptyset(&size_signal);
    sigaddset(&size_signal, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &size_signal, &held.before);
    sigset_t waiting;
    held.waiting_before = sigpending(&waiting) == 0 && sigismember(&waiting, SIGXFSZ) == 1 &&
                          size_signal_waits_for_thread();
#else
    (void)held;  // a page has no file size limit
#endif
}

void let_size_signal_through(const SizeSignalHeld& held, bool write_passed_limit) {
#ifndef __EMSCRIPTEN__
    sigset_t size_signal;
    sigemptyset(&size_signal);
    sigaddset(&size_signal, SIGXFSZ);
    if (write_passed_limit && !held.waiting_before) {
        const struct timespec no_wait = {0, 0};
        while (sigtimedwait(&size_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &held.before, nullptr);
#else
    (void)held;
    (void)write_passed_limit;
#endif
}

int write_all(int fd, const unsigned char* bytes, size_t length, off_t offset) {
    SizeSignalHeld held;
    hold_size_signal(held);
    int error = kIoOk;
    size_t put = 0;
    while (put < length) {
        const ssize_t n = offset < 0 ? write(fd, bytes + put, length - put)
                                     : pwrite(fd, bytes + put, length - put, offset + off_t(put));
        if (n < 0 && errno == EINTR) continue;
        last_errno = n < 0 ? errno : 0;
        if (n <= 0) {
            error = n < 0 && errno == EBADF ? kIoAccessDenied : kIoWriteError;
            break;
        }
        put += size_t(n);
    }
    const int why = last_errno;
    let_size_signal_through(held, error != kIoOk && why == EFBIG);
    last_errno = why;
    return error;
}

int write_failed(int why) {
    last_errno = why;
    return kIoWriteError;
}

// A cut to `length`, which a file size limit below it refuses as a write would.
bool truncate_to(int fd, off_t length) {
    SizeSignalHeld held;
    hold_size_signal(held);
    const bool cut = ftruncate(fd, length) == 0;
    const int why = cut ? 0 : errno;
    let_size_signal_through(held, why == EFBIG);
    if (!cut) last_errno = why;
    return cut;
}

bool seam_fails_write() {
    int left = writes_until_failure.load();
    for (;;) {
        if (left == 0) return true;  // stays at 0: a full disk stays full
        if (left < 0) return false;
        if (writes_until_failure.compare_exchange_weak(left, left - 1)) return false;
    }
}

void SetRecordWriteFailure(int after_writes) {
    writes_until_failure.store(after_writes < 0 ? -1 : after_writes);
}

void sync_folder_of(const char* path) {
    char folder[kPathMax];
    folder_of(path, folder);
    const int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        fsync(folder_fd);
        close(folder_fd);
    }
}

}  // namespace glyph
