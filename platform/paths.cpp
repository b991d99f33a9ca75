// paths.cpp -- file names and what they lead to, beneath every file operation: a name's folder,
// links followed under the rule for shared folders, what is at a name without opening it, opens
// that never wait, the stamp of a file, and the calling thread's reason for its last failure
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/program.h"
#include "platform/quote.h"

namespace glyph {

thread_local int last_errno = 0;
thread_local char refusal[kRefusalBytes];

void refuse(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(refusal, sizeof refusal, format, args);
    va_end(args);
    last_errno = kRefused;
}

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

int folder_length_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? int(slash - path) + 1 : 0;
}

void folder_of(const char* path, char (&folder)[kPathMax]) {
    const int folder_length = folder_length_of(path);
    std::snprintf(folder, sizeof folder, "%.*s", folder_length ? folder_length : 1,
                  folder_length ? path : ".");
}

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

unsigned long unforeseeable_number() {
    unsigned long number = 0;
    if (getentropy(&number, sizeof number) != 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        number = (unsigned long)(now.tv_nsec) * 2654435761u ^ (unsigned long)(now.tv_sec);
    }
    return number;
}

int open_error(int error, const char* path, bool creating) {
    last_errno = error;
    switch (error) {
        case ENOENT: return (creating || !folder_exists(path)) ? kIoPathNotFound : kIoFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kIoPathNotFound;
        case EMFILE:
        case ENFILE: return kIoTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT: return kIoWriteError;
        default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
            return kIoAccessDenied;
    }
}

int look_at(const char* name, struct stat& info, bool creating) {
    const int path_fd = open(name, O_PATH | O_CLOEXEC);
    if (path_fd < 0) return open_error(errno, name, creating);
    const int result = fstat(path_fd, &info);
    close(path_fd);
    return result == 0 ? kIoOk : kIoAccessDenied;
}

int open_regular(const char* name, int flags, const struct stat* expected, int& fd) {
    const int opened = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return open_error(errno, name, (flags & O_CREAT) != 0);
    struct stat info;
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) ||
        (expected && (info.st_dev != expected->st_dev || info.st_ino != expected->st_ino))) {
        // It changed under us: into a device, pipe or socket (which holds no records), or into
        // another file than the one we mean to write.
        last_errno = fstat(opened, &info) == 0 && !S_ISREG(info.st_mode) ? kNotAFile : EAGAIN;
        close(opened);
        return kIoAccessDenied;
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    fd = opened;
    return kIoOk;
}

// ---- links

bool may_follow(const char* link_path, const struct stat& link) {
    char folder[kPathMax];
    folder_of(link_path, folder);
    struct stat info;
    if (stat(folder, &info) != 0) return false;
    if ((info.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

void refuse_link(const char* link_path, const char* consequence) {
    QuotedName shown;
    refuse(
        "the symbolic link %s is another user's, in a folder that all may write to: it is not "
        "followed%s",
        QuoteName(link_path, shown), consequence);
    last_errno = kLinkRefused;
}

int resolve_links(const char* name, char (&target)[kPathMax]) {
    if (std::snprintf(target, kPathMax, "%s", name) >= kPathMax)
        return open_error(ENAMETOOLONG, "", true);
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
            refuse_link(target, ", and nothing was written");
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
    return open_error(ELOOP, target, true);  // a loop of links
}

// ---- stamps

// The place of the file a save of `name` would write, as one spelling for every name of it: the
// links followed as a save follows them, then the folder's own path (no links, no "." or "..")
// and the last name. Where that folder cannot be found, the name as the links left it.
static void place_of(const char* name, char (&place)[kFileNameBytes]) {
    char target[kPathMax];
    if (resolve_links(name, target) != kIoOk) std::snprintf(target, sizeof target, "%s", name);
    char folder[kPathMax];
    folder_of(target, folder);
    char real_folder[PATH_MAX];
    const char* base = target + folder_length_of(target);
    if (realpath(folder, real_folder) == nullptr ||
        std::snprintf(place, sizeof place, "%s%s%s", real_folder,
                      real_folder[std::strlen(real_folder) - 1] == '/' ? "" : "/",
                      base) >= int(sizeof place))
        std::snprintf(place, sizeof place, "%s", target);
}

FileStamp TakeFileStamp(const char* name) {
    FileStamp stamp = {};
    place_of(name, stamp.place);
    struct stat info;
    if (stat(stamp.place, &info) != 0) return stamp;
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
    return !a.present ||
           (a.device == b.device && a.inode == b.inode && a.length == b.length &&
            a.change_seconds == b.change_seconds && a.change_nanoseconds == b.change_nanoseconds);
}

bool SameFilePlace(const FileStamp& a, const FileStamp& b) {
    if (std::strcmp(a.place, b.place) == 0) return true;
    return a.present && b.present && a.device == b.device && a.inode == b.inode;
}

}  // namespace glyph
