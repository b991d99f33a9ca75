// files.cpp -- files of 60-byte records: opens, reads and writes, a save through save.cpp, and the
// words for what failed (names and their reasons are paths.cpp's; text files are text_file.cpp's,
// rescues rescue.cpp's)
// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/console.h"
#include "platform/files_internal.h"
#include "platform/program.h"

namespace glyph {

// A record file made empty, before an open; the reason of the last failure forgotten.
static void clear_record_file(RecordFile& file) {
    last_errno = 0;
    file.fd = -1;
    file.holds_records = true;
    file.save = -1;
}

// The opens of an existing file: a folder is refused, a file that holds no records is held by a
// path descriptor only. A regular file replaced by another between the look and the open (a save
// by rename elsewhere) is the file now at the name, as it would be for a plain open.
static int open_existing(RecordFile& file, const char* name, int flags) {
    clear_record_file(file);
    if (name == nullptr) name = "";
    struct stat info;
    const int error = look_at(name, info, false);
    if (error != kIoOk) return error;
    if (S_ISDIR(info.st_mode)) return open_error(EISDIR, name, false);
    if (!S_ISREG(info.st_mode)) {
        file.fd = open(name, O_PATH | O_CLOEXEC);
        if (file.fd < 0) return open_error(errno, name, false);
        file.holds_records = false;
        return kIoOk;
    }
    return open_regular(name, flags, nullptr, file.fd);
}

int OpenRecordFileRead(RecordFile& file, const char* name) {
    return open_existing(file, name, O_RDONLY);
}

int OpenRecordFile(RecordFile& file, const char* name) {
    return open_existing(file, name, O_RDWR);
}

int OpenRecordFileReplacing(RecordFile& file, const char* name) {
    clear_record_file(file);
    return save_open(name, file.save, file.fd);
}

int RecordCount(RecordFile& file, int32_t& count) {
    count = 0;
    if (file.fd < 0) return kIoFileNotOpen;
    if (!file.holds_records) return kIoOk;
    struct stat info;
    if (fstat(file.fd, &info) != 0) return kIoReadError;
    const off_t records = info.st_size / kRecordSize;
    count = records > INT32_MAX ? INT32_MAX : int32_t(records);
    return kIoOk;
}

int SeekRecord(RecordFile& file, int32_t n) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (n < 0 || !file.holds_records) return kIoReadError;
    if (lseek(file.fd, off_t(n) * kRecordSize, SEEK_SET) < 0) return kIoReadError;
    return kIoOk;
}

int ReadRecord(RecordFile& file, void* record) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (!file.holds_records) return kIoReadError;
    char* at = static_cast<char*>(record);
    int got = 0;
    while (got < kRecordSize) {
        const ssize_t n = read(file.fd, at + got, size_t(kRecordSize - got));
        if (n < 0 && errno == EINTR) continue;
        last_errno = n < 0 ? errno : 0;
        if (n <= 0) return n < 0 && errno == EBADF ? kIoAccessDenied : kIoReadError;
        got += int(n);
    }
    return kIoOk;
}

// The writes of WriteRecord and WriteBytes: a save's go to the save, any other file's where the
// file is.
static int write_bytes(RecordFile& file, const unsigned char* bytes, int length) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (!file.holds_records) return kIoWriteError;
    if (file.save >= 0) return save_write(file.save, bytes, length);
    if (seam_fails_write()) return kIoWriteError;
    return write_all(file.fd, bytes, size_t(length), -1);
}

int WriteRecord(RecordFile& file, const void* record) {
    return write_bytes(file, static_cast<const unsigned char*>(record), kRecordSize);
}

int WriteBytes(RecordFile& file, const void* bytes, int length) {
    if (length <= 0) return file.fd < 0 ? kIoFileNotOpen : kIoOk;
    return write_bytes(file, static_cast<const unsigned char*>(bytes), length);
}

int CloseRecordFile(RecordFile& file) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (file.save >= 0) {
        const int error = save_close(file.save);
        file.save = -1;
        file.fd = -1;
        return error;
    }
    const int result = close(file.fd);
    file.fd = -1;
    return result == 0 || errno == EINTR ? kIoOk : kIoWriteError;
}

void AbandonRecordFile(RecordFile& file) {
    if (file.save >= 0) {
        save_drop(file.save);
        file.save = -1;
    } else if (file.fd >= 0) {
        close(file.fd);
    }
    file.fd = -1;
}

const char* SaveRefusal() {
    return last_errno == kRefused || last_errno == kLinkRefused ? refusal : nullptr;
}

const char* IoErrorWords(int error) {
    switch (error) {
        case kIoFileNotFound: return "no such file";
        case kIoPathNotFound: return "no such folder";
        case kIoTooManyOpenFiles: return "too many open files";
        case kIoAccessDenied: return "permission denied";
        case kIoReadError: return "read error";
        case kIoWriteError: return "write error (is the disk full?)";
        case kIoFileNotOpen: return "the file is not open";
        case kIoInvalidNumber: return "not a number";
        default: return "input/output error";
    }
}

const char* FileErrorText(int error) {
    if (last_errno == kRefused || last_errno == kLinkRefused) return refusal;
    if (last_errno == kNotAFile) return "not a file but a device or socket";
    if (last_errno != 0) return SystemErrorWords(last_errno);
    return IoErrorWords(error);
}

bool FileMissing(int error) {
    return (error == kIoFileNotFound || error == kIoPathNotFound) && last_errno == ENOENT;
}

int LastFileCause() {
    return last_errno;
}

void CheckIo(int error, const char* what, const char* name) {
    if (error != kIoOk) RunTimeError(error, what, name);
}

}  // namespace glyph
