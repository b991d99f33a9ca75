// save.cpp -- the safe saves of record files: a new file replacing the target whole, or in place
// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/files_internal.h"
#include "platform/headless/resets.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/quote.h"

namespace glyph {

constexpr size_t kInPlaceMax = size_t(1) << 20;  // old bytes an in-place save keeps in memory
static const char kTempMark[] = ".glyph-save-";
static const char kTempEnd[] = ".tmp";
// create_temp's answer when a new file cannot carry what the old one does.
constexpr int kNotKept = -2;

SaveTable files = {{}, -1};

// In-place saves: the old bytes, and the records waiting for the close.
static std::vector<unsigned char> old_content[kSaveSlots];
static std::vector<unsigned char> new_content[kSaveSlots];

// ---- saves

// The kernel's rule for links in shared folders (fs.protected_symlinks), which the kernel cannot
// apply to the links a save follows itself: in a folder that is sticky and writable by others, a
// link is followed only when it is the user's own or the folder owner's. Otherwise anyone could
// plant a link there that turns a save onto a file of the saving user's.
static bool may_follow(const char* link_path, const struct stat& link) {
    char folder[kPathMax];
    folder_of(link_path, folder);
    struct stat info;
    if (stat(folder, &info) != 0) return false;
    if ((info.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// Follows a chain of symbolic links from `name` to the file it finally names (which need not
// exist yet). Each link is read through a descriptor of the link itself, so the owner judged is
// that of the link read. Returns 0 or an error number.
static int resolve_links(const char* name, char (&target)[kPathMax]) {
    std::snprintf(target, kPathMax, "%s", name);
    for (int hops = 0; hops < 40; ++hops) {
        const int fd = open(target, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return kIoOk;  // a new file, or a link to one
            return open_error(errno, target, true);
        }
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISLNK(info.st_mode)) {
            close(fd);
            return kIoOk;
        }
        if (!may_follow(target, info)) {
            close(fd);
            QuotedName shown;
            refuse("the symbolic link %s is another user's, in a folder that all may write to: "
                   "it is not followed, and nothing was written",
                   QuoteName(target, shown));
            return kIoAccessDenied;
        }
        char link[kPathMax];
        ssize_t length = readlinkat(fd, "", link, sizeof link - 1);
        close(fd);
        if (length < 0) length = readlink(target, link, sizeof link - 1);  // no reads by descriptor
        if (length < 0) return open_error(errno, target, true);
        link[length] = '\0';
        if (link[0] == '/') {
            std::snprintf(target, kPathMax, "%s", link);
        } else {
            // Relative to the folder that holds the link.
            const int folder_length = folder_length_of(target);
            if (folder_length + length >= kPathMax) return kIoPathNotFound;
            std::memcpy(target + folder_length, link, size_t(length) + 1);
        }
    }
    return kIoPathNotFound;  // a loop of links
}

// The temporary name of a save of `target` by the process whose tag is `owner` (its pid, and a
// number after a "-" for a second save of the same target): `.NAME.glyph-save-OWNER.tmp` beside
// the target, NAME cut at a character boundary so that the name stays within 255 bytes. Returns
// false when the path does not fit.
static bool temp_name_for(const char* target, const char* owner, char (&temp)[kPathMax]) {
    const int folder_length = folder_length_of(target);
    const char* base = target + folder_length;
    const int fixed =
        1 + int(sizeof kTempMark - 1) + int(std::strlen(owner)) + int(sizeof kTempEnd - 1);
    int keep = int(std::strlen(base));
    if (keep > kNameMax - fixed) {
        keep = kNameMax - fixed;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    const int length = std::snprintf(temp, kPathMax, "%.*s.%.*s%s%s%s", folder_length, target, keep,
                                     base, kTempMark, owner, kTempEnd);
    return length < kPathMax;
}

// The owner tag in a folder entry that may be a temporary file (`.…glyph-save-OWNER.tmp`), and the
// process id it starts with. False when the entry is no such name.
static bool temp_owner_of(const char* entry, char (&owner)[32], long& pid) {
    const size_t length = std::strlen(entry);
    const size_t end_length = sizeof kTempEnd - 1;
    if (entry[0] != '.' || length <= end_length ||
        std::strcmp(entry + length - end_length, kTempEnd) != 0)
        return false;
    const char* mark = nullptr;
    for (const char* at = std::strstr(entry, kTempMark); at; at = std::strstr(at + 1, kTempMark))
        mark = at;
    if (!mark) return false;
    const char* tag = mark + sizeof kTempMark - 1;
    const size_t tag_length = size_t(entry + length - end_length - tag);
    if (tag_length == 0 || tag_length >= sizeof owner) return false;
    std::memcpy(owner, tag, tag_length);
    owner[tag_length] = '\0';
    pid = 0;
    size_t i = 0;
    for (; i < tag_length && owner[i] >= '0' && owner[i] <= '9'; ++i) {
        pid = pid * 10 + (owner[i] - '0');
        if (pid > 1 << 30) return false;
    }
    if (i == 0 || pid <= 0) return false;
    if (i < tag_length) {
        if (owner[i] != '-' || i + 1 == tag_length) return false;
        for (size_t j = i + 1; j < tag_length; ++j)
            if (owner[j] < '0' || owner[j] > '9') return false;
    }
    return true;
}

// Removes the temporary files that killed saves of `target` left beside it: those named for it
// whose process is gone. Another live process's save, and anything else in the folder, stay.
static void remove_leftovers(const char* target) {
    const int folder_length = folder_length_of(target);
    char folder[kPathMax];
    folder_of(target, folder);
    DIR* dir = opendir(folder);
    if (!dir) return;
    const long own_pid = long(getpid());
    while (const dirent* entry = readdir(dir)) {
        char owner[32];
        long pid = 0;
        if (!temp_owner_of(entry->d_name, owner, pid) || pid == own_pid) continue;
        char expected[kPathMax];
        if (!temp_name_for(target, owner, expected)) continue;
        if (std::strcmp(expected + folder_length, entry->d_name) != 0) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to know
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

int free_save_slot() {
    for (int i = 0; i < kSaveSlots; ++i)
        if (files.saves[i].state == kSaveFree) return i;
    return -1;
}

void set_state(Save& save, SaveState state) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    save.state = state;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// True when another save of this process uses `temp`.
static bool temp_in_use(const char* temp) {
    for (const Save& save : files.saves)
        if (save.state == kSaveTemp && std::strcmp(save.temp_path, temp) == 0) return true;
    return false;
}

// Makes the temporary file of `save` beside its target, registered for removal before it exists.
// `existing`: the target's status, or null for a new file. Returns 0 with save.fd set, or an error
// number (save.state is then free again).
static int create_temp(Save& save, const struct stat* existing) {
    char owner[32];
    int error = kIoAccessDenied;
    for (int second = 1; second <= kSaveSlots + 1; ++second) {
        if (second == 1)
            std::snprintf(owner, sizeof owner, "%ld", long(getpid()));
        else
            std::snprintf(owner, sizeof owner, "%ld-%d", long(getpid()), second);
        if (!temp_name_for(save.target_path, owner, save.temp_path)) return kIoPathNotFound;
        if (!temp_in_use(save.temp_path)) break;
    }
    set_state(save, kSaveTemp);
    // An existing target's replacement is private until its bits are set; a new file takes the
    // usual bits.
    const mode_t create_mode = existing ? 0600 : 0666;
    int fd = open(save.temp_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd < 0 && errno == EEXIST) {
        // The name holds our own process id and no save of ours uses it: a leftover of a process
        // that had this id before.
        unlink(save.temp_path);
        fd = open(save.temp_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    }
    if (fd < 0) {
        error = open_error(errno, save.temp_path, true);
        set_state(save, kSaveFree);
        return error;
    }
    if (existing && !keep_metadata(fd, save.target_path, *existing)) {
        // The new file cannot carry what the old one does: the caller writes the old file in
        // place, which keeps it all.
        close(fd);
        unlink(save.temp_path);
        set_state(save, kSaveFree);
        return kNotKept;
    }
    save.fd = fd;
    return kIoOk;
}

// Opens the target for an in-place save and takes its old bytes. Returns 0, or an error number.
static int open_in_place(Save& save, int slot, const struct stat& existing) {
    int fd = -1;
    int error = open_regular(save.target_path, O_RDWR | O_NOFOLLOW, &existing, fd);
    if (error != kIoOk) return error;
    std::vector<unsigned char>& old_bytes = old_content[slot];
    old_bytes.resize(size_t(existing.st_size));
    size_t got = 0;
    for (;;) {
        if (got == old_bytes.size()) {
            if (old_bytes.size() > kInPlaceMax) break;
            old_bytes.resize(old_bytes.size() + 4096);  // it has grown since: take it all the same
        }
        const ssize_t n = pread(fd, old_bytes.data() + got, old_bytes.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return kIoReadError;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (got > kInPlaceMax) {
        close(fd);
        return kIoAccessDenied;
    }
    old_bytes.resize(got);
    new_content[slot].clear();
    save.fd = fd;
    save.old_bytes = old_bytes.data();
    save.old_length = got;
    set_state(save, kSaveInPlace);
    return kIoOk;
}

int OpenRecordFileReplacing(RecordFile& file, const char* name) {
    if (clear_record_file(file, name) != kIoOk) return kIoPathNotFound;
    if (file.name[0] == '\0') return kIoFileNotFound;
    const int slot = free_save_slot();
    if (slot < 0) return kIoTooManyOpenFiles;
    Save& save = files.saves[slot];
    save.failed = false;
    save.fd = -1;
    save.old_bytes = nullptr;
    save.old_length = 0;
    save.temp_path[0] = '\0';

    int error = resolve_links(file.name, save.target_path);
    if (error != kIoOk) return error;
    struct stat& info = save.target_info;
    const bool exists = lstat(save.target_path, &info) == 0;
    save.target_exists = exists;
    if (exists) {
        // Only a regular file is replaced; a folder, pipe, socket or device is left alone unopened,
        // and so is a link that has taken the place of the file since the links were followed.
        if (!S_ISREG(info.st_mode)) return kIoAccessDenied;
        // Neither way of saving asks the file's own permission on its own: ask it here.
        if (faccessat(AT_FDCWD, save.target_path, W_OK, AT_EACCESS) != 0)
            return open_error(errno, save.target_path, true);
    }
    remove_leftovers(save.target_path);
    const bool fits_in_memory = exists && size_t(info.st_size) <= kInPlaceMax;
    if (fits_in_memory && info.st_nlink > 1) {
        error = open_in_place(save, slot, info);
    } else {
        error = create_temp(save, exists ? &info : nullptr);
        // A folder that may not take a new file, or a new file that cannot carry what the old one
        // does: the file itself may still be written.
        if ((error == kIoAccessDenied || error == kNotKept) && fits_in_memory)
            error = open_in_place(save, slot, info);
        if (error == kNotKept) {
            refuse("its owner, group, permissions or extended attributes cannot be given to a new "
                   "file here, and a file over %zu MiB is not written in place: nothing was written",
                   kInPlaceMax >> 20);
            error = kIoAccessDenied;
        }
    }
    if (error != kIoOk) return error;
    file.fd = save.fd;
    file.save = slot;
    return kIoOk;
}

// Takes one record write off the full-disk seam: true when this write is to fail.
bool seam_fails_write() {
    if (files.writes_until_failure == 0) return true;  // stays at 0: a full disk stays full
    if (files.writes_until_failure > 0) --files.writes_until_failure;
    return false;
}

// Writes `length` bytes at the descriptor's position, or at `offset` when it is >= 0. Returns 0,
// or the error number (a full disk and the file size limit are both a write error).
int write_all(int fd, const unsigned char* bytes, size_t length, off_t offset) {
    size_t put = 0;
    while (put < length) {
        const ssize_t n = offset < 0 ? write(fd, bytes + put, length - put)
                                     : pwrite(fd, bytes + put, length - put, offset + off_t(put));
        if (n < 0 && errno == EINTR) continue;
        last_errno = n < 0 ? errno : 0;
        if (n <= 0) return n < 0 && errno == EBADF ? kIoAccessDenied : kIoWriteError;
        put += size_t(n);
    }
    return kIoOk;
}

// A save that failed: its temporary file goes at once; the target stays as it was.
static void fail_save(Save& save) {
    save.failed = true;
    if (save.state == kSaveTemp) {
        unlink(save.temp_path);
        set_state(save, kSaveHeld);
    }
}

// The writes of WriteRecord and WriteBytes.
static int write_bytes(RecordFile& file, const unsigned char* bytes, int length) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (!file.holds_records) return kIoWriteError;
    if (file.save >= 0) {
        Save& save = files.saves[file.save];
        if (save.failed) return kIoWriteError;
        if (save.state == kSaveInPlace) {
            // Kept until the close, which writes them all at once over the old bytes.
            new_content[file.save].insert(new_content[file.save].end(), bytes, bytes + length);
            return kIoOk;
        }
    }
    const int error =
        seam_fails_write() ? kIoWriteError : write_all(file.fd, bytes, size_t(length), -1);
    if (error != kIoOk && file.save >= 0) fail_save(files.saves[file.save]);
    return error;
}

int WriteRecord(RecordFile& file, const void* record) {
    return write_bytes(file, static_cast<const unsigned char*>(record), kRecordSize);
}

int WriteBytes(RecordFile& file, const void* bytes, int length) {
    if (length <= 0) return file.fd < 0 ? kIoFileNotOpen : kIoOk;
    return write_bytes(file, static_cast<const unsigned char*>(bytes), length);
}

// Makes a finished file and its name safe on the disk: the file's bytes, then the folder entry.
void sync_folder_of(const char* path) {
    char folder[kPathMax];
    folder_of(path, folder);
    const int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        fsync(folder_fd);
        close(folder_fd);
    }
}

static int close_in_place(Save& save, int slot);

// The bytes of a save's finished new file, read back through `fd`, for the in-place write after
// all; the file is removed.
static bool take_back_temp(Save& save, int fd, std::vector<unsigned char>& bytes) {
    unlink(save.temp_path);
    set_state(save, kSaveHeld);
    if (fd < 0) return false;
    unsigned char chunk[4096];
    ssize_t n;
    while ((n = pread(fd, chunk, sizeof chunk, off_t(bytes.size()))) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return true;
}

// The close of a save by a new file: it goes in only once it is safely on the disk. A target
// that a rename cannot replace, being a mount point of its own (a bind mount: EBUSY) or on
// another file system than its folder (EXDEV), is written in place instead.
static int close_by_rename(Save& save, int slot) {
    int error = save.failed ? kIoWriteError : kIoOk;
    if (error == kIoOk && fsync(save.fd) != 0) error = kIoWriteError;
    // A second descriptor reads the bytes back should the rename fail; the close of the first
    // still reports what a file system reports only at a close.
    const int reread = fcntl(save.fd, F_DUPFD_CLOEXEC, 0);
    if (close(save.fd) != 0 && errno != EINTR && error == kIoOk) error = kIoWriteError;
    save.fd = -1;
    if (error == kIoOk && rename(save.temp_path, save.target_path) != 0) {
        const int why = errno;
        error = open_error(why, save.target_path, true);
        std::vector<unsigned char> bytes;
        if ((why == EBUSY || why == EXDEV) && save.target_exists &&
            take_back_temp(save, reread, bytes) &&
            open_in_place(save, slot, save.target_info) == kIoOk) {
            close(reread);
            new_content[slot].swap(bytes);
            return close_in_place(save, slot);
        }
        last_errno = why;
    }
    if (reread >= 0) close(reread);
    if (error != kIoOk) {
        fail_save(save);
        return error;
    }
    sync_folder_of(save.target_path);
    return kIoOk;
}

// Puts an in-place target's old bytes back. Async-signal-safe.
static void restore_in_place(const Save& save) {
    size_t put = 0;
    while (put < save.old_length) {
        const ssize_t n = pwrite(save.fd, save.old_bytes + put, save.old_length - put, off_t(put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += size_t(n);
    }
    if (ftruncate(save.fd, off_t(save.old_length)) != 0) {
        // nothing more can be done here: the new bytes are still in the program
    }
}

// The close of an in-place save: the new bytes over the old ones in one write, then the file cut
// to their length (a kill between the two leaves the new records with the old tail after them).
static int close_in_place(Save& save, int slot) {
    const std::vector<unsigned char>& bytes = new_content[slot];
    int error = save.failed ? kIoWriteError : kIoOk;
    if (error == kIoOk) {
        size_t allowed = bytes.size();
        for (size_t record = 0; record * kRecordSize < bytes.size(); ++record) {
            if (seam_fails_write()) {
                allowed = record * kRecordSize;
                break;
            }
        }
        set_state(save, kSaveInPlaceWriting);
        error = write_all(save.fd, bytes.data(), allowed, 0);
        if (error == kIoOk && allowed < bytes.size()) error = kIoWriteError;
        if (error == kIoOk && ftruncate(save.fd, off_t(bytes.size())) != 0) error = kIoWriteError;
        if (error == kIoOk && fsync(save.fd) != 0) error = kIoWriteError;
        if (error != kIoOk) {
            restore_in_place(save);
            fsync(save.fd);
        }
        set_state(save, kSaveHeld);
    }
    close(save.fd);
    save.fd = -1;
    return error;
}

// The file is done with its save slot.
static void release_save(RecordFile& file) {
    set_state(files.saves[file.save], kSaveFree);
    old_content[file.save].clear();
    new_content[file.save].clear();
    file.save = -1;
    file.fd = -1;
}

int CloseRecordFile(RecordFile& file) {
    if (file.fd < 0) return kIoFileNotOpen;
    if (file.save < 0) {
        const int result = close(file.fd);
        file.fd = -1;
        return result == 0 || errno == EINTR ? kIoOk : kIoWriteError;
    }
    const int slot = file.save;
    Save& save = files.saves[slot];
    int error;
    if (save.state == kSaveInPlace) {
        error = close_in_place(save, slot);
    } else if (save.state == kSaveTemp) {
        error = close_by_rename(save, slot);
    } else {
        // Its temporary file already went with a failed write.
        close(save.fd);
        save.fd = -1;
        error = kIoWriteError;
    }
    release_save(file);
    return error;
}

void AbandonRecordFile(RecordFile& file) {
    if (file.save >= 0) {
        Save& save = files.saves[file.save];
        if (save.fd >= 0) close(save.fd);
        save.fd = -1;
        if (save.state == kSaveTemp) unlink(save.temp_path);
        release_save(file);
    } else if (file.fd >= 0) {
        close(file.fd);
    }
    file.fd = -1;
}

void SetRecordWriteFailure(int after_writes) {
    files.writes_until_failure = after_writes < 0 ? -1 : after_writes;
}

void FilesRemoveTempFiles() {
    for (Save& save : files.saves) {
        if (save.state == kSaveTemp) unlink(save.temp_path);
        if (save.state == kSaveInPlaceWriting) restore_in_place(save);
        if (save.state != kSaveFree) set_state(save, kSaveFree);
    }
}

void FilesReset() {
    for (Save& save : files.saves) {
        if (save.state != kSaveFree && save.fd >= 0) close(save.fd);
    }
    FilesRemoveTempFiles();
    for (int i = 0; i < kSaveSlots; ++i) {
        files.saves[i].fd = -1;
        old_content[i].clear();
        new_content[i].clear();
    }
    files.writes_until_failure = -1;
}

}  // namespace glyph
