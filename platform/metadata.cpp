// metadata.cpp -- what a new file takes over from the one it replaces: owner, bits, access list
// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files_internal.h"

namespace glyph {

#ifndef __EMSCRIPTEN__
// The names of the extended attributes of the file `fd`, or of `path` when fd is -1: false when
// they cannot be read. A file system without them has none.
static bool attribute_names(int fd, const char* path, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = fd >= 0 ? flistxattr(fd, nullptr, 0) : llistxattr(path, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP;
        }
        names.resize(size_t(size));
        const ssize_t got = fd >= 0 ? flistxattr(fd, names.data(), names.size())
                                    : llistxattr(path, names.data(), names.size());
        if (got >= 0) {
            names.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE) return false;  // ERANGE: it grew since; ask again
    }
}

// The value of attribute `name` of `fd` or `path`; false when it has none or it cannot be read.
static bool attribute_value(int fd, const char* path, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size =
            fd >= 0 ? fgetxattr(fd, name, nullptr, 0) : lgetxattr(path, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(size_t(size));
        const ssize_t got = fd >= 0 ? fgetxattr(fd, name, value.data(), value.size())
                                    : lgetxattr(path, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

static bool listed(const std::vector<char>& names, const char* name) {
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1)
        if (std::strcmp(names.data() + at, name) == 0) return true;
    return false;
}

// Attributes the new file already has alike are left as they are, so that a label every new file
// gets needs no privilege.
bool copy_attributes(int fd, int from_fd, const char* path) {
    std::vector<char> old_names, new_names, old_value, new_value;
    if (!attribute_names(from_fd, path, old_names) || !attribute_names(fd, nullptr, new_names))
        return false;
    for (size_t at = 0; at < old_names.size(); at += std::strlen(old_names.data() + at) + 1) {
        const char* name = old_names.data() + at;
        if (!attribute_value(from_fd, path, name, old_value)) {
            if (errno == ENODATA) continue;  // gone since it was listed
            return false;
        }
        if (attribute_value(fd, nullptr, name, new_value) && new_value == old_value) continue;
        if (fsetxattr(fd, name, old_value.data(), old_value.size(), 0) != 0) return false;
    }
    for (size_t at = 0; at < new_names.size(); at += std::strlen(new_names.data() + at) + 1) {
        const char* name = new_names.data() + at;
        if (!listed(old_names, name) && fremovexattr(fd, name) != 0 && errno != ENODATA)
            return false;
    }
    return true;
}
#else
// The page's file system keeps no extended attributes.
bool copy_attributes(int, int, const char*) {
    return true;
}
#endif

// Owner and group first, then the attributes and access list, the bits last: a change of owner
// clears the set-id bits, and a list sets the group bits.
bool keep_metadata(int fd, const char* path, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, now.st_uid == old.st_uid ? uid_t(-1) : old.st_uid,
               now.st_gid == old.st_gid ? gid_t(-1) : old.st_gid) != 0)
        return false;
    if (!copy_attributes(fd, -1, path)) return false;
    const mode_t wanted = old.st_mode & 07777;
    if (fchmod(fd, wanted) != 0) {
        // judged by the bits it has
    }
    return fstat(fd, &now) == 0 && (now.st_mode & 07777) == wanted && now.st_uid == old.st_uid &&
           now.st_gid == old.st_gid;
}

}  // namespace glyph
