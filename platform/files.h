// files.h -- files of 60-byte records and text files, with the error numbers of the run-time report
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "number.h"

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

constexpr int kRecordSize = 60;
// A name is used whole, as the user gave it, up to what the kernel takes (a longer one is refused:
// "file name too long"). The programs' own prompts keep their shorter limits visible as they are
// typed, so no name is ever cut into another one here.
constexpr int kFileNameBytes = 4096;  // PATH_MAX, its NUL included
constexpr int kTextLineMax = 255;     // characters of a text line that are stored
// Room for them: UTF-8 takes up to 4 bytes a character.
constexpr int kTextLineBytes = kTextLineMax * 4 + 1;

// Every operation returns 0 or an error number of the run-time report (platform/program.h).
// Callers that test the outcome look at it; the others pass it to CheckIo, which ends the program
// with the report when it is not 0.
//
// Nothing here waits on a file: a named pipe, a socket or a device never blocks an open. Only a
// regular file, or a link to one, holds records. A folder is refused at every open (error 5). Any
// other file that is not a regular file (pipe, socket, character or block device) is never opened
// for reading or writing: the record opens give a file that holds no records (RecordCount 0, so a
// reader that wants a library of 32 records sees a wrong size; reads are error 100, writes 101),
// and every write open refuses it (error 5).
//
// Separate files may be opened, read, saved and closed from several threads at once; one RecordFile
// or TextFile is one thread's at a time. The words of a failure (FileErrorText, FileMissing,
// SaveRefusal) are those of the calling thread's last one.

struct RecordFile {
    int fd;              // -1 while closed
    bool holds_records;  // false: not a regular file
    int save;            // OpenRecordFileReplacing: its save under way, which it holds, else -1
};

// Opens an existing file for reading only.
int OpenRecordFileRead(RecordFile& file, const char* name);
// Opens an existing file in the default mode, reading and writing.
int OpenRecordFile(RecordFile& file, const char* name);
// Starts a save of `name` that replaces it whole when CloseRecordFile succeeds and leaves it as it
// was on every failure, AbandonRecordFile included. A symbolic link is followed to the file it
// names (which need not exist yet); the link stays. As the kernel does where it follows links
// itself (fs.protected_symlinks), a link in a folder that is sticky and writable by others is
// followed only when it is the user's own or the folder owner's; another is refused (error 5),
// and FileErrorText names it. The target must be a regular file or new.
//   Normally the records go to a new file beside the target, `.NAME.glyph-save-PID.tmp` (NAME cut
// so that the name stays within 255 bytes), which the close renames over the target. An existing
// target's owner, group, extended attributes (its access control list among them) and
// permission bits are given to the new file first. The save holds a lock on that file for its
// whole life (an open file description's, which the kernel drops with the process in whatever
// namespace it runs): such a file that no lock holds is a killed save's, and it is removed when
// the next save of the same target starts; a live save's, in another process, container or pid
// namespace, stays.
//   A write past the file size limit (ulimit -f) is a write error (101, "file too large"): its
// SIGXFSZ is taken in the calling thread, and the program's own handling of the signal is never
// reached. At most 64 saves and rescues are under way in a process at once; another is error 4.
//   When the target has other hard links, or its folder may not take a new file while the target
// itself may be written, or the new file cannot be given all the target carries (the user is not
// its owner, or not in its group, or a folder's set-group-ID bit gives new files another group,
// or an attribute may not be set), or the rename cannot replace the target (a bind mount over it:
// EBUSY; EXDEV), the target is written in place instead, so the links, the owner, the bits and
// the attributes stay as they are: the records are kept until the close, which writes them over
// the old bytes and cuts the file to their length; the old bytes are kept in memory meanwhile and
// put back when that write fails (or a signal ends the program during it). A target over 1 MiB is
// not kept: it takes the new-file way, and where that way is closed it is refused (error 5).
int OpenRecordFileReplacing(RecordFile& file, const char* name);

// The words of the last save's refusal of its own (a link it will not follow, a file whose owner
// and attributes it can neither give a new file nor keep in place), to stand after "NAME: "; null
// when the last failure was none of these.
const char* SaveRefusal();

// Where WriteRescueFile put the bytes, and why the places before could not take them.
constexpr int kRescueWhyBytes = 320;
struct RescueResult {
    char file[kFileNameBytes];          // the file that holds them, "" when none does
    char beside[kRescueWhyBytes];       // why the library's folder could not, "" when it did
    char state_folder[kFileNameBytes];  // the user's folder tried next, "" when not tried
    char elsewhere[kRescueWhyBytes];    // why that one could not either, "" when it did
};
// Keeps unsaved work of the library `library` (which need not exist) in a file that is new:
// NAME.save beside it, or the first of NAME.save.1 .. NAME.save.999 that is free. A name taken
// for any reason (a file, a link, a folder, one made while we look) is never opened: each is
// created exclusively, never through a link. When the library's folder cannot take the file (it
// may not be written, is full or gone, or every name is taken), the same names for the library's
// own name go to the user's state folder, $XDG_STATE_HOME/glyph or ~/.local/state/glyph (made
// 0700 where missing). The file has the library's permission bits, group and access list where
// the user may give them; when the group or the list cannot be given, its group bits are no more
// than those of all others. A new library's rescue has a new file's usual bits. A file not yet
// whole when the program ends is removed. Returns 0, or the error of the last place tried, with
// `result` saying where the bytes went or why each place failed, in the user's words.
int WriteRescueFile(const char* library, const void* bytes, int length, RescueResult& result);

// Record count: the file length div 60 (0 for a file that holds no records).
int RecordCount(RecordFile& file, int32_t& count);
// Position at record n, counted from 0.
int SeekRecord(RecordFile& file, int32_t n);
// Exactly 60 bytes: a short read is error 100, a short write (a full disk, the file size limit)
// error 101. After a failed write of a save, the save has failed: the later writes and the close
// are error 101 too.
int ReadRecord(RecordFile& file, void* record);
int WriteRecord(RecordFile& file, const void* record);
// Writes `length` bytes after those written so far, for a file whose end is no whole record; as
// WriteRecord otherwise (a save's bytes must go through here, never to `fd`: an in-place save
// keeps them until the close).
int WriteBytes(RecordFile& file, const void* bytes, int length);
// Closes the file; for a save, puts the new content in place (see OpenRecordFileReplacing).
int CloseRecordFile(RecordFile& file);
// Closes the file; a save is dropped and leaves its target as it was.
void AbandonRecordFile(RecordFile& file);

struct TextFile {
    int fd;
    char name[kFileNameBytes];
    unsigned char buffer[4096];
    int length;     // bytes in buffer
    int position;   // next byte in buffer
    bool ended;     // Ctrl-Z or the physical end has been met
    bool line_cut;  // the last line read went on past the 255 characters stored
};

// Opens a text file for reading only: a regular file or a pipe (a named pipe with no writer reads
// as empty). Anything else is refused (error 5), a folder included.
int OpenTextFile(TextFile& file, const char* name);
// The characters up to, not including, the line end (CR LF, a CR alone or an LF alone), or up to a
// Ctrl-Z or the end of the file. The first 255 are stored in `line` (kTextLineBytes bytes),
// NUL-terminated. A character is counted as UTF-8 has it: a lead byte and the continuation bytes it
// announces; any other byte (a file in another encoding) is a character of its own.
// A longer line sets `line_cut` and stays unread after them (a caller that wants the rest dropped
// skips to the next line), so a file that is one endless line is never read to its end here.
int ReadTextLine(TextFile& file, char* line);
// Past the line end: a CR and one LF after it, or an LF alone.
int SkipToNextLine(TextFile& file);
// As ReadNumber on the console, through the same NumberReader (error 106 for a bad number, found
// at its first character that no number has); at the end of the file it reads 0. A text file
// holds numbers for people: more than 1 MiB of blanks before a number is a read error (100), so
// a file of nothing but blanks or zero bytes is not read to its end.
int ReadTextNumber(TextFile& file, int32_t& value);
int CloseTextFile(TextFile& file);

// The words for a run-time error number alone, after "NAME: " ("no such file", "permission
// denied", "write error (is the disk full?)", ...).
const char* IoErrorWords(int error);

// The system's words for why the last failed operation here failed ("permission denied",
// "read-only file system", "file name too long", ...), for a message that names the real cause;
// when the failure came from no system call, the words of `error`, the number it returned.
const char* FileErrorText(int error);
// True when the last failed open failed because the name does not exist: the one failure that
// makes a name free for a new file. Every other failure (no permission, too many open files, a
// folder, a link loop) is a file that is there and cannot be used.
bool FileMissing(int error);

// The cause of the last failure here, for a caller that tells causes apart where FileErrorText
// gives words: the system's errno where a system call refused (EISDIR for a folder); 0 where none
// did (a short read or write, the test seam, a limit of our own); or one of our own refusals:
constexpr int kCauseNotAFile = -1;     // a device, pipe or socket where a regular file must be
constexpr int kCauseNotKept = -3;      // a save that can keep what the file carries neither way
constexpr int kCauseLinkRefused = -4;  // another user's link in a folder that all may write to
int LastFileCause();

// What a file on disk is, to tell whether another program has changed or replaced it since: its
// device, inode, length and change time. `present` is false when nothing is at the name. `place`
// is where a save of the name writes, one spelling for all its names ("lib.icn", "./lib.icn",
// its absolute path, "a/../lib.icn", a link to it): its links followed as a save follows them,
// its folder's own path, and its last name.
struct FileStamp {
    char place[kFileNameBytes];
    bool present;
    uint64_t device;
    uint64_t inode;
    int64_t length;
    int64_t change_seconds;
    int64_t change_nanoseconds;
};
// The stamp of what is at `name` now (a link is followed, as a save would).
FileStamp TakeFileStamp(const char* name);
// True when nothing has changed between the two stamps of a file.
bool SameFileStamp(const FileStamp& a, const FileStamp& b);
// True when the two stamps are of one file: the same place, or the same file under two names (a
// hard link), whatever has become of it since.
bool SameFilePlace(const FileStamp& a, const FileStamp& b);

// Ends the program with the run-time report when `error` is not 0; PLACE is "what name".
void CheckIo(int error, const char* what, const char* name);

}  // namespace glyph
#pragma GCC visibility pop
