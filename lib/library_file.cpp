// library_file.cpp -- glyphlib's reads and writes: libraries as 60-byte records, text and images
// whole, every write through the platform's safe replace
#include "lib/library_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/program.h"

static unsigned char input[kInputMax + 1];

const char* IoErrorText(int error) {
    switch (error) {
        case kIoFileNotFound:
            return "no such file";
        case kIoPathNotFound:
            return "no such folder";
        case kIoTooManyOpenFiles:
            return "too many open files";
        case kIoAccessDenied:
            return "permission denied";
        case kIoReadError:
            return "read error";
        case kIoWriteError:
            return "write error (is the disk full?)";
        case kIoFileNotOpen:
            return "the file is not open";
        default:
            return "input/output error";
    }
}

static void because(Reason& why, const char* text) {
    std::snprintf(why.text, sizeof why.text, "%s", text);
}

// Refuses a folder, a pipe or a device before it is opened, so that no open waits on a pipe.
static bool is_plain_file(const char* name, Reason& why) {
    struct stat info;
    if (stat(name, &info) != 0) return true;  // the open says why
    if (S_ISDIR(info.st_mode)) {
        because(why, "is a folder, not an icon library");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        because(why, "is not a regular file (a pipe or a device), not an icon library");
        return false;
    }
    return true;
}

bool LoadLibrary(const char* name, IconLibrary& library, Reason& why) {
    why.text[0] = '\0';
    if (!is_plain_file(name, why)) return false;
    RecordFile file;
    int error = OpenRecordFileRead(file, name);
    if (error != kIoOk) {
        because(why, IoErrorText(error));
        return false;
    }
    int32_t count = 0;
    error = RecordCount(file, count);
    if (error == kIoOk && count != kLibraryIcons) {
        std::snprintf(why.text, sizeof why.text,
                      "not an icon library: it holds %ld records of 60 bytes, and a library holds "
                      "exactly 32 (1,920 to 1,979 bytes)",
                      static_cast<long>(count));
        CloseRecordFile(file);
        return false;
    }
    for (int k = 1; error == kIoOk && k <= kLibraryIcons; ++k)
        error = ReadRecord(file, library.records[k].bytes);
    CloseRecordFile(file);
    if (error != kIoOk) {
        because(why, IoErrorText(error));
        return false;
    }
    return true;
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
            because(why, IoErrorText(error));
            return false;
        }
        fd = file.fd;
    }
    bool ok = true;
    while (length <= kInputMax) {
        const ssize_t n = read(fd, input + length, size_t(kInputMax + 1 - length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            because(why, IoErrorText(kIoReadError));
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

// A refused save in the system's words ("read-only file system") or the save's own (a planted
// link it will not follow); the other errors in glyphlib's.
static const char* refusal_text(int error) {
    return error == kIoAccessDenied ? FileErrorText(error) : IoErrorText(error);
}

bool WriteOutputTo(const char* name, Reason& why) {
    why.text[0] = '\0';
    if (TheOutput.overflow) {
        because(why, "the output is too large to write");
        return false;
    }
    if (std::strcmp(name, "-") == 0) {
        const bool ok = std::fwrite(TheOutput.bytes, 1, size_t(TheOutput.length), stdout) ==
                            size_t(TheOutput.length) &&
                        std::fflush(stdout) == 0;
        if (!ok) because(why, IoErrorText(kIoWriteError));
        return ok;
    }
    RecordFile file;
    int error = OpenRecordFileReplacing(file, name);
    if (error != kIoOk) {
        because(why, refusal_text(error));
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
        AbandonRecordFile(file);
        because(why, IoErrorText(error));
        return false;
    }
    error = CloseRecordFile(file);
    if (error != kIoOk) {
        because(why, refusal_text(error));
        return false;
    }
    return true;
}
