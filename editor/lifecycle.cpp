// lifecycle.cpp -- the editor's main sequence: load prompt, graphics start, editing, save prompt;
// the prompts themselves are in library.cpp, the rescue in rescue.cpp
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/mouse.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/screen.h"

static const char kNoDisplay[] = "glyphwr: no graphics display could be opened: ";
static const char kNoFont[] = "glyphwr: the built-in fonts could not be registered\n";
static const char kNoMouse[] = "glyphwr: no mouse or other pointing device was found\n";
static const char kNameUntypable[] =
    "glyphwr: the file name given cannot answer the load prompt, which takes at most 67 "
    "characters and none that a terminal would act on (control characters, direction marks, "
    "bytes that are no UTF-8)\n";
static const char kDisplayLost[] =
    "glyphwr: the graphics display was lost; the icons can still be saved\n";

constexpr int kExitFailure = 1;  // the ends that report something missing
constexpr int kExitUsage = 2;    // a command line the editor cannot take

static const char* const kDriverNames[] = {"CGA", "EGAVGA", "HERC"};
static const char* const kFontNames[] = {"Gothic", "Sans Serif", "Small", "Triplex"};

// The state a fresh run starts from; a test may run the editor several times in one process.
static void reset_editor_state() {
    ForgetLibrary();
    RescueFileName[0] = '\0';
    QuitRequested = false;
    SaveOnExit = false;
    WorkingIcon = 1;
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

void StartEditorGraphics() {
    RegisterDriversAndFonts();
    StartGraphics(kDriverEga, kModeEgaHigh, "");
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

// A path longer than the load prompt takes whose last part it takes (as a file manager gives the
// whole path of the file opened, for `Exec=glyphwr %f`) is opened from its folder: the editor
// works there, as after `cd FOLDER; glyphwr NAME`, and FILE is the last part. Otherwise `file` is
// left as it is, for the refusal.
static const char* opened_from_its_folder(const char* file) {
    static char folder[4096];
    const char* slash = std::strrchr(file, '/');
    if (!slash || slash[1] == '\0' || TypableLine(file, kNameAnswerMax) ||
        !TypableLine(slash + 1, kNameAnswerMax) || NameNeedsQuoting(file))
        return file;
    const size_t length = slash == file ? 1 : size_t(slash - file);
    if (length >= sizeof folder) return file;
    std::memcpy(folder, file, length);
    folder[length] = '\0';
    return chdir(folder) == 0 ? slash + 1 : file;
}

int GlyphwrMain() {
    if (CommandLineLibrary) CommandLineLibrary = opened_from_its_folder(CommandLineLibrary);
    // A name the prompt would cut or could not show is refused before anything is asked: it would
    // open another file than the one named, or its echo would act on the terminal (a file
    // manager passes any name a stranger gave a download).
    if (CommandLineLibrary && (!TypableLine(CommandLineLibrary, kNameAnswerMax) ||
                               NameNeedsQuoting(CommandLineLibrary))) {
        std::fputs(kNameUntypable, stderr);
        return kExitUsage;
    }
    try {
        reset_editor_state();
        ClearAllIcons();
        LoadIconLibrary();
        DirectScreenOutput = false;
        QuitRequested = false;
        StartEditorGraphics();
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
