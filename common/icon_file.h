// icon_file.h -- the icon library file, opened, checked, read and written in this one place: the
// editor, the menu loader, glyphlib and the kit's face take its status and put it in their own
// words
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "common/icon_data.h"
#include "platform/files.h"

namespace glyph {

// How an operation on an icon library file ended.
enum IconFileStatus : uint8_t {
    kIconFileOk = 0,
    kIconFileMissing,      // nothing is at the name, or a folder on its way is missing
    kIconFileRefused,      // the system refused the name, for reading or for a save's start:
                           // `system_error` says why (EISDIR for a folder, EACCES, ENOTDIR,
                           // ELOOP, ENAMETOOLONG, EROFS, EMFILE, ...)
    kIconFileNotRegular,   // a device, pipe or socket: it holds no records and is never opened
                           // for reading or writing
    kIconFileWrongSize,    // its length div 60 is not 32: no icon library
    kIconFileLinkRefused,  // a save: another user's link in a folder all may write to, not followed
    kIconFileNotKept,      // a save: what the file carries beside its bytes can be kept neither by
                           // a new file nor in place
    kIconFileFailed,       // an open file's size, seek, read, write or close failed (`step`)
};

// The outcome of one operation.
struct IconFileResult {
    IconFileStatus status;
    int error;           // the run-time error number (platform/program.h) of the operation that
                         // failed; 0 when none did (it worked, or the size refused the file)
    int system_error;    // for kIconFileMissing, kIconFileRefused and kIconFileFailed, the errno
                         // of the cause; where no system call failed, the one that says the same
                         // (ENOENT for an empty name, EIO for a short read, ENOSPC for a write
                         // that put nothing, as a full disk does); 0 for the other statuses
    const char* step;    // what failed, as the run-time report names it: "open", "size", "seek",
                         // "read", "create", "write" or "close"; "" when it worked
    const char* reason;  // the failure in words, to stand after "NAME: ": FileErrorText's, or
                         // our own for kIconFileNotRegular and kIconFileWrongSize; valid until
                         // the next file operation; "" when it worked
    int32_t records;     // the records the file holds, its length div 60 (0 until it is sized);
                         // for a save, the records written
};

// A library open for reading.
struct IconFile {
    RecordFile file;
    int32_t records;
};

// Opens the icon library file `name` for reading (read access is enough, so a read-only library
// opens) and checks its size: the length div 60 must be exactly 32, so 1,920 to 1,979 bytes open
// and the bytes after the 1,920th are never read. kIconFileOk leaves it open; every other status
// leaves it closed (a close that fails after a refused size is kIconFileFailed at "close").
IconFileResult OpenIconFile(IconFile& file, const char* name);
// Reads icon `number` (1 to 32) of an open library, 60 bytes at (number - 1) * 60.
IconFileResult ReadIconRecord(IconFile& file, int number, IconRecord& record);
// Closes the library.
IconFileResult CloseIconFile(IconFile& file);
// Opens, reads icons 1 to 32 into records[0..31] and closes. On a failure the file is closed and
// `records` may hold some of them.
IconFileResult LoadIconFile(const char* name, IconRecord* records);

// The same rule for a library's bytes in memory: `length` bytes at `bytes` hold a library when
// length div 60 is 32 (kIconFileOk, its 32 records copied to records[0..31]), else
// kIconFileWrongSize and `records` untouched.
IconFileResult IconFileFromBytes(const void* bytes, int64_t length, IconRecord* records);

// Writes records[0..31] to `name` through the safe replace (OpenRecordFileReplacing): the file is
// replaced whole once all 1,920 bytes are written, and on every failure it is as it was. The
// steps are "create", "write" and "close".
IconFileResult SaveIconFile(const char* name, const IconRecord* records);

}  // namespace glyph
