// library_file.cpp -- glyphlib's reads and writes: libraries through the kit's one reader of the
// library file (common/icon_file.h), text and images whole, every write through the platform's
// safe replace
// SPDX-License-Identifier: MIT
#include "glyphlib/library_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/icon_file.h"
#include "platform/files.h"
#include "platform/program.h"

static unsigned char input[kInputMax + 1];

static void because(Reason& why, const char* text) {
    std::snprintf(why.text, sizeof why.text, "%s", text);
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
                  bytes / kIconRecordBytes, bytes / kIconRecordBytes == 1 ? "" : "s",
                  kLibrarySizeWords);
}

// A library from standard input: its bytes up to the first one past the largest library.
static LibraryRead read_standard_input(IconLibrary& library, long& bytes, Reason& why) {
    constexpr long kLargest = long(kLibraryIcons + 1) * kIconRecordBytes - 1;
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
    if (bytes < 0 || IconFileFromBytes(held, bytes, &library.records[1]).status != kIconFileOk) {
        wrong_size(why, bytes);
        return kLibraryWrongSize;
    }
    return kLibraryLoaded;
}

LibraryRead ReadLibrary(const char* name, IconLibrary& library, long& bytes, Reason& why) {
    why.text[0] = '\0';
    bytes = 0;
    if (std::strcmp(name, "-") == 0) return read_standard_input(library, bytes, why);
    const IconFileResult loaded = LoadIconFile(name, &library.records[1]);
    // The length as the file has it now, for the figures of a refusal and of the unread tail.
    const FileStamp stamp = TakeFileStamp(name);
    bytes = stamp.present && stamp.length / kIconRecordBytes == loaded.records
                ? long(stamp.length)
                : long(loaded.records) * kIconRecordBytes;
    switch (loaded.status) {
        case kIconFileOk: return kLibraryLoaded;
        case kIconFileWrongSize: wrong_size(why, bytes); return kLibraryWrongSize;
        case kIconFileNotRegular:
            because(why, "is not a regular file (a pipe or a device), not an icon library");
            return kLibraryUnreadable;
        default:
            if (loaded.status == kIconFileRefused && loaded.system_error == EISDIR)
                because(why, SystemErrorWords(EISDIR));
            else
                because(why, loaded.reason);
            return kLibraryUnreadable;
    }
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
