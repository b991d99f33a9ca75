// fuzz.cpp -- fuzz entry for the readers of outside input: text file lines and numbers, console
// lines and numbers
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/program.h"

using namespace glyph;

static void check(bool holds) {
    if (!holds) std::abort();
}

// The bytes as a demo parameter file: a name line, then numbers until an error or the end.
static void read_as_text_file(const uint8_t* data, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/glyph_fuzz_%ld.txt", static_cast<long>(getpid()));
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const bool written = write(fd, data, size) == ssize_t(size);
    close(fd);
    TextFile file;
    const int opened = written ? OpenTextFile(file, path) : -1;
    unlink(path);  // the open file stays readable
    if (opened != kIoOk) return;
    char line[kTextLineBytes];
    for (int pass = 0; pass < 3; ++pass) {
        std::memset(line, 'Z', sizeof line);
        check(ReadTextLine(file, line) == kIoOk);
        const size_t length = std::strlen(line);
        check(length < size_t(kTextLineBytes));
        check(std::memchr(line, '\r', length) == nullptr);
        check(std::memchr(line, '\n', length) == nullptr);
        check(std::memchr(line, 26, length) == nullptr);
        check(SkipToNextLine(file) == kIoOk);
    }
    for (int k = 0; k < 4096; ++k) {
        int32_t value = -1;
        const int error = ReadTextNumber(file, value);
        check(error == kIoOk || error == kIoInvalidNumber);
        if (error != kIoOk) {
            check(value == 0);
            break;
        }
        if (file.ended) break;
    }
    check(CloseTextFile(file) == kIoOk);
}

// The bytes as typed console input: a line, then numbers until the input ends or one is invalid;
// in a terminal of one-byte characters and in a UTF-8 one, where no character is split.
static void read_as_console_input(const uint8_t* data, size_t size, bool utf8) {
    HeadlessReset();
    HeadlessSetUtf8(utf8);
    HeadlessSetInput(reinterpret_cast<const char*>(data), size);
    try {
        char line[kConsoleLineMax * kCharBytesMax + 1];
        ReadLine(line, kConsoleLineMax);
        const size_t length = std::strlen(line);
        size_t characters = 0;
        for (size_t i = 0; i < length; ++i)
            if (!utf8 || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++characters;
        check(characters <= size_t(kConsoleLineMax));
        if (utf8 && length > 0) check((static_cast<unsigned char>(line[0]) & 0xC0) != 0x80);
        for (int k = 0; k < 4096 && !ConsoleInputEnded(); ++k) ReadNumber();
        if (!ConsoleInputEnded()) return;
        check(ReadKey() == 26);
        ReadKey();
        check(false);  // the second key read at the end of input ends the program
    } catch (const ProgramEnd& end) {
        check(end.code == kIoInvalidNumber || end.code == kIoReadError);
    }
}

// Whatever ParseNumber accepts, it accepts again from its own decimal form.
static void parse_token(const uint8_t* data, size_t size) {
    int32_t value = 0;
    if (!ParseNumber(reinterpret_cast<const char*>(data), int(size < 80 ? size : 80), value))
        return;
    char decimal[16];
    const int length = std::snprintf(decimal, sizeof decimal, "%ld", static_cast<long>(value));
    int32_t again = 1;
    check(ParseNumber(decimal, length, again) && again == value);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parse_token(data, size);
    read_as_text_file(data, size);
    read_as_console_input(data, size, false);
    read_as_console_input(data, size, true);
    return 0;
}
