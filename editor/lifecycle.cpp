// lifecycle.cpp -- the editor's main sequence: load prompt, graphics start, editing, save prompt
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
bool QuitRequested = false;
bool SaveOnExit = false;

static const char kLoadPrompt[] = "Enter file name of icons to retrieve : ";
static const char kNewFileQuestion[] = "Cannot find file.  Start new file (Y/N) ? ";
static const char kWrongFormat[] = "Wrong file format. ... Press any key .. ";
static const char kSavePromptStart[] = "Enter path & file name to save (default: ";
static const char kSavePromptEnd[] = " ) : ";

static const char kNoDisplay[] = "glyphwr: no graphics display could be opened (is DISPLAY set?)\n";
static const char kNoFont[] = "glyphwr: the built-in fonts could not be registered\n";
static const char kNoMouse[] = "glyphwr: no mouse or other pointing device was found\n";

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
    QuitRequested = false;
    SaveOnExit = false;
    WorkingIcon = 1;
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

void LoadIconLibrary() {
    ClearScreen();
    WriteLineBreak();
    WriteText(kLoadPrompt);
    ReadLine(LibraryFileName, kNameAnswerMax);
    if (LibraryFileName[0] == '\0') {
        copy_name(LibraryFileName, kDefaultLibraryName);
    }

    // Loading needs only read access, so a read-only library loads.
    RecordFile file;
    if (OpenRecordFileRead(file, LibraryFileName) != kIoOk) {
        WriteText(kNewFileQuestion);
        char key = 0;
        do {
            key = UpCase(static_cast<char>(ReadKey()));
        } while (key != 'Y' && key != 'N');
        if (key == 'N') {
            EndProgram(0);
        }
        return;
    }

    int32_t count = 0;
    CheckIo(RecordCount(file, count), "size", LibraryFileName);
    if (count == kLibraryIcons) {
        for (int n = 1; n <= kLibraryIcons; ++n) {
            CheckIo(ReadRecord(file, &IconRecords[n]), "read", LibraryFileName);
        }
        CheckIo(CloseRecordFile(file), "close", LibraryFileName);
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
            std::fputs(kNoDisplay, stderr);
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

// Writes all 32 icons to `name` through a new file beside it, which replaces the old file only
// once every record is written; on a failure the old file stays as it was. Returns 0 or the error
// number, with `what` naming the operation that failed.
static int write_library(const char* name, const char*& what) {
    RecordFile file;
    what = "create";
    int error = OpenRecordFileReplacing(file, name);
    if (error != kIoOk) {
        return error;
    }
    what = "write";
    for (int n = 1; n <= kLibraryIcons; ++n) {
        PackIcon(IconBitmaps[n], IconRecords[n]);
        error = WriteRecord(file, &IconRecords[n]);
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

void SaveIconLibrary() {
    for (;;) {
        WriteText(kSavePromptStart);
        WriteText(LibraryFileName);
        WriteText(kSavePromptEnd);
        char name[kNameAnswerBytes];
        ReadLine(name, kNameAnswerMax);
        if (name[0] == '\0') {
            copy_name(name, LibraryFileName);
        }
        const char* what = "";
        const int error = write_library(name, what);
        if (error == kIoOk) {
            copy_name(LibraryFileName, name);
            return;
        }
        // The edits are still in memory: report, and let the user give another name.
        WriteRunTimeReport(error, what, name);
        if (ConsoleInputEnded()) {
            EndProgram(error);
        }
    }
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
        try {
            EditLoop();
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
        return 0;
    } catch (const ProgramEnd& end) {
        return end.code;
    }
}
