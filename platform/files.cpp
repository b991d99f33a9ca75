// files.cpp -- files of 60-byte records on the POSIX file system: names, opens and reads, with DOS
// error numbers and the system's reasons; saves are in save.cpp, rescues in rescue.cpp, text files
// in text_file.cpp
// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files_internal.h"
#include "platform/internal.h"
#include "platform/program.h"

namespace glyph {

// The errno of the last failure that came from a system call; 0 after a failure of our own, and
// kRefused after a refusal whose words are in `refusal`.
int last_errno = 0;
char refusal[kRefusalBytes];

void refuse(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(refusal, sizeof refusal, format, args);
    va_end(args);
    last_errno = kRefused;
}

// Copies a user's name whole. One that does not fit is made empty and refused by the open, with the
// kernel's own reason.
bool copy_name(char (&to)[kFileNameBytes], const char* name) {
    if (!name) name = "";
    const size_t length = std::strlen(name);
    if (length >= sizeof to) {
        to[0] = '\0';
        return false;
    }
    std::memcpy(to, name, length + 1);
    return true;
}

// The length of the folder part of `path`, its last slash included (0: the current folder).
int folder_length_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? int(slash - path) + 1 : 0;
}

// The folder part of `path`: "." for a name in the current folder, "/" for one in the root.
void folder_of(const char* path, char (&folder)[kPathMax]) {
    const int folder_length = folder_length_of(path);
    std::snprintf(folder, sizeof folder, "%.*s", folder_length ? folder_length : 1,
                  folder_length ? path : ".");
}

// True when the folder part of `path` exists as a folder.
bool folder_exists(const char* path) {
    char folder[kPathMax];
    const char* slash = std::strrchr(path, '/');
    if (!slash) return true;  // the current folder
    size_t length = size_t(slash - path);
    if (length == 0) length = 1;  // the root
    if (length >= sizeof folder) return false;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    struct stat info;
    return stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

// The error number of a failed open or create of `path`.
int open_error(int error, const char* path, bool creating) {
    last_errno = error;
    switch (error) {
        case ENOENT:
            return (creating || !folder_exists(path)) ? kIoPathNotFound : kIoFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kIoPathNotFound;
        case EMFILE:
        case ENFILE:
            return kIoTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
            return kIoWriteError;
        default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
            return kIoAccessDenied;
    }
}

// What `name` is, without opening it for reading or writing (which a pipe would wait on and a
// device could act upon). Returns 0 with `info` set, or an error number.
int look_at(const char* name, struct stat& info, bool creating) {
    const int path_fd = open(name, O_PATH | O_CLOEXEC);
    if (path_fd < 0) return open_error(errno, name, creating);
    const int result = fstat(path_fd, &info);
    close(path_fd);
    return result == 0 ? kIoOk : kIoAccessDenied;
}

// Opens the regular file `name` with `flags`, never waiting, and makes sure that what was opened is
// the file `expected` (when given) and regular. Sets `fd` on success.
int open_regular(const char* name, int flags, const struct stat* expected, int& fd) {
    const int opened = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return open_error(errno, name, (flags & O_CREAT) != 0);
    struct stat info;
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) ||
        (expected && (info.st_dev != expected->st_dev || info.st_ino != expected->st_ino))) {
        close(opened);
        return kIoAccessDenied;  // it changed under us into something we do not write
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    fd = opened;
    return kIoOk;
}

// Returns 0, or the error of a name too long to be a path.
int clear_record_file(RecordFile& file, const char* name) {
    last_errno = 0;
    file.fd = -1;
    file.holds_records = true;
    file.save = -1;
    return copy_name(file.name, name) ? kIoOk : open_error(ENAMETOOLONG, "", false);
}

// The opens of an existing file: a folder is refused, a file that holds no records is held by a
// path descriptor only.
static int open_existing(RecordFile& file, const char* name, int flags) {
    int error = clear_record_file(file, name);
    if (error != kIoOk) return error;
    struct stat info;
    error = look_at(file.name, info, false);
    if (error != kIoOk) return error;
    if (S_ISDIR(info.st_mode)) return open_error(EISDIR, file.name, false);
    if (!S_ISREG(info.st_mode)) {
        file.fd = open(file.name, O_PATH | O_CLOEXEC);
        if (file.fd < 0) return open_error(errno, file.name, false);
        file.holds_records = false;
        return kIoOk;
    }
    return open_regular(file.name, flags, &info, file.fd);
}

int OpenRecordFileRead(RecordFile& file, const char* name) {
    return open_existing(file, name, O_RDONLY);
}

int OpenRecordFile(RecordFile& file, const char* name) {
    return open_existing(file, name, O_RDWR);
}

int CreateRecordFile(RecordFile& file, const char* name) {
    const int error = clear_record_file(file, name);
    if (error != kIoOk) return error;
    struct stat info;
    if (look_at(file.name, info, true) == kIoOk && !S_ISREG(info.st_mode)) return kIoAccessDenied;
    return open_regular(file.name, O_RDWR | O_CREAT | O_TRUNC, nullptr, file.fd);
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

const char* SaveRefusal() {
    return last_errno == kRefused ? refusal : nullptr;
}

const char* IoErrorWords(int error) {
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
        case kIoInvalidNumber:
            return "not a number";
        default:
            return "input/output error";
    }
}

const char* FileErrorText(int error) {
    if (last_errno == kRefused) return refusal;
    if (last_errno == kNotAFile) return "not a file but a device or socket";
    if (last_errno != 0) return SystemErrorWords(last_errno);
    return IoErrorWords(error);
}

bool FileMissing(int error) {
    return (error == kIoFileNotFound || error == kIoPathNotFound) && last_errno == ENOENT;
}

FileStamp TakeFileStamp(const char* name) {
    FileStamp stamp = {};
    struct stat info;
    if (stat(name, &info) != 0) return stamp;
    stamp.present = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.length = info.st_size;
    stamp.change_seconds = info.st_ctim.tv_sec;
    stamp.change_nanoseconds = info.st_ctim.tv_nsec;
    return stamp;
}

bool SameFileStamp(const FileStamp& a, const FileStamp& b) {
    if (a.present != b.present) return false;
    return !a.present || (a.device == b.device && a.inode == b.inode && a.length == b.length &&
                          a.change_seconds == b.change_seconds &&
                          a.change_nanoseconds == b.change_nanoseconds);
}

void CheckIo(int error, const char* what, const char* name) {
    if (error != kIoOk) RunTimeError(error, what, name);
}

}  // namespace glyph
