// icon_file.cpp -- the icon library file on the platform's record files: the size rule, the
// records, and every failure as a status with its cause
// SPDX-License-Identifier: MIT
#include "common/icon_file.h"

#include <cerrno>
#include <cstring>

#include "platform/program.h"

namespace glyph {

static_assert(kRecordSize == kIconRecordBytes, "the platform's records are icon records");

static const char kNotRegularWords[] = "not a regular file (a device, a pipe or a socket)";
static const char kWrongSizeWords[] = "not an icon library";

static IconFileResult worked(int32_t records) {
    return IconFileResult{kIconFileOk, kIoOk, 0, "", "", records};
}

// One of our own refusals: no system call failed.
static IconFileResult refused(IconFileStatus status, int error, const char* step,
                              const char* reason, int32_t records) {
    return IconFileResult{status, error, 0, step, reason, records};
}

// The errno that says what the run-time error `error` says, for a failure that came from no
// system call: an empty name, a read or write that moved nothing, a limit of the platform's own.
static int errno_for(int error) {
    switch (error) {
        case kIoFileNotFound:
        case kIoPathNotFound: return ENOENT;
        case kIoTooManyOpenFiles: return EMFILE;
        case kIoAccessDenied: return EACCES;
        case kIoWriteError:
            return ENOSPC;  // as the test seam stands for, and a write that puts nothing means
        case kIoFileNotOpen: return EBADF;
        default: return EIO;
    }
}

// A platform operation that returned `error`, taken apart by the cause the platform gives. An
// open's failure is a missing name, a refusal of the system's or one of the platform's own; a
// later one is a failure of the open file.
static IconFileResult failed(int error, const char* step, bool opening, int32_t records) {
    const int cause = LastFileCause();
    IconFileResult result = refused(kIconFileFailed, error, step, FileErrorText(error), records);
    result.system_error = cause > 0 ? cause : errno_for(error);
    if (!opening) return result;
    if (cause == kCauseNotAFile)
        return refused(kIconFileNotRegular, error, step, kNotRegularWords, records);
    if (cause == kCauseLinkRefused)
        return refused(kIconFileLinkRefused, error, step, result.reason, records);
    if (cause == kCauseNotKept)
        return refused(kIconFileNotKept, error, step, result.reason, records);
    const bool missing =
        cause > 0 ? FileMissing(error) : error == kIoFileNotFound || error == kIoPathNotFound;
    result.status = missing ? kIconFileMissing : kIconFileRefused;
    return result;
}

// Closes a library that is refused for its size; a failed close wins, as it would have ended a
// program that checked it first.
static IconFileResult close_refused(IconFile& file, IconFileStatus status, const char* step,
                                    const char* reason) {
    const int error = CloseRecordFile(file.file);
    if (error != kIoOk) return failed(error, "close", false, file.records);
    return refused(status, kIoOk, step, reason, file.records);
}

IconFileResult OpenIconFile(IconFile& file, const char* name) {
    file.records = 0;
    int error = OpenRecordFileRead(file.file, name);
    if (error != kIoOk) return failed(error, "open", true, 0);
    if (!file.file.holds_records)
        return close_refused(file, kIconFileNotRegular, "open", kNotRegularWords);
    int32_t count = 0;
    error = RecordCount(file.file, count);
    if (error != kIoOk) {
        const IconFileResult result = failed(error, "size", false, 0);
        AbandonRecordFile(file.file);
        return result;
    }
    file.records = count;
    if (!LibraryRecordCountLoads(count))
        return close_refused(file, kIconFileWrongSize, "size", kWrongSizeWords);
    return worked(count);
}

IconFileResult ReadIconRecord(IconFile& file, int number, IconRecord& record) {
    if (number < 1 || number > kLibraryIcons) {
        IconFileResult result =
            refused(kIconFileFailed, kIoReadError, "seek", "no such icon", file.records);
        result.system_error = EINVAL;
        return result;
    }
    int error = SeekRecord(file.file, number - 1);
    if (error != kIoOk) return failed(error, "seek", false, file.records);
    error = ReadRecord(file.file, record.bytes);
    if (error != kIoOk) return failed(error, "read", false, file.records);
    return worked(file.records);
}

IconFileResult CloseIconFile(IconFile& file) {
    const int error = CloseRecordFile(file.file);
    if (error != kIoOk) return failed(error, "close", false, file.records);
    return worked(file.records);
}

IconFileResult LoadIconFile(const char* name, IconRecord* records) {
    IconFile file;
    IconFileResult result = OpenIconFile(file, name);
    if (result.status != kIconFileOk) return result;
    // In order from the first, with no seek: the file is read as it is written.
    for (int k = 0; k < kLibraryIcons; ++k) {
        const int error = ReadRecord(file.file, records[k].bytes);
        if (error != kIoOk) {
            result = failed(error, "read", false, file.records);
            AbandonRecordFile(file.file);
            return result;
        }
    }
    return CloseIconFile(file);
}

IconFileResult IconFileFromBytes(const void* bytes, int64_t length, IconRecord* records) {
    const int64_t count = length < 0 ? 0 : length / kIconRecordBytes;
    const int32_t shown = count > INT32_MAX ? INT32_MAX : int32_t(count);
    if (length < 0 || !LibraryFileSizeLoads(length))
        return refused(kIconFileWrongSize, kIoOk, "size", kWrongSizeWords, shown);
    for (int k = 0; k < kLibraryIcons; ++k)
        std::memcpy(records[k].bytes, static_cast<const uint8_t*>(bytes) + k * kIconRecordBytes,
                    kIconRecordBytes);
    return worked(shown);
}

IconFileResult SaveIconFile(const char* name, const IconRecord* records) {
    RecordFile file;
    int error = OpenRecordFileReplacing(file, name);
    if (error != kIoOk) return failed(error, "create", true, 0);
    for (int k = 0; k < kLibraryIcons; ++k) {
        error = WriteRecord(file, records[k].bytes);
        if (error != kIoOk) {
            const IconFileResult result = failed(error, "write", false, k);
            AbandonRecordFile(file);
            return result;
        }
    }
    error = CloseRecordFile(file);
    if (error != kIoOk) {
        const IconFileResult result = failed(error, "close", false, kLibraryIcons);
        AbandonRecordFile(file);
        return result;
    }
    return worked(kLibraryIcons);
}

}  // namespace glyph
