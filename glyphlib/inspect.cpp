// inspect.cpp -- glyphlib's commands that look at libraries: show, check and diff
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "glyphlib/command.h"
#include "glyphlib/library_file.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"

// Columns of the terminal: COLUMNS when set, else the terminal's own width, else 80.
static int terminal_width() {
    int columns = 0;
    if (ParseWhole(std::getenv("COLUMNS"), 1, 100000, columns)) return columns;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Half blocks need a terminal that takes UTF-8; anything else gets "#" and ".".
static bool ascii_wanted(bool asked) {
    if (asked || !isatty(STDOUT_FILENO)) return true;
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
}

int ShowCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 1, INT_MAX, code)) return code;
    // Every number is judged before anything is drawn.
    int number = 0;
    for (int i = 1; i < arguments.count; ++i)
        if (!ParseIconNumber(arguments.positional[i], number, code)) return code;
    static IconLibrary library;
    if (!LoadOrReport(arguments.positional[0], library, code)) return code;
    const int width = terminal_width();
    const bool ascii = ascii_wanted(OptionGiven(arguments, kOptionAscii));
    const int per_band = IconsPerBand(width);
    const int count = arguments.count > 1 ? arguments.count - 1 : kLibraryIcons;
    // A band at a time, each written once drawn, so that any number of icons may be shown.
    static int numbers[kIconsPerBandMax];
    for (int first = 0; first < count; first += per_band) {
        const int in_band = count - first < per_band ? count - first : per_band;
        for (int i = 0; i < in_band; ++i) {
            numbers[i] = first + i + 1;
            if (arguments.count > 1)
                ParseIconNumber(arguments.positional[1 + first + i], numbers[i], code);
        }
        OutputReset();
        if (first > 0) OutputBytes("\n", 1);
        DrawIcons(library, numbers, in_band, width, ascii);
        code = FinishOnStandardOutput(kExitOk);
        if (code != kExitOk) return code;
    }
    return kExitOk;
}

static int count_blank(const IconLibrary& library) {
    static const IconRecord kBlank = {};
    int blank = 0;
    for (int n = 1; n <= kLibraryIcons; ++n)
        blank += std::memcmp(library.records[n].bytes, kBlank.bytes, kIconRecordBytes) == 0;
    return blank;
}

// Why the library may not be written here, or null when it may: asked of the kernel for the
// user's access (its mode, its access list, an immutable file, a read-only mount) without opening
// it for writing, which file watchers would take for a write.
static const char* write_refusal(const char* name) {
    if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return SystemErrorWords(errno);
    // Where the kernel answers from the mode alone, the mount is asked too.
    struct statvfs mount;
    if (statvfs(name, &mount) == 0 && (mount.f_flag & ST_RDONLY)) return SystemErrorWords(EROFS);
    return nullptr;
}

// One file of check: its line on standard output, or its trouble on standard error; the exit
// code for it alone.
static int check_one(const char* name) {
    static IconLibrary library;
    long bytes = 0;
    Reason why;
    static QuotedName quoted;
    const char* shown = QuoteName(InputName(name), quoted);
    switch (ReadLibrary(name, library, bytes, why)) {
        case kLibraryUnreadable: return Trouble(shown, why.text);
        case kLibraryWrongSize:
            if (bytes < 0) {
                OutputText(
                    "%s: refused: it holds more than 1,979 bytes; both programs load a file only "
                    "when it holds 32 records of 60 bytes (1,920 to 1,979 bytes)\n",
                    shown);
            } else {
                const long records = bytes / kIconRecordBytes;
                OutputText(
                    "%s: refused: its %ld bytes hold %ld whole record%s of 60 bytes; both "
                    "programs load a file only when it holds %s\n",
                    shown, bytes, records, records == 1 ? "" : "s", kLibrarySizeWords);
            }
            return kExitNo;
        case kLibraryLoaded: break;
    }
    const int blank = count_blank(library);
    OutputText("%s: both programs load it: 32 icons, %d blank", shown, blank);
    const long extra = bytes - kLibraryFileBytes;
    if (extra > 0) OutputText("; the %ld bytes after the 1,920th are never read", extra);
    // A library that may not be written here is shown all the same; a save of the editor then
    // goes to another name.
    const char* refusal = std::strcmp(name, "-") != 0 ? write_refusal(name) : nullptr;
    if (refusal)
        OutputText(
            "; it is read-only here (%s): the editor shows it, and saves its icons under another "
            "name",
            refusal);
    OutputText("\n");
    return kExitOk;
}

int CheckCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 1, INT_MAX, code)) return code;
    if (!CheckStandardInputOnce(arguments.positional, arguments.count, code)) return code;
    int worst = kExitOk;
    for (int i = 0; i < arguments.count; ++i) {
        // Each line as soon as it is known, in order with the troubles on standard error.
        OutputReset();
        const int result = check_one(arguments.positional[i]);
        const int written = FinishOnStandardOutput(result);
        if (written > worst) worst = written;
    }
    return worst;
}

int DiffCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 2, 2, code)) return code;
    if (!CheckStandardInputOnce(arguments.positional, 2, code)) return code;
    static IconLibrary a, b;
    if (!LoadOrReport(arguments.positional[0], a, code) ||
        !LoadOrReport(arguments.positional[1], b, code))
        return code;
    OutputReset();
    static QuotedName quoted_a, quoted_b;
    const int differing =
        DrawDifferences(a, b, QuoteName(InputName(arguments.positional[0]), quoted_a),
                        QuoteName(InputName(arguments.positional[1]), quoted_b),
                        ascii_wanted(OptionGiven(arguments, kOptionAscii)));
    return FinishOnStandardOutput(differing ? kExitNo : kExitOk);
}
