// lifecycle.cpp -- the editor's main sequence: load prompt, graphics start, editing, save prompt
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/mouse.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/screen.h"

char LibraryFileName[kNameAnswerBytes];
IconRecord IconRecords[kLibraryIcons + 1];
IconBitmap IconBitmaps[kLibraryIcons + 1];
IconRecord LibraryRecords[kLibraryIcons + 1];
char RescueFileName[kFileNameBytes];
bool QuitRequested = false;
bool SaveOnExit = false;

static const char kLoadPrompt[] = "Enter file name of icons to retrieve : ";
static const char kNewFileQuestion[] = "Cannot find file.  Start new file (Y/N) ? ";
static const char kWrongFormat[] = "Wrong file format. ... Press any key .. ";
static const char kSavePromptStart[] = "Enter path & file name to save (default: ";
static const char kSavePromptEnd[] = " ) : ";
static const char kChangedQuestion[] =
    "The file has changed on disk since it was read. Overwrite it (Y/N) ? ";
static const char kInputEndedAtSave[] =
    "glyphwr: the input ended at the save prompt; the icons are kept as on a hang-up\n";

static const char kNoDisplay[] = "glyphwr: no graphics display could be opened: ";
static const char kNoFont[] = "glyphwr: the built-in fonts could not be registered\n";
static const char kNoMouse[] = "glyphwr: no mouse or other pointing device was found\n";
static const char kDisplayLost[] = "glyphwr: the graphics display was lost; the icons can still be saved\n";

// The icons packed for a rescue file, apart from IconRecords, which keep what the library holds.
static IconRecord RescueRecords[kLibraryIcons + 1];

// The library file as it was when it was loaded or last saved (not present: a new file), so that
// a save can tell whether another program has changed it since.
static FileStamp library_stamp;

constexpr char kBell = 7;
constexpr int kExitFailure = 1;  // the ends that report something missing

static const char* const kDriverNames[] = {"CGA", "EGAVGA", "HERC"};
static const char* const kFontNames[] = {"Gothic", "Sans Serif", "Small", "Triplex"};

// Names are at most kNameAnswerMax characters; a longer one is cut between characters.
static void copy_name(char* to, const char* from) {
    CopyText(to, from, kNameAnswerMax);
}

// The state a fresh run starts from; a test may run the editor several times in one process.
static void reset_editor_state() {
    LibraryFileName[0] = '\0';
    RescueFileName[0] = '\0';
    QuitRequested = false;
    SaveOnExit = false;
    WorkingIcon = 1;
    library_stamp = FileStamp{};
}

// Waits for Y or N (either case); any other key is dropped. The end of input answers N.
static char yes_or_no() {
    for (;;) {
        const char key = UpCase(static_cast<char>(ReadKey()));
        if (key == 'Y' || key == 'N') return key;
        if (ConsoleInputEnded()) return 'N';
    }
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
    WriteText(kLoadPrompt);
    ReadLine(LibraryFileName, kNameAnswerMax);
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

void RegisterDriversAndFonts() {
    for (const char* name : kDriverNames) {
        if (RegisterDriver(name) < 0) {
            BeginLine();  // the message has a line of its own on a shared terminal
            std::fprintf(stderr, "%s%s\n", kNoDisplay, GraphicsUnavailableText());
            EndProgram(kExitFailure);
        }
    }
    for (const char* name : kFontNames) {
        if (RegisterFont(name) < 0) {
            BeginLine();  // the message has a line of its own on a shared terminal
            std::fputs(kNoFont, stderr);
            EndProgram(kExitFailure);
        }
    }
}

void StartGraphics() {
    RegisterDriversAndFonts();
    StartGraphics(kDriverEga, kModeEgaHigh, "");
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
    if (std::strcmp(name, LibraryFileName) != 0) return true;
    if (SameFileStamp(TakeFileStamp(name), library_stamp)) return true;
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
        ReadLine(name, kNameAnswerMax);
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

// Where the last rescue went, or why it went nowhere.
static RescueResult Rescue;

void SaveRescueFile(int signal_number) {
    RescueFileName[0] = '\0';
    if (!IconsDifferFromLibrary()) {
        return;
    }
    const char* signal_name = strsignal(signal_number);
    if (signal_name == nullptr) {
        signal_name = "a signal";
    }
    for (int n = 1; n <= kLibraryIcons; ++n) {
        PackIcon(IconBitmaps[n], RescueRecords[n]);
    }
    static_assert(sizeof RescueRecords[1] == kRecordSize, "records are packed back to back");
    if (WriteRescueFile(LibraryFileName, &RescueRecords[1], kLibraryIcons * kRecordSize, Rescue) !=
        kIoOk) {
        std::fprintf(stderr,
                     "glyphwr: stopped (%s); the unsaved icons are lost: they could not be "
                     "written beside %s (%s), nor in %s (%s)\n",
                     signal_name, LibraryFileName, Rescue.beside,
                     Rescue.state_folder[0] ? Rescue.state_folder : "a folder of the user's own",
                     Rescue.elsewhere);
        return;
    }
    std::snprintf(RescueFileName, sizeof RescueFileName, "%s", Rescue.file);
    if (Rescue.beside[0] == '\0') {
        std::fprintf(stderr, "glyphwr: stopped (%s); the unsaved icons are in %s\n", signal_name,
                     RescueFileName);
    } else {
        // The file named last on the line, as in the line above, for whoever reads it.
        std::fprintf(stderr,
                     "glyphwr: stopped (%s); not beside %s (%s): the unsaved icons are in %s\n",
                     signal_name, LibraryFileName, Rescue.beside, RescueFileName);
    }
}

// From the drawn editor screen to the end of the save prompt.
static void edit_and_save() {
    try {
        EditLoop();
    } catch (const DisplayLost&) {
        // The edits are all here still: the save prompt comes on the terminal, as for a closed
        // window.
        std::fputs(kDisplayLost, stderr);
        QuitRequested = true;
        SaveOnExit = true;
    } catch (const WindowCloseRequest&) {
        // Closing the window keeps the work: it acts as the SAVE button.
        QuitRequested = true;
        SaveOnExit = true;
    }
    MouseHide();
    CloseGraphics();
    if (SaveOnExit) {
        SaveIconLibrary();
    }
    // A signal that came while nothing waited (during the save's writes, say) ends the editor too.
    CatchEndingSignals(false);
    CheckSignal();
}

int GlyphwrMain() {
    try {
        reset_editor_state();
        ClearAllIcons();
        LoadIconLibrary();
        DirectScreenOutput = false;
        QuitRequested = false;
        StartGraphics();
        if (MouseReset() == 0) {
            BeginLine();  // the message has a line of its own on a shared terminal
            std::fputs(kNoMouse, stderr);
            EndProgram(kExitFailure);
        }
        DrawEditGrid();
        DrawTitleAndHelp();
        DrawAllThumbnails();
        // From here a hang-up, a kill or Ctrl-C keeps the edits in a rescue file before the end.
        CatchEndingSignals(true);
        try {
            edit_and_save();
        } catch (const SignalEnd& end) {
            // A second signal from now on ends the editor at once.
            CatchEndingSignals(false);
            // EXIT gave the edits up; every other way they are kept.
            if (SaveOnExit || !QuitRequested) {
                SaveRescueFile(end.signal_number);
            }
            return 128 + end.signal_number;
        }
        return 0;
    } catch (const ProgramEnd& end) {
        CatchEndingSignals(false);
        return end.code;
    }
}
