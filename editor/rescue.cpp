// rescue.cpp -- the editor's rescue: the unsaved icons written beside the library, or in the
// user's state folder, when an ending signal stops the editing
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"

char RescueFileName[kFileNameBytes];

// The icons packed for a rescue file, apart from IconRecords, which keep what the library holds.
static IconRecord RescueRecords[kLibraryIcons + 1];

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
    static_assert(sizeof RescueRecords[1] == kIconRecordBytes, "records are packed back to back");
    // Names as they are shown: quoted where a terminal would act on them.
    static QuotedName library_shown, folder_shown, file_shown;
    const char* library = QuoteName(LibraryFileName, library_shown);
    if (WriteRescueFile(LibraryFileName, &RescueRecords[1], kLibraryFileBytes, Rescue) != kIoOk) {
        std::fprintf(stderr,
                     "glyphwr: stopped (%s); the unsaved icons are lost: they could not be "
                     "written beside %s (%s), nor in %s (%s)\n",
                     signal_name, library, Rescue.beside,
                     Rescue.state_folder[0] ? QuoteName(Rescue.state_folder, folder_shown)
                                            : "a folder of the user's own",
                     Rescue.elsewhere);
        return;
    }
    std::snprintf(RescueFileName, sizeof RescueFileName, "%s", Rescue.file);
    const char* file = QuoteName(RescueFileName, file_shown);
    if (Rescue.beside[0] == '\0') {
        std::fprintf(stderr, "glyphwr: stopped (%s); the unsaved icons are in %s\n", signal_name,
                     file);
    } else {
        // The file named last on the line, as in the line above, for whoever reads it.
        std::fprintf(stderr,
                     "glyphwr: stopped (%s); not beside %s (%s): the unsaved icons are in %s\n",
                     signal_name, library, Rescue.beside, file);
    }
}
