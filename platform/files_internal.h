// files_internal.h -- what the parts of the files share (files.cpp, text_file.cpp, save.cpp,
// metadata.cpp, rescue.cpp): names copied whole, the opens that never wait, the reason of the last
// failure, the table of saves under way, and what a new file takes over from the old
// SPDX-License-Identifier: MIT
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstddef>

#include "platform/files.h"

namespace glyph {

// The errno of the last failure that came from a system call; 0 after a failure of our own, and
// the marks below for the failures that are no system call's.
extern int last_errno;
constexpr int kNotAFile = kCauseNotAFile;  // last_errno for a device or socket opened as a file
constexpr int kRefused = kCauseNotKept;  // last_errno after a refusal whose words are in `refusal`
constexpr int kLinkRefused = kCauseLinkRefused;  // the same for a link a save does not follow
constexpr int kRefusalBytes = 4096 + 256;
extern char refusal[kRefusalBytes];

// Refuses an operation for a reason of our own, in words that stand after "NAME: ".
void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

constexpr int kPathMax = 4096;
constexpr int kNameMax = 255;  // bytes of one name in a folder
constexpr int kSaveSlots = 8;

// A save under way. The signal handler reads `state`, `temp_path`, `fd` and `old_bytes`: each is
// set before the state that makes the handler look at it.
enum SaveState : int {
    kSaveFree = 0,
    kSaveTemp = 1,            // temp_path may exist: remove it if the program ends
    kSaveInPlace = 2,         // the target is open in fd; nothing written yet
    kSaveInPlaceWriting = 3,  // the target is being written: put old_bytes back if the program ends
    kSaveHeld = 4,            // failed, nothing left to clean; the slot is its file's until closed
};

struct Save {
    volatile sig_atomic_t state;
    bool failed;  // a write failed: the save cannot succeed
    int fd;       // in place: the target
    char temp_path[kPathMax];
    char target_path[kPathMax];
    const unsigned char* old_bytes;
    size_t old_length;
    bool target_exists;       // target_info holds the target as the save began
    struct stat target_info;
};

// The saves under way (save.cpp). A rescue takes a slot too, so that an end removes a rescue file
// not yet whole.
struct SaveTable {
    Save saves[kSaveSlots];
    int writes_until_failure;  // the full-disk seam: -1 off
};
extern SaveTable files;

// A record file made empty and named `name`: returns 0, or the error of a name too long to be a
// path.
int clear_record_file(RecordFile& file, const char* name);

// The folder part of a path: its length with the last slash (0: the current folder); the folder
// itself ("." or "/" where the path has none); whether it exists as a folder.
int folder_length_of(const char* path);
void folder_of(const char* path, char (&folder)[kPathMax]);
bool folder_exists(const char* path);

// save.cpp's steps that a rescue takes too: a free slot of the table, a slot's state (set last, for
// the signal handler), one write off the full-disk seam, a whole write at `offset` (-1: where the
// file is), the folder's entries made durable.
int free_save_slot();
void set_state(Save& save, SaveState state);
bool seam_fails_write();
int write_all(int fd, const unsigned char* bytes, size_t length, off_t offset);
void sync_folder_of(const char* path);

// ---- what a file carries beside its bytes (metadata.cpp)

// Gives the new file `fd` the extended attributes of the file `from_fd` (or, when it is -1, of the
// one at `path`, not following a link), its access control list (system.posix_acl_access) among
// them, and takes away those it has that the old one has not (one inherited from the folder's
// default list, say). False when any cannot be had. The page's file system keeps none: true.
bool copy_attributes(int fd, int from_fd, const char* path);
// Gives the new file `fd` everything the old file at `path` (status `old`) carries beside its
// bytes: owner, group, extended attributes and access control list, permission bits. False when
// any of them cannot be given here: not the owner and not privileged, a group the user is not in,
// an attribute the user may not set.
bool keep_metadata(int fd, const char* path, const struct stat& old);

// Copies a user's name whole. One that does not fit is made empty and refused by the open, with the
// kernel's own reason.
bool copy_name(char (&to)[kFileNameBytes], const char* name);
// The error number of a failed open or create of `path`, with errno `error` noted.
int open_error(int error, const char* path, bool creating);
// What `name` is, without opening it for reading or writing (which a pipe would wait on and a
// device could act upon). Returns 0 with `info` set, or an error number.
int look_at(const char* name, struct stat& info, bool creating);
// Opens the regular file `name` with `flags`, never waiting, and makes sure that what was opened is
// the file `expected` (when given) and regular. Sets `fd` on success.
int open_regular(const char* name, int flags, const struct stat* expected, int& fd);

}  // namespace glyph
