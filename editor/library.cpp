// library.cpp -- the editor's icon library file: the load prompt, the save prompt, and what the
// file holds, to tell unsaved icons from saved ones
// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/icon_file.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"

char LibraryFileName[kNameAnswerBytes];
const char* CommandLineLibrary = nullptr;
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

// A name as it is shown: quoted where a terminal would act on it.
static QuotedName quoted;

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
    if (CommandLineLibrary) {
        WriteText(kLoadPrompt);
        AnswerLine(LibraryFileName, kNameAnswerMax, CommandLineLibrary);
    } else {
        // A name too long is refused whole, never cut into another one: the prompt comes again.
        do {
            WriteText(kLoadPrompt);
        } while (!ReadWholeLine(LibraryFileName, kNameAnswerMax));
    }
    if (LibraryFileName[0] == '\0') {
        copy_name(LibraryFileName, kDefaultLibraryName);
    }

    // The file as it is before it is read: a change made by another program from here on (while
    // it is read, while the new-file question waits for its answer) is one the save asks about.
    // Taken after the read, it would be the other program's file, overwritten without a question.
    const FileStamp before_load = TakeFileStamp(LibraryFileName);
    // Loading needs only read access, so a read-only library loads. Only a name that is not there
    // is a new file: a library that is there and cannot be read is never taken for an empty one,
    // which a save would then write over.
    const IconFileResult loaded = LoadIconFile(LibraryFileName, &IconRecords[1]);
    if (loaded.status == kIconFileRefused) {
        WriteChar(kBell);
        WriteText(QuoteName(LibraryFileName, quoted));
        WriteText(": ");
        WriteText(loaded.reason);
        WriteText(". ... Press any key .. ");
        ReadKey();
        EndProgram(kExitFailure);
    }
    if (loaded.status == kIconFileMissing) {
        WriteText(kNewFileQuestion);
        char key = 0;
        do {
            key = UpCase(static_cast<char>(ReadKey()));
        } while (key != 'Y' && key != 'N');
        if (key == 'N') {
            EndProgram(0);
        }
        keep_library_records();
        library_stamp = before_load;
        return;
    }

    // A size, read or close that fails ends the program with the run-time report.
    CheckIo(loaded.error, loaded.step, LibraryFileName);
    if (loaded.status == kIconFileOk) {
        library_stamp = before_load;
        keep_library_records();
        return;
    }
    // A length that is not 32 records, or a device or pipe that holds none.
    WriteChar(kBell);
    WriteText(kWrongFormat);
    ReadKey();
    EndProgram(kExitFailure);
}

// True when the save may go to `name`: it is another file than the library, or the library is as
// it was loaded or last saved, or the user says to overwrite what another program has changed.
static bool may_overwrite(const char* name) {
    const FileStamp now = TakeFileStamp(name);
    // The library under another spelling of its name ("./lib.icn", its absolute path, a link to
    // it) is the library too, also when another program has replaced it or made it since.
    if (std::strcmp(name, LibraryFileName) != 0 && !SameFilePlace(now, library_stamp)) return true;
    if (SameFileStamp(now, library_stamp)) return true;
    WriteText(kChangedQuestion);
    const char key = yes_or_no();
    WriteLineBreak();
    return key == 'Y';
}

void SaveIconLibrary() {
    for (;;) {
        WriteText(kSavePromptStart);
        WriteText(QuoteName(LibraryFileName, quoted));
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
        // All 32 go through a new file beside the old one, which replaces it only once every
        // record is written; on a failure the old file stays as it was.
        for (int n = 1; n <= kLibraryIcons; ++n) {
            PackIcon(IconBitmaps[n], IconRecords[n]);
        }
        const IconFileResult saved = SaveIconFile(name, &IconRecords[1]);
        if (saved.status == kIconFileOk) {
            copy_name(LibraryFileName, name);
            keep_library_records();
            library_stamp = TakeFileStamp(LibraryFileName);
            return;
        }
        // The edits are still in memory: report, and let the user give another name.
        WriteRunTimeReport(saved.error, saved.step, name);
        if (saved.status == kIconFileLinkRefused || saved.status == kIconFileNotKept) {
            WriteText(QuoteName(name, quoted));
            WriteText(": ");
            WriteText(saved.reason);
            WriteLineBreak();
        }
        if (ConsoleInputEnded() && !IconsDifferFromLibrary()) {
            EndProgram(saved.error);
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
