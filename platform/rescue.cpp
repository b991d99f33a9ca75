// rescue.cpp -- rescue files: the unsaved icons of a program that is ending, written under the
// first free name beside the library, or in the user's state folder, never over another file
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/program.h"
#include "platform/quote.h"

namespace glyph {

// ---- rescue files

constexpr int kRescueNames = 1000;  // NAME.save, then NAME.save.1 .. NAME.save.999
static const char kRescueSuffix[] = ".save";

// Why a rescue could not be written in a place, from the errno of the failure (0: a write failed
// with no system error, as the full-disk seam does).
static const char* rescue_words(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return "the folder does not exist";
        case EACCES:
        case EPERM: return "the folder may not be written";
        case EROFS: return "the folder is on a read-only file system";
        case 0:
        case ENOSPC:
        case EDQUOT:
        case EIO: return "the disk is full or failed";
        case EFBIG: return "the file size limit is too small for them";
        case EMFILE:
        case ENFILE: return "too many files are open";
        case ENAMETOOLONG: return "the name is too long";
        default: return SystemErrorWords(error);
    }
}

// Gives a new rescue file the permission bits of the library (`library`, null for a new one), so
// that it is never readable by more users than the library: its group where the user may give it,
// and its extended attributes and access list where they can be given; when the group or the list
// cannot be, the group bits are narrowed to those of all others.
static void give_library_mode(int fd, const char* name, const struct stat* library) {
    if (!library) return;  // made with the usual bits of a new file
    mode_t wanted = library->st_mode & 0777;
    struct stat now;
    bool group_kept = fstat(fd, &now) == 0 && (now.st_gid == library->st_gid ||
                                               fchown(fd, uid_t(-1), library->st_gid) == 0);
    const int from = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    group_kept = group_kept && from >= 0 && fstat(from, &opened) == 0 &&
                 opened.st_ino == library->st_ino && opened.st_dev == library->st_dev &&
                 copy_attributes(fd, from, nullptr);
    if (from >= 0) close(from);
    if (!group_kept) wanted = (wanted & ~mode_t(070)) | (wanted & ((wanted & 07) << 3));
    if (fchmod(fd, wanted) != 0) {
        // it stays 0600, which is narrower still
    }
}

// Writes the rescue into `folder` (with its last slash, "" for the current one) under the first
// free name made of `base`. Returns 0 with result.file set, or the errno of the failure (0 for a
// failed write with none), with `why` in words.
static int rescue_in(const char* folder, const char* base, const unsigned char* bytes, int length,
                     const char* library, const struct stat* info, RescueResult& result,
                     char (&why)[kRescueWhyBytes]) {
    const int slot = claim_slot();
    if (slot < 0) {
        std::snprintf(why, sizeof why, "%s", rescue_words(EMFILE));
        return EMFILE;
    }
    char(&path)[kPathMax] = slot_path(slot);
    // The name stays within 255 bytes, its base cut at a character boundary.
    int keep = int(std::strlen(base));
    const int room = kNameMax - int(sizeof kRescueSuffix - 1) - 4;
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    int fd = -1;
    for (int k = 0; k < kRescueNames && fd < 0; ++k) {
        int made;
        if (k == 0)
            made = std::snprintf(path, kPathMax, "%s%.*s%s", folder, keep, base, kRescueSuffix);
        else
            made =
                std::snprintf(path, kPathMax, "%s%.*s%s.%d", folder, keep, base, kRescueSuffix, k);
        if (made >= kPathMax) {
            std::snprintf(why, sizeof why, "%s", rescue_words(ENAMETOOLONG));
            return ENAMETOOLONG;
        }
        // A name in use, of any kind and for any reason, is never opened: a planted link is not
        // followed, and one planted while we look is refused by the create itself.
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            release_slot(slot);
            std::snprintf(why, sizeof why, "%s", rescue_words(error));
            return error;
        }
    }
    if (fd < 0) {
        release_slot(slot);
        char first[kPathMax];
        std::snprintf(first, sizeof first, "%.*s%s", keep, base, kRescueSuffix);
        QuotedName shown;
        std::snprintf(why, sizeof why, "%s and the %d names after it are in use",
                      QuoteName(first, shown), kRescueNames - 1);
        return EEXIST;
    }
    // Ours from here: removed if the program ends before it is whole.
    remove_at_end(slot, fd);
    give_library_mode(fd, library, info);
    int error = kIoOk;
    int sys_error = 0;
    for (int at = 0; error == kIoOk && at < length; at += kRecordSize) {
        const int part = length - at < kRecordSize ? length - at : kRecordSize;
        if (seam_fails_write()) {
            error = kIoWriteError;
            sys_error = 0;
        } else {
            error = write_all(fd, bytes + at, size_t(part), -1);
            if (error != kIoOk) sys_error = last_errno;
        }
    }
    if (error == kIoOk && fsync(fd) != 0) {
        error = kIoWriteError;
        sys_error = errno;
    }
    if (close(fd) != 0 && errno != EINTR && error == kIoOk) {
        error = kIoWriteError;
        sys_error = errno;
    }
    if (error != kIoOk) {
        unlink(path);
        release_slot(slot);
        std::snprintf(why, sizeof why, "%s", rescue_words(sys_error));
        return sys_error ? sys_error : EIO;  // never 0, which is success
    }
    std::snprintf(result.file, sizeof result.file, "%s", path);
    release_slot(slot);
    sync_folder_of(result.file);
    return 0;
}

// The user's state folder for glyph, made (0700, with the missing folders above it below the home
// folder) when it is missing: $XDG_STATE_HOME/glyph, or ~/.local/state/glyph. As a save follows
// no link that another user put in a folder all may write to, no folder on the way may be such a
// link. Returns 0 with `folder` set (with its last slash), or the errno of the failure, with
// result.elsewhere saying why where no errno does; result.state_folder names it.
static int state_folder(char (&folder)[kPathMax], RescueResult& result) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const struct passwd* user = getpwuid(geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    int made = 0;
    int first_made = 0;  // the first folder that may be made: none above it
    if (state && state[0] == '/') {
        made = std::snprintf(folder, sizeof folder, "%s/glyph", state);
    } else if (home && home[0] == '/') {
        first_made = std::snprintf(folder, sizeof folder, "%s/", home);
        made = std::snprintf(folder, sizeof folder, "%s/.local/state/glyph", home);
    } else {
        return ENOENT;
    }
    std::snprintf(result.state_folder, sizeof result.state_folder, "%s", folder);
    if (made >= int(sizeof folder) - 1) return ENAMETOOLONG;
    for (int at = first_made + 1; at <= made; ++at) {
        if (folder[at] != '/' && folder[at] != '\0') continue;
        const char kept = folder[at];
        folder[at] = '\0';
        const int result_of_mkdir = mkdir(folder, 0700);
        const int error = errno;
        // Judged once it is there: in a sticky folder no other user can put a link in its place
        // afterwards.
        struct stat link;
        const bool refused =
            lstat(folder, &link) == 0 && S_ISLNK(link.st_mode) && !may_follow(folder, link);
        if (refused) {
            refuse_link(folder, "");
            // Cut to fit, as every reason here is.
            const size_t length = std::min(std::strlen(refusal), sizeof result.elsewhere - 1);
            std::memcpy(result.elsewhere, refusal, length);
            result.elsewhere[length] = '\0';
        }
        folder[at] = kept;
        if (refused) return EACCES;
        if (result_of_mkdir != 0 && error != EEXIST) return error;
    }
    struct stat info;
    if (stat(folder, &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (info.st_uid != geteuid()) return EACCES;  // another user's: not private
    folder[made] = '/';
    folder[made + 1] = '\0';
    return 0;
}

int WriteRescueFile(const char* library, const void* bytes, int length, RescueResult& result) {
    result.file[0] = '\0';
    result.beside[0] = '\0';
    result.state_folder[0] = '\0';
    result.elsewhere[0] = '\0';
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    struct stat library_info;
    const bool exists = stat(library, &library_info) == 0 && S_ISREG(library_info.st_mode);
    const struct stat* info = exists ? &library_info : nullptr;
    const int folder_length = folder_length_of(library);
    char folder[kPathMax];
    std::snprintf(folder, sizeof folder, "%.*s", folder_length, library);
    const char* base = library + folder_length;
    int error = rescue_in(folder, base, data, length, library, info, result, result.beside);
    if (error == 0) return kIoOk;
    error = state_folder(folder, result);
    if (error == 0)
        error = rescue_in(folder, base, data, length, library, info, result, result.elsewhere);
    else if (result.elsewhere[0] == '\0')
        std::snprintf(result.elsewhere, sizeof result.elsewhere, "%s", rescue_words(error));
    if (error == 0) return kIoOk;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) {
        last_errno = error;
        return kIoWriteError;
    }
    return open_error(error, library, true);
}

}  // namespace glyph
