// files.cpp -- files of 60-byte records and text files on the POSIX file system, with DOS error numbers
#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/program.h"

// Temporary files of saves under way, so that shut-down and the signal handler can remove them.
constexpr int kTempSlots = 8;
constexpr int kPathMax = 4096;

static struct {
    char temp_paths[kTempSlots][kPathMax];
    volatile sig_atomic_t temp_used[kTempSlots];
    int writes_until_failure;  // the full-disk seam: -1 off
    unsigned temp_counter;
} files = {{}, {}, -1, 0};

// Copies a user's name, cut to the 79 characters that are used (as the terminal counts them).
static void cut_name(char (&to)[kFileNameBytes], const char* name) {
    CopyText(to, name ? name : "", kFileNameMax);
}

// True when the folder part of `path` exists as a folder.
static bool folder_exists(const char* path) {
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
static int open_error(int error, const char* path, bool creating) {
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

// Opens `name` with `flags`; a folder is no file of ours (access denied). Sets `fd` on success.
static int open_not_folder(const char* name, int flags, int& fd) {
    const int opened = open(name, flags | O_CLOEXEC, 0666);
    if (opened < 0) return open_error(errno, name, (flags & O_CREAT) != 0);
    struct stat info;
    if (fstat(opened, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(opened);
        return kIoAccessDenied;
    }
    fd = opened;
    return kIoOk;
}

static int open_record_file(RecordFile& file, const char* name, int flags) {
    file.fd = -1;
    file.temp_name[0] = '\0';
    file.target_name[0] = '\0';
    file.mode = 0;
    cut_name(file.name, name);
    return open_not_folder(file.name, flags, file.fd);
}

int OpenRecordFileRead(RecordFile& file, const char* name) {
    return open_record_file(file, name, O_RDONLY);
}

int OpenRecordFile(RecordFile& file, const char* name) {
    return open_record_file(file, name, O_RDWR);
}

int CreateRecordFile(RecordFile& file, const char* name) {
    return open_record_file(file, name, O_RDWR | O_CREAT | O_TRUNC);
}

static void register_temp(const char* path) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (!files.temp_used[i]) {
            std::snprintf(files.temp_paths[i], kPathMax, "%s", path);
            files.temp_used[i] = 1;
            return;
        }
    }
}

static void unregister_temp(const char* path) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (files.temp_used[i] && std::strcmp(files.temp_paths[i], path) == 0) files.temp_used[i] = 0;
    }
}

static int temp_slots_free() {
    int free_slots = 0;
    for (int i = 0; i < kTempSlots; ++i) free_slots += files.temp_used[i] ? 0 : 1;
    return free_slots;
}

// Follows a chain of symbolic links from `name` to the file it finally names (which need not
// exist yet). Returns 0 or an error number.
static int resolve_links(const char* name, char (&target)[kPathMax]) {
    std::snprintf(target, kPathMax, "%s", name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target, &info) != 0) {
            if (errno == ENOENT) return kIoOk;  // a new file, or a link to one
            return open_error(errno, target, true);
        }
        if (!S_ISLNK(info.st_mode)) return kIoOk;
        char link[kPathMax];
        const ssize_t length = readlink(target, link, sizeof link - 1);
        if (length < 0) return open_error(errno, target, true);
        link[length] = '\0';
        if (link[0] == '/') {
            std::snprintf(target, kPathMax, "%s", link);
        } else {
            // Relative to the folder that holds the link.
            char* slash = std::strrchr(target, '/');
            const int folder_length = slash ? int(slash - target) + 1 : 0;
            if (folder_length + length >= kPathMax) return kIoPathNotFound;
            std::memcpy(target + folder_length, link, size_t(length) + 1);
        }
    }
    return kIoPathNotFound;  // a loop of links
}

int OpenRecordFileReplacing(RecordFile& file, const char* name) {
    file.fd = -1;
    file.temp_name[0] = '\0';
    file.target_name[0] = '\0';
    file.mode = 0;
    cut_name(file.name, name);
    if (file.name[0] == '\0') return kIoFileNotFound;

    char target[kPathMax];
    int error = resolve_links(file.name, target);
    if (error != kIoOk) return error;

    struct stat info;
    const bool exists = stat(target, &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return kIoAccessDenied;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe cannot be replaced: it is written in place.
        const int fd = open(target, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return open_error(errno, target, true);
        file.fd = fd;
        return kIoOk;
    }
    // The replacement goes in by rename, which the file's own permissions do not stop: test them.
    if (exists && faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return open_error(errno, target, true);
    if (temp_slots_free() == 0) return kIoTooManyOpenFiles;

    // A new file beside the target, so that the rename stays within one file system.
    const char* slash = std::strrchr(target, '/');
    const int folder_length = slash ? int(slash - target) + 1 : 0;
    const char* base = target + folder_length;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const unsigned tag = unsigned(now.tv_nsec) ^ (++files.temp_counter * 2654435761u);
        const int length = std::snprintf(file.temp_name, sizeof file.temp_name, "%.*s.%s.%ld.%08x.tmp",
                                         folder_length, target, base, static_cast<long>(getpid()), tag);
        if (length >= int(sizeof file.temp_name)) {
            file.temp_name[0] = '\0';
            return kIoPathNotFound;
        }
        fd = open(file.temp_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = open_error(errno, file.temp_name, true);
            file.temp_name[0] = '\0';
            return error;
        }
    }
    if (fd < 0) {
        file.temp_name[0] = '\0';
        return kIoAccessDenied;
    }
    register_temp(file.temp_name);
    if (exists) {
        // Keep the owner where allowed (only a privileged user may give a file away), then the bits.
        if (fchown(fd, info.st_uid, info.st_gid) != 0 && fchown(fd, uid_t(-1), info.st_gid) != 0) {
            // the new file stays the saving user's own
        }
        file.mode = info.st_mode & 07777;
        fchmod(fd, mode_t(file.mode));
    }
    std::snprintf(file.target_name, sizeof file.target_name, "%s", target);
    file.fd = fd;
    return kIoOk;
}

bool NameInUse(const char* name) {
    char cut[kFileNameBytes];
    cut_name(cut, name);
    struct stat info;
    return lstat(cut, &info) == 0 || errno != ENOENT;
}

// A replacement that failed: the new file goes, the target stays as it was.
static void drop_temp(RecordFile& file) {
    if (file.temp_name[0]) {
        unlink(file.temp_name);
        unregister_temp(file.temp_name);
        file.temp_name[0] = '\0';
    }
}

int RecordCount(RecordFile& file, int32_t& count) {
    count = 0;
    if (file.fd < 0) return kIoFileNotOpen;
    struct stat info;
    if (fstat(file.fd, &info) != 0) return kIoReadError;
    const off_t records = info.st_size / kRecordSize;
    count = records > INT32_MAX ? INT32_MAX : int32_t(records);
    return kIoOk;
}

int SeekRecord(RecordFile& file, int32_t n) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (n < 0) return kIoReadError;
    if (lseek(file.fd, off_t(n) * kRecordSize, SEEK_SET) < 0) return kIoReadError;
    return kIoOk;
}

int ReadRecord(RecordFile& file, void* record) {
    if (file.fd < 0) return kIoFileNotOpen;
    char* at = static_cast<char*>(record);
    int got = 0;
    while (got < kRecordSize) {
        const ssize_t n = read(file.fd, at + got, size_t(kRecordSize - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno == EBADF ? kIoAccessDenied : kIoReadError;
        got += int(n);
    }
    return kIoOk;
}

int WriteRecord(RecordFile& file, const void* record) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (file.target_name[0] && !file.temp_name[0]) return kIoWriteError;  // its replacement already failed
    bool fail = false;
    if (files.writes_until_failure == 0) {
        fail = true;  // stays at 0: every later write fails too, as on a full disk
    } else if (files.writes_until_failure > 0) {
        --files.writes_until_failure;
    }
    int error = kIoOk;
    if (fail) {
        error = kIoWriteError;
    } else {
        const char* at = static_cast<const char*>(record);
        int put = 0;
        while (put < kRecordSize) {
            const ssize_t n = write(file.fd, at + put, size_t(kRecordSize - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 && errno == EBADF ? kIoAccessDenied : kIoWriteError;
                break;
            }
            put += int(n);
        }
    }
    if (error != kIoOk) drop_temp(file);
    return error;
}

int CloseRecordFile(RecordFile& file) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (!file.target_name[0]) {
        const int result = close(file.fd);
        file.fd = -1;
        return result == 0 || errno == EINTR ? kIoOk : kIoWriteError;
    }
    // A replacement: it goes in only once it is safely on the disk.
    int error = file.temp_name[0] ? kIoOk : kIoWriteError;
    if (error == kIoOk && fsync(file.fd) != 0) error = kIoWriteError;
    if (close(file.fd) != 0 && errno != EINTR && error == kIoOk) error = kIoWriteError;
    file.fd = -1;
    if (error == kIoOk && rename(file.temp_name, file.target_name) != 0)
        error = open_error(errno, file.target_name, true);
    if (error != kIoOk) {
        drop_temp(file);
        file.target_name[0] = '\0';
        return error;
    }
    unregister_temp(file.temp_name);
    file.temp_name[0] = '\0';
    // The rename itself reaches the disk with the folder.
    char folder[kPathMax];
    const char* slash = std::strrchr(file.target_name, '/');
    std::snprintf(folder, sizeof folder, "%.*s", slash ? int(slash - file.target_name) + 1 : 1,
                  slash ? file.target_name : ".");
    const int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        fsync(folder_fd);
        close(folder_fd);
    }
    file.target_name[0] = '\0';
    return kIoOk;
}

void AbandonRecordFile(RecordFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    drop_temp(file);
    file.target_name[0] = '\0';
}

void SetRecordWriteFailure(int after_writes) {
    files.writes_until_failure = after_writes < 0 ? -1 : after_writes;
}

void FilesRemoveTempFiles() {
    for (int i = 0; i < kTempSlots; ++i) {
        if (files.temp_used[i]) {
            unlink(files.temp_paths[i]);
            files.temp_used[i] = 0;
        }
    }
}

void FilesReset() {
    FilesRemoveTempFiles();
    files.writes_until_failure = -1;
}

// ---- text files

int OpenTextFile(TextFile& file, const char* name) {
    file.fd = -1;
    file.length = 0;
    file.position = 0;
    file.ended = false;
    cut_name(file.name, name);
    return open_not_folder(file.name, O_RDONLY, file.fd);
}

// The next character without taking it: `ch` is -1 at the end of the file (a Ctrl-Z or the
// physical end). Returns 0 or an error number.
static int peek_char(TextFile& file, int& ch) {
    ch = -1;
    if (file.fd < 0) return kIoFileNotOpen;
    if (file.ended) return kIoOk;
    if (file.position >= file.length) {
        ssize_t n;
        do {
            n = read(file.fd, file.buffer, sizeof file.buffer);
        } while (n < 0 && errno == EINTR);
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

int ReadTextLine(TextFile& file, char* line) {
    int stored = 0;
    line[0] = '\0';
    for (;;) {
        int ch;
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch < 0 || ch == '\r') break;  // the CR stays for SkipToNextLine
        if (stored < kTextLineMax) line[stored++] = static_cast<char>(ch);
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
        if (ch == '\r') break;
    }
    const int error = peek_char(file, ch);
    if (error != kIoOk) return error;
    if (ch == '\n') ++file.position;
    return kIoOk;
}

int ReadTextNumber(TextFile& file, int32_t& value) {
    value = 0;
    int ch;
    for (;;) {
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch < 0) return kIoOk;  // the end of the file reads as 0
        if (ch > 32) break;
        ++file.position;
    }
    // The token is held in full up to a length no valid number reaches; a longer one is invalid.
    char token[64];
    int length = 0;
    bool too_long = false;
    for (;;) {
        const int error = peek_char(file, ch);
        if (error != kIoOk) return error;
        if (ch <= 32) break;
        if (length < int(sizeof token)) token[length++] = static_cast<char>(ch);
        else too_long = true;
        ++file.position;
    }
    if (too_long || !ParseNumber(token, length, value)) {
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

void CheckIo(int error, const char* what, const char* name) {
    if (error != kIoOk) RunTimeError(error, what, name);
}

bool ParseNumber(const char* token, int length, int32_t& value) {
    int i = 0;
    bool negative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    const bool hex = i < length && token[i] == '$';
    if (hex) ++i;
    if (i >= length) return false;
    // Decimal values must fit the signed range; hexadecimal ones are a 32-bit pattern.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const char c = token[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        magnitude = magnitude * (hex ? 16 : 10) + uint64_t(digit);
        if (magnitude > limit) return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}
