// text_file.cpp -- text files for reading: lines with any line end, and numbers for people, from a
// regular file or a pipe
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/number.h"
#include "platform/program.h"

namespace glyph {

int OpenTextFile(TextFile& file, const char* name) {
    file.fd = -1;
    file.length = 0;
    file.position = 0;
    file.ended = false;
    file.line_cut = false;
    last_errno = 0;
    if (!copy_name(file.name, name)) return open_error(ENAMETOOLONG, "", false);
    struct stat info;
    const int error = look_at(file.name, info, false);
    if (error != kIoOk) return error;
    // A file replaced by another between the look and the open is the one now at the name.
    if (S_ISREG(info.st_mode)) return open_regular(file.name, O_RDONLY, nullptr, file.fd);
    if (S_ISDIR(info.st_mode)) return open_error(EISDIR, file.name, false);
    if (!S_ISFIFO(info.st_mode)) {  // a socket or device: no text to read, however long it waits
        last_errno = kNotAFile;
        return kIoAccessDenied;
    }
    // A pipe: the open does not wait for a writer, the reads wait for what it writes.
    const int fd = open(file.name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return open_error(errno, file.name, false);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode)) {
        close(fd);
        return kIoAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return kIoOk;
}

// The next character without taking it: `ch` is -1 at the end of the file (a Ctrl-Z or the
// physical end). Returns 0 or an error number.
static int peek_char(TextFile& file, int& ch) {
    ch = -1;
    if (file.fd < 0) return kIoFileNotOpen;
    if (file.ended) return kIoOk;
    if (file.position >= file.length) {
        ssize_t n;
        for (;;) {
            n = read(file.fd, file.buffer, sizeof file.buffer);
            if (n >= 0 || errno != EINTR) break;
            CheckSignal();  // a pipe's writer may keep us waiting
        }
        if (n < 0) return kIoReadError;
        file.length = int(n);
        file.position = 0;
        if (n == 0) {
            file.ended = true;
            return kIoOk;
        }
    }
    ch = file.buffer[file.position];
    if (ch == 26) {
        file.ended = true;  // Ctrl-Z ends the text, whatever follows it
        ch = -1;
    }
    return kIoOk;
}

// The continuation bytes that a UTF-8 lead byte announces (0 for any other byte).
static int continuations_after(int byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

int ReadTextLine(TextFile& file, char* line) {
    int stored = 0;
    int characters = 0;
    int awaited = 0;  // continuation bytes the character under way may still take
    line[0] = '\0';
    file.line_cut = false;
    for (;;) {
        int ch;
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch < 0 || ch == '\r' || ch == '\n') break;  // the line end stays for SkipToNextLine
        if ((ch & 0xC0) == 0x80 && awaited > 0) {
            --awaited;
        } else {
            if (characters == kTextLineMax) {
                file.line_cut = true;
                break;
            }
            ++characters;
            awaited = continuations_after(ch);
        }
        line[stored++] = static_cast<char>(ch);
        ++file.position;
    }
    line[stored] = '\0';
    return kIoOk;
}

int SkipToNextLine(TextFile& file) {
    int ch;
    for (;;) {
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch < 0) return kIoOk;
        ++file.position;
        if (ch == '\n') return kIoOk;
        if (ch == '\r') break;
    }
    const int error = peek_char(file, ch);
    if (error != kIoOk) return error;
    if (ch == '\n') ++file.position;
    return kIoOk;
}

// The longest run of blanks before a number, and of one number's characters, that is read.
constexpr int kTextRunMax = 1 << 20;

int ReadTextNumber(TextFile& file, int32_t& value) {
    value = 0;
    int ch;
    for (int blanks = 0;; ++blanks) {
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch < 0) return kIoOk;  // the end of the file reads as 0
        if (ch > 32) break;
        if (blanks == kTextRunMax) return kIoReadError;
        ++file.position;
    }
    NumberReader reader;
    NumberStart(reader);
    for (;;) {
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch <= 32) break;
        NumberTake(reader, static_cast<char>(ch));
        if (reader.bad || reader.taken > kTextRunMax) break;  // no more of it makes a number
        ++file.position;
    }
    if (!NumberEnd(reader, value) || reader.taken > kTextRunMax) {
        value = 0;
        return kIoInvalidNumber;
    }
    return kIoOk;
}

int CloseTextFile(TextFile& file) {
    if (file.fd < 0) return kIoFileNotOpen;
    close(file.fd);
    file.fd = -1;
    return kIoOk;
}

}  // namespace glyph
