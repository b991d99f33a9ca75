// files_internal.h -- what the parts of the files share, from the bottom up: names and what they
// lead to (paths.cpp), what a new file takes over (metadata.cpp), every write (writes.cpp), the
// saves under way (save.cpp); the record files (files.cpp), text files and rescues build on them,
// never the other way round
// SPDX-License-Identifier: MIT
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstddef>

#include "platform/files.h"

namespace glyph {

constexpr int kPathMax = 4096;
constexpr int kNameMax = 255;  // bytes of one name in a folder

// ---- names and what they lead to (paths.cpp)

// The errno of the calling thread's last failure that came from a system call; 0 after a failure
// of our own, and the marks below for the failures that are no system call's.
extern thread_local int last_errno;
constexpr int kNotAFile = kCauseNotAFile;  // last_errno for a device or socket opened as a file
constexpr int kRefused = kCauseNotKept;  // last_errno after a refusal whose words are in `refusal`
constexpr int kLinkRefused = kCauseLinkRefused;  // the same for a link a save does not follow
constexpr int kRefusalBytes = 4096 + 256;
extern thread_local char refusal[kRefusalBytes];

// Refuses an operation for a reason of our own, in words that stand after "NAME: ".
void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies a user's name whole. One that does not fit is made empty and refused by the open, with the
// kernel's own reason.
bool copy_name(char (&to)[kFileNameBytes], const char* name);
// The folder part of a path: its length with the last slash (0: the current folder); the folder
// itself ("." or "/" where the path has none); whether it exists as a folder.
int folder_length_of(const char* path);
void folder_of(const char* path, char (&folder)[kPathMax]);
bool folder_exists(const char* path);

// A number that another user cannot foresee (the system's random bytes; where it has none, the
// clock's nanoseconds), for a name that such a user could otherwise take first.
unsigned long unforeseeable_number();

// The error number of a failed open or create of `path`, with errno `error` noted.
int open_error(int error, const char* path, bool creating);
// What `name` is, without opening it for reading or writing (which a pipe would wait on and a
// device could act upon). Returns 0 with `info` set, or an error number.
int look_at(const char* name, struct stat& info, bool creating);
// Opens the regular file `name` with `flags`, never waiting, and makes sure that what was opened is
// the file `expected` (when given) and regular. Sets `fd` on success; otherwise error 5, with
// last_errno kNotAFile for what is not a regular file and EAGAIN for another file than `expected`.
int open_regular(const char* name, int flags, const struct stat* expected, int& fd);

// The kernel's rule for links in shared folders (fs.protected_symlinks), which the kernel cannot
// apply to the links we follow ourselves: in a folder that is sticky and writable by others, the
// link at `link_path` (status `link`) is followed only when it is the user's own or the folder
// owner's. Otherwise anyone could plant a link there that turns our write onto a file of the
// user's.
bool may_follow(const char* link_path, const struct stat& link);
// Notes the refusal of such a link, its words followed by `consequence` (", and nothing was
// written").
void refuse_link(const char* link_path, const char* consequence);
// Follows the chain of symbolic links from `name` to the file it finally names (which need not
// exist yet), each link judged by may_follow through a descriptor of the link itself, into
// `target`. Returns 0, or an error number (error 5 with the refusal noted for a link not
// followed).
int resolve_links(const char* name, char (&target)[kPathMax]);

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

// ---- every write (writes.cpp)

// Writes `length` bytes at the descriptor's position, or at `offset` when it is >= 0. Returns 0,
// or the error number (a full disk and the file size limit are both a write error). A write past
// the file size limit is only that: the SIGXFSZ it raises is taken here, in the calling thread,
// and the program's own handling of the signal is never reached.
int write_all(int fd, const unsigned char* bytes, size_t length, off_t offset);
// A write that failed with errno `why` (an fsync's or a close's as much as a write's): notes the
// cause, which says more than "is the disk full?" (an input/output error of a failing disk, a
// quota), and returns the write error.
int write_failed(int why);
// Cuts the file to `length`, which a file size limit below it refuses as it refuses a write.
bool truncate_to(int fd, off_t length);
// The same hold on SIGXFSZ around any other writing: held back in this thread from
// hold_size_signal on; let_size_signal_through takes one that a write raised (when
// `write_passed_limit`) and puts the mask back as it was.
struct SizeSignalHeld {
    sigset_t before;
    bool waiting_before;  // one was waiting for this thread already: the program's own, left to it
};
void hold_size_signal(SizeSignalHeld& held);
void let_size_signal_through(const SizeSignalHeld& held, bool write_passed_limit);
// Takes one record write off the full-disk seam: true when this write is to fail.
bool seam_fails_write();
// Makes a finished file's name safe on the disk: its folder's entries.
void sync_folder_of(const char* path);

// ---- the saves under way (save.cpp)

// A save of the record file `name` (OpenRecordFileReplacing): its slot in the table of saves
// under way, which the record file holds until save_close or save_drop, and the descriptor its
// records go to. Returns 0, or an error number with nothing claimed.
int save_open(const char* name, int& slot, int& fd);
// The save's writes (WriteRecord, WriteBytes), close and drop (CloseRecordFile,
// AbandonRecordFile); the last two give the slot back.
int save_write(int slot, const unsigned char* bytes, int length);
int save_close(int slot);
void save_drop(int slot);

// A rescue's file, which an end of the program removes while it is not yet whole: a slot of its
// own (-1 when none is free), its name in the slot's buffer, marked for removal once created, and
// the slot given back.
int claim_slot();
char (&slot_path(int slot))[kPathMax];
void remove_at_end(int slot, int fd);
void release_slot(int slot);

}  // namespace glyph
