// save.cpp -- the safe saves of record files: a new file replacing the target whole, or the target
// written in place, each save with a slot of its own for its whole state, which the signal handler
// can read; their writes go through writes.cpp
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/internal.h"
#include "platform/program.h"

namespace glyph {

constexpr size_t kInPlaceMax = size_t(1) << 20;  // old bytes an in-place save keeps in memory
static const char kTempMark[] = ".glyph-save-";
static const char kTempEnd[] = ".tmp";
// create_temp's answer when a new file cannot carry what the old one does.
constexpr int kNotKept = -2;
// Saves and rescues under way in the process at once, from any number of threads.
constexpr int kSaveSlots = 64;

// What a slot's save has on disk, for the signal handler.
enum SaveState : int {
    kSaveFree = 0,
    kSaveClaimed = 1,         // a save's, with nothing on disk to clean (not yet, or no more)
    kSaveTemp = 2,            // temp_path may exist: remove it if the program ends
    kSaveInPlace = 3,         // the target is open in fd; nothing written yet
    kSaveInPlaceWriting = 4,  // the target is being written: put old_bytes back if the program ends
};

// One save's state. The signal handler reads `temp_path`, `fd` and `old_bytes` of a slot whose
// state says so: each is set before the state that makes the handler look at it.
struct Save {
    bool failed;  // a write failed: the save cannot succeed
    int fd;       // the temporary file, or in place the target
    char temp_path[kPathMax];
    char target_path[kPathMax];  // the name the save was given, its links followed: the one file
                                 // it replaces
    const unsigned char* old_bytes;
    size_t old_length;
    bool target_exists;  // target_info holds the target as the save began
    struct stat target_info;
};

// The saves under way: each slot is one save's alone from its claim to its release. The states
// lie apart from the slots, so that a look at them all touches one small table.
static Save saves_under_way[kSaveSlots];
static std::atomic<int> save_states[kSaveSlots];
static std::atomic<const void*> save_threads[kSaveSlots];  // the thread that claimed each slot
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");
// In-place saves: the old bytes, and the records waiting for the close.
static std::vector<unsigned char> old_content[kSaveSlots];
static std::vector<unsigned char> new_content[kSaveSlots];

// An address that tells the calling thread from every other one alive.
static const void* this_thread() {
    static thread_local char mark;
    return &mark;
}

static void set_state(int slot, SaveState state) {
    save_states[slot].store(state, std::memory_order_seq_cst);
}

static SaveState state_of(int slot) {
    return SaveState(save_states[slot].load(std::memory_order_seq_cst));
}

int claim_slot() {
    for (int slot = 0; slot < kSaveSlots; ++slot) {
        int free = kSaveFree;
        if (save_states[slot].compare_exchange_strong(free, kSaveClaimed)) {
            Save& save = saves_under_way[slot];
            save.failed = false;
            save.fd = -1;
            save.temp_path[0] = '\0';
            save.target_path[0] = '\0';
            save.old_bytes = nullptr;
            save.old_length = 0;
            save.target_exists = false;
            save_threads[slot].store(this_thread());
            return slot;
        }
    }
    return -1;
}

char (&slot_path(int slot))[kPathMax] {
    return saves_under_way[slot].temp_path;
}

void remove_at_end(int slot, int fd) {
    saves_under_way[slot].fd = fd;
    set_state(slot, kSaveTemp);
}

void release_slot(int slot) {
    old_content[slot].clear();
    new_content[slot].clear();
    set_state(slot, kSaveFree);
}

// ---- temporary files, and telling a live save's from a dead one's

// The temporary name of a save of `target` by the process whose tag is `owner` (its pid, and a
// number after a "-" for a save in another slot, or a second try): `.NAME.glyph-save-OWNER.tmp`
// beside the target, NAME cut at a character boundary so that the name stays within 255 bytes.
// Returns false when the path does not fit.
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

// A live save holds a lock on its temporary file for as long as it lives (an open file
// description's lock, which the kernel drops with the process, whatever its namespace, and which
// one thread's save holds against another's): a file no lock holds is a leftover of a save that
// is gone.
static struct flock whole_file_lock(short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// True when this process uses `temp` for a save under way, the save in `own_slot` left out.
static bool temp_in_use(const char* temp, int own_slot) {
    for (int slot = 0; slot < kSaveSlots; ++slot)
        if (slot != own_slot && state_of(slot) == kSaveTemp &&
            std::strcmp(saves_under_way[slot].temp_path, temp) == 0)
            return true;
    return false;
}

// Where the system has no such locks, a pid tells: a process of ours that is gone, or this one
// where no save of ours but the one in `own_slot` uses the name. It cannot tell across pid
// namespaces.
static bool gone_by_pid(long pid, const char* temp, int own_slot) {
    if (pid == long(getpid())) return !temp_in_use(temp, own_slot);
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes `entry` of the folder `folder_fd` (or the path itself with AT_FDCWD) when it is a
// regular file that no live save holds, `path` its whole name and `pid` the process its name gives
// (`own_slot`: the save of ours that asks, or -1). While it is judged it is held, so that a save
// that made it a moment ago is refused its lock, and leaves it. True when it was removed.
static bool remove_if_dead(int folder_fd, const char* entry, const char* path, long pid,
                           int own_slot) {
    // Only a regular file is opened to be judged: a device is never opened.
    struct stat first;
    if (fstatat(folder_fd, entry, &first, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(first.st_mode))
        return false;
    const int fd =
        openat(folder_fd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // gone, or not ours to open: not ours to judge
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        close(fd);
        return false;
    }
    struct flock lock = whole_file_lock(F_RDLCK);
    bool dead;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        dead = true;
    else
        dead = (errno == EINVAL || errno == ENOSYS) && gone_by_pid(pid, path, own_slot);
    struct stat now;
    const bool removed = dead && fstatat(folder_fd, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                         now.st_dev == held.st_dev && now.st_ino == held.st_ino &&
                         unlinkat(folder_fd, entry, 0) == 0;
    close(fd);
    return removed;
}

// Removes the temporary files that killed saves of `target` left beside it: those named for it
// that no live save holds. A live save's, whatever process or namespace it runs in, and anything
// else in the folder, stay.
static void remove_leftovers(const char* target) {
    const int folder_length = folder_length_of(target);
    char folder[kPathMax];
    folder_of(target, folder);
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        char owner[32];
        long pid = 0;
        // Names of this process's own pid are judged too: a killed save in another pid namespace
        // may have had it (every save in a container may be pid 1), and a live one of ours holds
        // its lock as any other does.
        if (!temp_owner_of(entry->d_name, owner, pid)) continue;
        char expected[kPathMax];
        if (!temp_name_for(target, owner, expected)) continue;
        if (std::strcmp(expected + folder_length, entry->d_name) != 0) continue;
        remove_if_dead(dirfd(dir), entry->d_name, expected, pid, -1);
    }
    closedir(dir);
}

// Makes `temp` for the save in `slot` and takes its lock for the save's whole life. Returns the
// descriptor, or -1 with errno set: EEXIST when the name is not to be used now, for another name
// to be tried. A name is tried once: a leftover there is removed, but the name is left to others
// for this save, so that another save still judging that leftover removes nothing of ours.
// Another save that looks at the new file before the lock is ours takes it for a leftover and
// holds it while it removes it: the lock is refused, and the file left to it. Nothing here waits
// on another process.
static int create_locked(const char* temp, mode_t mode, int slot) {
    const int fd = open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        const int why = errno;
        if (why == EEXIST) remove_if_dead(AT_FDCWD, temp, temp, long(getpid()), slot);
        errno = why;
        return -1;
    }
    struct flock lock = whole_file_lock(F_WRLCK);
    struct stat mine, named;
    if ((fcntl(fd, F_OFD_SETLK, &lock) == 0 || errno == EINVAL || errno == ENOSYS) &&
        fstat(fd, &mine) == 0 && stat(temp, &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
        return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

// Makes the temporary file of the save in `slot` beside its target, registered for removal before
// it exists. `existing`: the target's status, or null for a new file. Returns 0 with save.fd set,
// or an error number (the slot is then claimed with nothing on disk).
static int create_temp(int slot, const struct stat* existing) {
    Save& save = saves_under_way[slot];
    // An existing target's replacement is private until its bits are set; a new file takes the
    // usual bits.
    const mode_t create_mode = existing ? 0600 : 0666;
    // Each slot has names of its own, so that two saves of one target in this process never meet
    // on one: the first slot's first name is the pid alone. A name in use (a live save of another
    // process whose pid namespace gives it the same pid, a file another user planted in a shared
    // folder) or just freed sends the save to the next; past eight, to names none can foresee.
    int fd = -1;
    for (int tried = 0; tried < 16 && fd < 0; ++tried) {
        const long number = tried < 8
                                ? slot + 1 + tried * kSaveSlots
                                : long(unforeseeable_number() % 1000000000) + 8 * kSaveSlots + 1;
        char owner[32];
        if (number == 1)
            std::snprintf(owner, sizeof owner, "%ld", long(getpid()));
        else
            std::snprintf(owner, sizeof owner, "%ld-%ld", long(getpid()), number);
        if (!temp_name_for(save.target_path, owner, save.temp_path)) return kIoPathNotFound;
        set_state(slot, kSaveTemp);
        fd = create_locked(save.temp_path, create_mode, slot);
        if (fd < 0) {
            const int why = errno;
            set_state(slot, kSaveClaimed);
            if (why != EEXIST) return open_error(why, save.temp_path, true);
        }
    }
    if (fd < 0) return open_error(EEXIST, save.temp_path, true);
    if (existing && !keep_metadata(fd, save.target_path, *existing)) {
        // The new file cannot carry what the old one does: the caller writes the old file in
        // place, which keeps it all.
        close(fd);
        unlink(save.temp_path);
        set_state(slot, kSaveClaimed);
        return kNotKept;
    }
    save.fd = fd;
    return kIoOk;
}

// Opens the target for an in-place save and takes its old bytes. Returns 0, or an error number.
static int open_in_place(int slot, const struct stat& existing) {
    Save& save = saves_under_way[slot];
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
    set_state(slot, kSaveInPlace);
    return kIoOk;
}

// ---- the save, from its open to its close

// Starts the save in `slot` of its target, which resolve_links has put in save.target_path.
static int start_save(int slot) {
    Save& save = saves_under_way[slot];
    struct stat& info = save.target_info;
    const bool exists = lstat(save.target_path, &info) == 0;
    save.target_exists = exists;
    if (exists) {
        // Only a regular file is replaced; a folder, pipe, socket or device is left alone unopened,
        // and so is a link that has taken the place of the file since the links were followed.
        if (S_ISDIR(info.st_mode)) return open_error(EISDIR, save.target_path, true);
        if (!S_ISREG(info.st_mode)) {
            last_errno = kNotAFile;
            return kIoAccessDenied;
        }
        // Neither way of saving asks the file's own permission on its own: ask it here.
        if (faccessat(AT_FDCWD, save.target_path, W_OK, AT_EACCESS) != 0)
            return open_error(errno, save.target_path, true);
    }
    remove_leftovers(save.target_path);
    const bool fits_in_memory = exists && size_t(info.st_size) <= kInPlaceMax;
    if (fits_in_memory && info.st_nlink > 1) return open_in_place(slot, info);
    int error = create_temp(slot, exists ? &info : nullptr);
    // A folder that may not take a new file, or a new file that cannot carry what the old one
    // does: the file itself may still be written.
    if ((error == kIoAccessDenied || error == kNotKept) && fits_in_memory)
        error = open_in_place(slot, info);
    if (error == kNotKept) {
        refuse(
            "its owner, group, permissions or extended attributes cannot be given to a new "
            "file here, and a file over %zu MiB is not written in place: nothing was written",
            kInPlaceMax >> 20);
        error = kIoAccessDenied;
    }
    return error;
}

int save_open(const char* name, int& slot, int& fd) {
    if (name == nullptr || name[0] == '\0') return kIoFileNotFound;
    slot = claim_slot();
    if (slot < 0) return kIoTooManyOpenFiles;
    int error = resolve_links(name, saves_under_way[slot].target_path);
    if (error == kIoOk) error = start_save(slot);
    if (error != kIoOk) {
        release_slot(slot);
        slot = -1;
        return error;
    }
    fd = saves_under_way[slot].fd;
    return kIoOk;
}

// A save that failed: its temporary file goes at once; the target stays as it was.
static void fail_save(int slot) {
    Save& save = saves_under_way[slot];
    save.failed = true;
    if (state_of(slot) == kSaveTemp) {
        unlink(save.temp_path);
        set_state(slot, kSaveClaimed);
    }
}

int save_write(int slot, const unsigned char* bytes, int length) {
    Save& save = saves_under_way[slot];
    if (save.failed) return kIoWriteError;
    const SaveState state = state_of(slot);
    if (state == kSaveInPlace) {
        // Kept until the close, which writes them all at once over the old bytes.
        new_content[slot].insert(new_content[slot].end(), bytes, bytes + length);
        return kIoOk;
    }
    if (state != kSaveTemp) return kIoWriteError;  // its file went with the program's end
    const int error =
        seam_fails_write() ? kIoWriteError : write_all(save.fd, bytes, size_t(length), -1);
    if (error != kIoOk) fail_save(slot);
    return error;
}

static int close_in_place(int slot);

// The bytes of a save's finished new file, read back through `fd`, for the in-place write after
// all; the file is removed.
static bool take_back_temp(int slot, int fd, std::vector<unsigned char>& bytes) {
    unlink(saves_under_way[slot].temp_path);
    set_state(slot, kSaveClaimed);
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
static int close_by_rename(int slot) {
    Save& save = saves_under_way[slot];
    int error = save.failed ? kIoWriteError : kIoOk;
    if (error == kIoOk && fsync(save.fd) != 0) error = write_failed(errno);
    // A second descriptor reads the bytes back should the rename fail, and keeps the file's lock
    // until the rename is done; the close of the first still reports what a file system reports
    // only at a close.
    const int reread = fcntl(save.fd, F_DUPFD_CLOEXEC, 0);
    if (close(save.fd) != 0 && errno != EINTR && error == kIoOk) error = write_failed(errno);
    save.fd = -1;
    if (error == kIoOk && rename(save.temp_path, save.target_path) != 0) {
        const int why = errno;
        error = open_error(why, save.target_path, true);
        std::vector<unsigned char> bytes;
        if ((why == EBUSY || why == EXDEV) && save.target_exists &&
            take_back_temp(slot, reread, bytes) && open_in_place(slot, save.target_info) == kIoOk) {
            close(reread);
            new_content[slot].swap(bytes);
            return close_in_place(slot);
        }
        last_errno = why;
    }
    if (reread >= 0) close(reread);
    if (error != kIoOk) {
        fail_save(slot);
        return error;
    }
    set_state(slot, kSaveClaimed);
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
static int close_in_place(int slot) {
    Save& save = saves_under_way[slot];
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
        set_state(slot, kSaveInPlaceWriting);
        error = write_all(save.fd, bytes.data(), allowed, 0);
        if (error == kIoOk && allowed < bytes.size()) error = kIoWriteError;
        if (error == kIoOk && !truncate_to(save.fd, off_t(bytes.size()))) error = kIoWriteError;
        if (error == kIoOk && fsync(save.fd) != 0) error = write_failed(errno);
        if (error != kIoOk) {
            const int why = last_errno;
            SizeSignalHeld held;
            hold_size_signal(held);
            restore_in_place(save);
            let_size_signal_through(held, true);
            fsync(save.fd);
            last_errno = why;
        }
        set_state(slot, kSaveClaimed);
    }
    close(save.fd);
    save.fd = -1;
    return error;
}

int save_close(int slot) {
    Save& save = saves_under_way[slot];
    const SaveState state = state_of(slot);
    int error;
    if (state == kSaveInPlace) {
        error = close_in_place(slot);
    } else if (state == kSaveTemp) {
        error = close_by_rename(slot);
    } else {
        // Its temporary file already went with a failed write, or with the program's end.
        if (save.fd >= 0) close(save.fd);
        save.fd = -1;
        error = kIoWriteError;
    }
    release_slot(slot);
    return error;
}

void save_drop(int slot) {
    Save& save = saves_under_way[slot];
    if (save.fd >= 0) close(save.fd);
    save.fd = -1;
    if (state_of(slot) == kSaveTemp) unlink(save.temp_path);
    release_slot(slot);
}

// ---- the program's end

// What an end does to one save: its temporary file removed, an in-place write cut short undone.
// The slot stays its owner's, with nothing left on disk. Async-signal-safe.
static void end_save(int slot) {
    const SaveState state = state_of(slot);
    if (state == kSaveTemp) unlink(saves_under_way[slot].temp_path);
    if (state == kSaveInPlaceWriting) restore_in_place(saves_under_way[slot]);
    if (state == kSaveTemp || state == kSaveInPlaceWriting) set_state(slot, kSaveClaimed);
}

void FilesRemoveTempFiles() {
    for (int slot = 0; slot < kSaveSlots; ++slot) end_save(slot);
}

void FilesEndThreadSaves() {
    for (int slot = 0; slot < kSaveSlots; ++slot)
        if (state_of(slot) != kSaveFree && save_threads[slot].load() == this_thread())
            end_save(slot);
}

void FilesReset() {
    FilesRemoveTempFiles();
    for (int slot = 0; slot < kSaveSlots; ++slot) {
        if (state_of(slot) == kSaveFree) continue;
        if (saves_under_way[slot].fd >= 0) close(saves_under_way[slot].fd);
        saves_under_way[slot].fd = -1;
        release_slot(slot);
    }
    SetRecordWriteFailure(-1);
}

}  // namespace glyph
