// library.cpp -- the editor's icon library file: the load prompt, the save prompt, and what the
// file holds, to tell unsaved icons from saved ones
// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"

char LibraryFileName[kNameAnswerBytes];
IconRecord IconRecords[kLibraryIcons + 1];
IconBitmap IconBitmaps[kLibraryIcons + 1];
IconRecord LibraryRecords[kLibraryIcons + 1];

static const char kLoadPrompt[] = "Enter file name of icons to retrieve : ";
static const char kNewFileQuestion[] = "Cannot find file.  Start new file (Y/N) ? ";
static const char kWrongFormat[] = "Wrong file format. ... Press any key .. ";
static const char kSavePromptStart[] = "Enter path & file name to save (default: ";
static const char kSavePromptEnd[] = " ) : ";
static const char kChangedQuestion[] =
    "The file has changed on disk since it was read. Overwrite it (Y/N) ? ";
static const char kInputEndedAtSave[] =
    "glyphwr: the input ended at the save prompt; the icons are kept as on a hang-up\n";

// The library file as it was when it was loaded or last saved (not present: a new file), so that
// a save can tell whether another program has changed it since.
static FileStamp library_stamp;

constexpr char kBell = 7;
constexpr int kExitFailure = 1;  // a library that is there and cannot be used

// Names are at most kNameAnswerMax characters; a longer one is cut between characters.
static void copy_name(char* to, const char* from) {
    CopyText(to, from, kNameAnswerMax);
}

// Waits for Y or N (either case); any other key is dropped. The end of input answers N.
static char yes_or_no() {
    for (;;) {
        const char key = UpCase(static_cast<char>(ReadKey()));
        if (key == 'Y' || key == 'N') return key;
        if (ConsoleInputEnded()) return 'N';
    }
}

void ForgetLibrary() {
    LibraryFileName[0] = '\0';
    library_stamp = FileStamp{};
}

void ClearAllIcons() {
    IconRecord blank;
    for (int r = 1; r <= kIconRows; ++r) {
        for (int g = 1; g <= 3; ++g) {
            blank.bytes[(r - 1) * 3 + (g - 1)] = 0;
        }
    }
    for (int n = 1; n <= kLibraryIcons; ++n) {
        IconRecords[n] = blank;
    }
    for (int n = 1; n <= kLibraryIcons; ++n) {
        for (int c = 1; c <= kIconColumns; ++c) {
            for (int r = 1; r <= kIconRows; ++r) {
                IconCell(IconBitmaps[n], c, r) = 0;
            }
        }
    }
}

// What the library file now holds: the records just loaded or saved.
static void keep_library_records() {
    for (int n = 1; n <= kLibraryIcons; ++n) {
        LibraryRecords[n] = IconRecords[n];
    }
}

void LoadIconLibrary() {
    ClearScreen();
    WriteLineBreak();
    // A name too long is refused whole, never cut into another one: the prompt comes again.
    do {
        WriteText(kLoadPrompt);
    } while (!ReadWholeLine(LibraryFileName, kNameAnswerMax));
    if (LibraryFileName[0] == '\0') {
        copy_name(LibraryFileName, kDefaultLibraryName);
    }

    // Loading needs only read access, so a read-only library loads. Only a name that is not there
    // is a new file: a library that is there and cannot be read is never taken for an empty one,
    // which a save would then write over.
    RecordFile file;
    const int error = OpenRecordFileRead(file, LibraryFileName);
    if (error != kIoOk && !FileMissing(error)) {
        WriteChar(kBell);
        WriteText(LibraryFileName);
        WriteText(": ");
        WriteText(FileErrorText(error));
        WriteText(". ... Press any key .. ");
        ReadKey();
        EndProgram(kExitFailure);
    }
    if (error != kIoOk) {
        WriteText(kNewFileQuestion);
        char key = 0;
        do {
            key = UpCase(static_cast<char>(ReadKey()));
        } while (key != 'Y' && key != 'N');
        if (key == 'N') {
            EndProgram(0);
        }
        keep_library_records();
        library_stamp = TakeFileStamp(LibraryFileName);
        return;
    }

    int32_t count = 0;
    CheckIo(RecordCount(file, count), "size", LibraryFileName);
    if (count == kLibraryIcons) {
        for (int n = 1; n <= kLibraryIcons; ++n) {
            CheckIo(ReadRecord(file, &IconRecords[n]), "read", LibraryFileName);
        }
        library_stamp = TakeFileStamp(LibraryFileName);
        CheckIo(CloseRecordFile(file), "close", LibraryFileName);
        keep_library_records();
        return;
    }
    CheckIo(CloseRecordFile(file), "close", LibraryFileName);
    WriteChar(kBell);
    WriteText(kWrongFormat);
    ReadKey();
    EndProgram(kExitFailure);
}

// Packs all 32 icons into `records` and writes them to `name` through a new file beside it, which
// replaces the old file only once every record is written; on a failure the old file stays as it
// was. Returns 0 or the error number, with `what` naming the operation that failed.
static int write_library(const char* name, IconRecord* records, const char*& what) {
    RecordFile file;
    what = "create";
    int error = OpenRecordFileReplacing(file, name);
    if (error != kIoOk) {
        return error;
    }
    what = "write";
    for (int n = 1; n <= kLibraryIcons; ++n) {
        PackIcon(IconBitmaps[n], records[n]);
        error = WriteRecord(file, &records[n]);
        if (error != kIoOk) {
            AbandonRecordFile(file);
            return error;
        }
    }
    what = "close";
    error = CloseRecordFile(file);
    if (error != kIoOk) {
        AbandonRecordFile(file);
    }
    return error;
}

// True when the save may go to `name`: it is another file than the library, or the library is as
// it was loaded or last saved, or the user says to overwrite what another program has changed.
static bool may_overwrite(const char* name) {
    const FileStamp now = TakeFileStamp(name);
    // The library under another spelling of its name ("./lib.icn") is the library too.
    const bool same_file = now.present && library_stamp.present &&
                           now.device == library_stamp.device && now.inode == library_stamp.inode;
    if (std::strcmp(name, LibraryFileName) != 0 && !same_file) return true;
    if (SameFileStamp(now, library_stamp)) return true;
    WriteText(kChangedQuestion);
    const char key = yes_or_no();
    WriteLineBreak();
    return key == 'Y';
}

void SaveIconLibrary() {
    for (;;) {
        WriteText(kSavePromptStart);
        WriteText(LibraryFileName);
        WriteText(kSavePromptEnd);
        char name[kNameAnswerBytes];
        if (!ReadWholeLine(name, kNameAnswerMax)) {
            continue;  // too long: refused whole, and asked again
        }
        if (name[0] == '\0' && ConsoleInputEnded() && IconsDifferFromLibrary()) {
            // No one is there to give a name: the edits go to a rescue file, as on a hang-up.
            BeginLine();
            std::fputs(kInputEndedAtSave, stderr);
            throw SignalEnd{SIGHUP};
        }
        if (name[0] == '\0') {
            copy_name(name, LibraryFileName);
        }
        if (!may_overwrite(name)) {
            continue;
        }
        const char* what = "";
        const int error = write_library(name, IconRecords, what);
        if (error == kIoOk) {
            copy_name(LibraryFileName, name);
            keep_library_records();
            library_stamp = TakeFileStamp(LibraryFileName);
            return;
        }
        // The edits are still in memory: report, and let the user give another name.
        WriteRunTimeReport(error, what, name);
        if (const char* refusal = SaveRefusal()) {
            WriteText(name);
            WriteText(": ");
            WriteText(refusal);
            WriteLineBreak();
        }
        if (ConsoleInputEnded() && !IconsDifferFromLibrary()) {
            EndProgram(error);
        }
    }
}

bool IconsDifferFromLibrary() {
    for (int n = 1; n <= kLibraryIcons; ++n) {
        IconRecord packed;
        PackIcon(IconBitmaps[n], packed);
        if (std::memcmp(packed.bytes, LibraryRecords[n].bytes, sizeof packed.bytes) != 0) {
            return true;
        }
    }
    return false;
}
