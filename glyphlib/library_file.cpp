// library_file.cpp -- glyphlib's reads and writes: libraries as 60-byte records, text and images
// whole, every write through the platform's safe replace
// SPDX-License-Identifier: MIT
#include "glyphlib/library_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/program.h"

static unsigned char input[kInputMax + 1];

static void because(Reason& why, const char* text) {
    std::snprintf(why.text, sizeof why.text, "%s", text);
}

// Refuses a folder, a pipe or a device before it is opened, so that no open waits on a pipe.
static bool is_plain_file(const char* name, Reason& why) {
    struct stat info;
    if (stat(name, &info) != 0) return true;  // the open says why
    if (S_ISDIR(info.st_mode)) {
        because(why, SystemErrorWords(EISDIR));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        because(why, "is not a regular file (a pipe or a device), not an icon library");
        return false;
    }
    return true;
}

const char* InputName(const char* name) {
    return std::strcmp(name, "-") == 0 ? "standard input" : name;
}

static void wrong_size(Reason& why, long bytes) {
    if (bytes < 0) {
        because(why,
                "not an icon library: it holds more than 1,979 bytes, and a library holds "
                "exactly 32 records of 60 bytes (1,920 to 1,979 bytes)");
        return;
    }
    std::snprintf(why.text, sizeof why.text,
                  "not an icon library: it holds %ld record%s of 60 bytes, and a library holds "
                  "exactly %s",
                  bytes / kRecordSize, bytes / kRecordSize == 1 ? "" : "s", kLibrarySizeWords);
}

// A library from standard input: its bytes up to the first one past the largest library.
static LibraryRead read_standard_input(IconLibrary& library, long& bytes, Reason& why) {
    constexpr long kLargest = long(kLibraryIcons + 1) * kRecordSize - 1;
    static unsigned char held[kLargest + 1];
    bytes = 0;
    while (bytes <= kLargest) {
        const ssize_t n = read(STDIN_FILENO, held + bytes, size_t(kLargest + 1 - bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            because(why, SystemErrorWords(errno));
            return kLibraryUnreadable;
        }
        if (n == 0) break;
        bytes += n;
    }
    if (bytes > kLargest) bytes = -1;
    if (bytes < 0 || !LibraryFileSizeLoads(bytes)) {
        wrong_size(why, bytes);
        return kLibraryWrongSize;
    }
    for (int k = 1; k <= kLibraryIcons; ++k)
        std::memcpy(library.records[k].bytes, held + (k - 1) * kRecordSize, kIconRecordBytes);
    return kLibraryLoaded;
}

LibraryRead ReadLibrary(const char* name, IconLibrary& library, long& bytes, Reason& why) {
    why.text[0] = '\0';
    bytes = 0;
    if (std::strcmp(name, "-") == 0) return read_standard_input(library, bytes, why);
    if (!is_plain_file(name, why)) return kLibraryUnreadable;
    RecordFile file;
    int error = OpenRecordFileRead(file, name);
    if (error != kIoOk) {
        because(why, FileErrorText(error));
        return kLibraryUnreadable;
    }
    struct stat info;
    if (fstat(file.fd, &info) == 0) bytes = long(info.st_size);
    int32_t count = 0;
    error = RecordCount(file, count);
    if (error == kIoOk && !LibraryRecordCountLoads(count)) {
        wrong_size(why, long(count) * kRecordSize);
        if (bytes / kRecordSize != count) bytes = long(count) * kRecordSize;
        CloseRecordFile(file);
        return kLibraryWrongSize;
    }
    for (int k = 1; error == kIoOk && k <= kLibraryIcons; ++k)
        error = ReadRecord(file, library.records[k].bytes);
    if (error != kIoOk) {
        because(why, FileErrorText(error));
        CloseRecordFile(file);
        return kLibraryUnreadable;
    }
    CloseRecordFile(file);
    return kLibraryLoaded;
}

bool LoadLibrary(const char* name, IconLibrary& library, Reason& why) {
    long bytes = 0;
    return ReadLibrary(name, library, bytes, why) == kLibraryLoaded;
}

bool SaveLibrary(const char* name, const IconLibrary& library, Reason& why) {
    OutputReset();
    for (int k = 1; k <= kLibraryIcons; ++k)
        OutputBytes(library.records[k].bytes, kIconRecordBytes);
    return WriteOutputTo(name, why);
}

bool ReadWholeFile(const char* name, const unsigned char*& bytes, int& length, Reason& why) {
    why.text[0] = '\0';
    bytes = input;
    length = 0;
    int fd = STDIN_FILENO;
    // Opened as a text file, which a pipe may be (<(...) in a shell) and a device may not; its
    // bytes are read here as they come.
    static TextFile file;
    const bool from_standard_input = std::strcmp(name, "-") == 0;
    if (!from_standard_input) {
        const int error = OpenTextFile(file, name);
        if (error != kIoOk) {
            because(why, FileErrorText(error));
            return false;
        }
        fd = file.fd;
    }
    bool ok = true;
    while (length <= kInputMax) {
        const ssize_t n = read(fd, input + length, size_t(kInputMax + 1 - length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            because(why, SystemErrorWords(errno));
            ok = false;
            break;
        }
        if (n == 0) break;
        length += int(n);
    }
    if (ok && length > kInputMax) {
        because(why, "too large: glyphlib reads texts and images of at most 4 MiB");
        ok = false;
    }
    if (!from_standard_input) CloseTextFile(file);
    return ok;
}

bool NamesStandardOutput(const char* name) {
    if (std::strcmp(name, "-") == 0) return true;
    struct stat target, out;
    return stat(name, &target) == 0 && !S_ISREG(target.st_mode) &&
           fstat(STDOUT_FILENO, &out) == 0 && target.st_dev == out.st_dev &&
           target.st_ino == out.st_ino;
}

bool WriteOutputTo(const char* name, Reason& why) {
    why.text[0] = '\0';
    if (TheOutput.overflow) {
        because(why, "the output is too large to write");
        return false;
    }
    if (NamesStandardOutput(name)) {
        errno = 0;
        const bool ok = std::fwrite(TheOutput.bytes, 1, size_t(TheOutput.length), stdout) ==
                            size_t(TheOutput.length) &&
                        std::fflush(stdout) == 0;
        if (!ok) because(why, errno ? SystemErrorWords(errno) : "write error");
        return ok;
    }
    // Only a regular file is replaced; anything else would be lost or waited on.
    struct stat info;
    if (stat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
        because(why, SystemErrorWords(EISDIR));
        return false;
    }
    if (stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
        because(why,
                "is not a regular file (a device, a pipe or a socket): glyphlib writes regular "
                "files, and standard output as -o -");
        return false;
    }
    // A name the system cannot follow (a loop of links, a part that is no folder, a folder that
    // may not be searched) is told in the system's words; a name not there yet is made.
    if (stat(name, &info) != 0 && errno != ENOENT) {
        because(why, SystemErrorWords(errno));
        return false;
    }
    RecordFile file;
    int error = OpenRecordFileReplacing(file, name);
    if (error != kIoOk) {
        because(why, FileErrorText(error));
        return false;
    }
    const int whole = TheOutput.length / kRecordSize;
    for (int k = 0; error == kIoOk && k < whole; ++k)
        error = WriteRecord(file, TheOutput.bytes + k * kRecordSize);
    // A text or an image ends with a part record.
    if (error == kIoOk)
        error = WriteBytes(file, TheOutput.bytes + whole * kRecordSize,
                           TheOutput.length - whole * kRecordSize);
    if (error != kIoOk) {
        because(why, FileErrorText(error));
        AbandonRecordFile(file);
        return false;
    }
    error = CloseRecordFile(file);
    if (error != kIoOk) {
        because(why, FileErrorText(error));
        return false;
    }
    return true;
}
