// files.h -- files of 60-byte records and text files, with the error numbers of the run-time report
#pragma once
#include <cstdint>

constexpr int kRecordSize = 60;
constexpr int kFileNameMax = 79;    // longer names are cut, between characters
constexpr int kFileNameBytes = kFileNameMax * 4 + 1;  // a UTF-8 character takes up to 4 bytes
constexpr int kTextLineMax = 255;   // characters of a text line that are stored

// Every operation returns 0 or an error number of the run-time report (platform/program.h).
// Callers that test the outcome look at it; the others pass it to CheckIo, which ends the program
// with the report when it is not 0.

struct RecordFile {
    int fd;                         // -1 while closed
    char name[kFileNameBytes];      // as opened, for the report
    char temp_name[4096];           // OpenRecordFileReplacing: the new file beside the target
    char target_name[4096];         // OpenRecordFileReplacing: the file it replaces when closed
    uint32_t mode;                  // permission bits to give the replacement
};

// Opens an existing file for reading only.
int OpenRecordFileRead(RecordFile& file, const char* name);
// Opens an existing file in the default mode, reading and writing.
int OpenRecordFile(RecordFile& file, const char* name);
// Creates the file; an existing file of that name is truncated.
int CreateRecordFile(RecordFile& file, const char* name);
// Creates a new file beside `name` (a symbolic link is followed to the file it names). Closing it
// with CloseRecordFile replaces the target with it, keeping an existing target's permission
// bits; AbandonRecordFile removes it and leaves the target as it was.
int OpenRecordFileReplacing(RecordFile& file, const char* name);
// True when the folder holds an entry of that name, of any kind (a symbolic link counts, even one
// that leads nowhere), or when it cannot tell: a name that is in use is never taken for a new file.
bool NameInUse(const char* name);
// Record count: the file length div 60.
int RecordCount(RecordFile& file, int32_t& count);
// Position at record n, counted from 0.
int SeekRecord(RecordFile& file, int32_t n);
// Exactly 60 bytes: a short read is error 100, a short write error 101.
int ReadRecord(RecordFile& file, void* record);
int WriteRecord(RecordFile& file, const void* record);
int CloseRecordFile(RecordFile& file);
void AbandonRecordFile(RecordFile& file);

// Test seam: when >= 0, the n-th record write from now on (0 = the next one) fails as a full disk
// would (error 101), and every write after it too. -1 (the default) switches it off.
void SetRecordWriteFailure(int after_writes);

struct TextFile {
    int fd;
    char name[kFileNameBytes];
    unsigned char buffer[4096];
    int length;         // bytes in buffer
    int position;       // next byte in buffer
    bool ended;         // Ctrl-Z or the physical end has been met
};

// Opens a text file for reading only.
int OpenTextFile(TextFile& file, const char* name);
// The characters up to, not including, the first CR, or up to a Ctrl-Z or the end of the file; a
// lone LF does not end the line. The first 255 are stored in `line` (256 bytes), NUL-terminated.
int ReadTextLine(TextFile& file, char* line);
// Past the CR and one LF after it.
int SkipToNextLine(TextFile& file);
// As ReadNumber on the console (error 106 for a bad number); at the end of the file it reads 0.
int ReadTextNumber(TextFile& file, int32_t& value);
int CloseTextFile(TextFile& file);

// Ends the program with the run-time report when `error` is not 0; PLACE is "what name".
void CheckIo(int error, const char* what, const char* name);

// Parses one number in the console's syntax from `token` (length `length`, no blanks):
// optional "+" or "-", then decimal digits, or "$" and hexadecimal digits, fitting a signed
// 32-bit value. Returns false for anything else.
bool ParseNumber(const char* token, int length, int32_t& value);
