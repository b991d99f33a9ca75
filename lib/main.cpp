// main.cpp -- glyphlib: looks at, converts and checks icon library files; one command table, from
// which the help is printed, and one place that reports a failure and picks the exit code
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/glyphlib.h"
#include "lib/library_file.h"
#include "platform/files.h"
#include "platform/program.h"

#ifndef GLYPH_VERSION
#define GLYPH_VERSION "0"
#endif

// Exit codes: the command worked; it ran and the answer is "no"; a usage error or a file that
// cannot be read or written.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitTrouble = 2;

constexpr int kPositionalMax = 64;

// A command's arguments once its options are taken out.
struct Arguments {
    const char* positional[kPositionalMax];
    int count;
    bool ascii;
    const char* out;     // -o
    const char* icon;    // --icon
    const char* format;  // --format
    const char* scale;   // --scale
};

struct Command {
    const char* name;
    int (*run)(const Arguments& arguments);
    const char* usage;    // the arguments after the command's name
    const char* options;  // the options it takes, each between blanks
    const char* what;     // one line for the help
};

static int show_command(const Arguments& arguments);
static int dump_command(const Arguments& arguments);
static int build_command(const Arguments& arguments);
static int export_command(const Arguments& arguments);
static int import_command(const Arguments& arguments);
static int check_command(const Arguments& arguments);
static int diff_command(const Arguments& arguments);

// clang-format off
static const Command kCommands[] = {
    {"show", show_command, "LIBRARY [N...] [--ascii]", " --ascii ",
     "draw the icons (all 32, or those named) with their numbers"},
    {"dump", dump_command, "LIBRARY", " ",
     "write the library as text to standard output"},
    {"build", build_command, "TEXT -o LIBRARY", " -o ",
     "make a library from its text (\"-\" reads standard input)"},
    {"export", export_command, "LIBRARY -o OUT [--icon N] [--format png|xbm|c] [--scale K]",
     " -o --icon --format --scale ",
     "write one icon, or all 32, as PNG, XBM or a C++ header"},
    {"import", import_command, "IMAGE LIBRARY --icon N", " --icon ",
     "set icon N from a 24 x 20 PNG or XBM image"},
    {"check", check_command, "LIBRARY", " ",
     "say whether both programs load the file, and how many icons are blank"},
    {"diff", diff_command, "A B", " ",
     "list the icons that differ, with their pictures"},
};
// clang-format on

static const Command* running = nullptr;  // the command under way, for its usage line

// ---- reporting

// "glyphlib: NAME: reason" on standard error; returns the exit code for trouble.
static int trouble(const char* name, const char* reason) {
    std::fprintf(stderr, "glyphlib: %s: %s\n", name, reason);
    return kExitTrouble;
}

static void print_usage(FILE* to, const Command* command) {
    if (command) {
        std::fprintf(to, "usage: glyphlib %s %s\n", command->name, command->usage);
        return;
    }
    std::fprintf(to, "usage: glyphlib COMMAND ARGUMENTS...\n       glyphlib --help | --version\n");
}

static void print_help(const Command* command) {
    print_usage(stdout, command);
    if (command) {
        // The table's line, as a sentence.
        std::printf("\n%c%s.\n", std::toupper(static_cast<unsigned char>(command->what[0])),
                    command->what + 1);
        return;
    }
    std::printf("\nLooks at, converts and checks icon library files (32 icons of 24 x 20).\n\n");
    for (const Command& c : kCommands)
        std::printf("  glyphlib %s %s\n      %s\n", c.name, c.usage, c.what);
    std::printf(
        "\nEach command answers --help. Exit status: 0 done; 1 the answer is no (check,\n"
        "diff); 2 a usage error, or a file that cannot be read or written.\n");
}

// A usage error: the fault (`format`, a literal with one %s for `detail`), then the usage, on
// standard error.
static int usage_error(const char* format, const char* detail) {
    std::fprintf(stderr, "glyphlib%s%s: ", running ? " " : "", running ? running->name : "");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    print_usage(stderr, running);
    return kExitTrouble;
}

// ---- arguments

// Takes the options the command allows out of argv; false after reporting a usage error in
// `code`, or after the help (code 0).
static bool parse_arguments(const Command& command, int argc, char** argv, Arguments& arguments,
                            int& code) {
    std::memset(&arguments, 0, sizeof arguments);
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_end || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (arguments.count == kPositionalMax) {
                code = usage_error("too many arguments%s", "");
                return false;
            }
            arguments.positional[arguments.count++] = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0) {
            print_help(&command);
            code = kExitOk;
            return false;
        }
        // "--name value" or "--name=value".
        char name[32];
        const char* value = nullptr;
        const char* equals = std::strchr(arg, '=');
        const size_t name_length = equals ? size_t(equals - arg) : std::strlen(arg);
        std::snprintf(name, sizeof name, "%.*s", int(name_length < sizeof name ? name_length : 0),
                      arg);
        char pattern[40];
        std::snprintf(pattern, sizeof pattern, " %s ", name);
        if (name[0] == '\0' || std::strstr(command.options, pattern) == nullptr) {
            code = usage_error("unknown option %s", arg);
            return false;
        }
        const bool takes_value = std::strcmp(name, "--ascii") != 0;
        if (takes_value) {
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                code = usage_error("option %s needs a value", name);
                return false;
            }
        } else if (equals) {
            code = usage_error("option %s takes no value", name);
            return false;
        }
        if (std::strcmp(name, "--ascii") == 0)
            arguments.ascii = true;
        else if (std::strcmp(name, "-o") == 0)
            arguments.out = value;
        else if (std::strcmp(name, "--icon") == 0)
            arguments.icon = value;
        else if (std::strcmp(name, "--format") == 0)
            arguments.format = value;
        else if (std::strcmp(name, "--scale") == 0)
            arguments.scale = value;
    }
    return true;
}

// A whole decimal number from first to last within [low, high]; false otherwise.
static bool parse_whole(const char* text, int low, int high, int& value) {
    if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = int(parsed);
    return true;
}

// An icon number 1..32, or a usage error in `code`.
static bool parse_icon_number(const char* text, int& number, int& code) {
    if (parse_whole(text, 1, kLibraryIcons, number)) return true;
    code = usage_error("icon number %s is not a number from 1 to 32", text);
    return false;
}

static bool positional_count(const Arguments& arguments, int low, int high, int& code) {
    if (arguments.count < low) {
        code = usage_error("too few arguments%s", "");
        return false;
    }
    if (arguments.count > high) {
        code = usage_error("unexpected argument %s",
                           arguments.positional[high < kPositionalMax ? high : 0]);
        return false;
    }
    return true;
}

// ---- the pieces the commands share

static bool load(const char* name, IconLibrary& library, int& code) {
    Reason why;
    if (LoadLibrary(name, library, why)) return true;
    code = trouble(name, why.text);
    return false;
}

// Writes TheOutput to standard output; the exit code.
static int finish_on_standard_output(int code) {
    Reason why;
    if (!WriteOutputTo("-", why)) return trouble("standard output", why.text);
    return code;
}

// Columns of the terminal: COLUMNS when set, else the terminal's own width, else 80.
static int terminal_width() {
    int columns = 0;
    if (parse_whole(std::getenv("COLUMNS"), 1, 100000, columns)) return columns;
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

// ---- the commands

static int show_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, kPositionalMax, code)) return code;
    static int numbers[kPositionalMax];
    int count = 0;
    for (int i = 1; i < arguments.count; ++i)
        if (!parse_icon_number(arguments.positional[i], numbers[count++], code)) return code;
    if (count == 0)
        for (int n = 1; n <= kLibraryIcons; ++n) numbers[count++] = n;
    static IconLibrary library;
    if (!load(arguments.positional[0], library, code)) return code;
    OutputReset();
    DrawIcons(library, numbers, count, terminal_width(), ascii_wanted(arguments.ascii));
    return finish_on_standard_output(kExitOk);
}

static int dump_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, 1, code)) return code;
    static IconLibrary library;
    if (!load(arguments.positional[0], library, code)) return code;
    OutputReset();
    WriteTextLibrary(library);
    return finish_on_standard_output(kExitOk);
}

static int build_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, 1, code)) return code;
    if (!arguments.out) return usage_error("the library to make is missing (-o LIBRARY)%s", "");
    const char* source = arguments.positional[0];
    const char* source_name = std::strcmp(source, "-") == 0 ? "standard input" : source;
    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(source, bytes, length, why)) return trouble(source_name, why.text);
    static IconLibrary library;
    if (!ReadTextLibrary(reinterpret_cast<const char*>(bytes), length, library, why))
        return trouble(source_name, why.text);
    if (!SaveLibrary(arguments.out, library, why)) return trouble(arguments.out, why.text);
    return kExitOk;
}

enum ExportFormat { kFormatNone, kFormatPng, kFormatXbm, kFormatHeader };

static ExportFormat format_named(const char* name) {
    if (std::strcmp(name, "png") == 0) return kFormatPng;
    if (std::strcmp(name, "xbm") == 0) return kFormatXbm;
    if (std::strcmp(name, "c") == 0) return kFormatHeader;
    return kFormatNone;
}

static ExportFormat format_of_suffix(const char* out) {
    const char* dot = std::strrchr(out, '.');
    const char* slash = std::strrchr(out, '/');
    if (!dot || (slash && slash > dot)) return kFormatNone;
    if (std::strcmp(dot, ".png") == 0) return kFormatPng;
    if (std::strcmp(dot, ".xbm") == 0) return kFormatXbm;
    if (std::strcmp(dot, ".h") == 0) return kFormatHeader;
    return kFormatNone;
}

// A C name from the output file's name without its folder and suffix ("my-icons.h": my_icons).
static void name_from_file(const char* out, const char* fallback, char (&name)[64]) {
    const char* slash = std::strrchr(out, '/');
    const char* base = slash ? slash + 1 : out;
    const char* dot = std::strrchr(base, '.');
    int length = dot && dot > base ? int(dot - base) : int(std::strlen(base));
    if (std::strcmp(out, "-") == 0) length = 0;
    int n = 0;
    const char first = length > 0 ? base[0] : '0';
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
        n = std::snprintf(name, sizeof name, "%s%s", fallback, length > 0 ? "_" : "");
    }
    for (int i = 0; i < length && n < int(sizeof name) - 1; ++i) {
        const char c = base[i];
        const bool keep =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        name[n++] = keep ? c : '_';
    }
    name[n] = '\0';
}

static int export_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, 1, code)) return code;
    if (!arguments.out) return usage_error("the file to write is missing (-o OUT)%s", "");
    const char* out = arguments.out;
    int number = 0;
    if (arguments.icon && !parse_icon_number(arguments.icon, number, code)) return code;
    ExportFormat format = kFormatNone;
    if (arguments.format) {
        format = format_named(arguments.format);
        if (format == kFormatNone)
            return usage_error("unknown format %s (png, xbm or c)", arguments.format);
    } else {
        format = format_of_suffix(out);
        if (format == kFormatNone)
            return usage_error(
                "cannot tell the format from the name %s: give --format png, xbm or c", out);
    }
    int scale = 1;
    if (arguments.scale) {
        if (format != kFormatPng) return usage_error("--scale is for PNG only%s", "");
        if (!parse_whole(arguments.scale, 1, 16, scale))
            return usage_error("scale %s is not a whole number from 1 to 16", arguments.scale);
    }
    static IconLibrary library;
    const char* source = arguments.positional[0];
    if (!load(source, library, code)) return code;

    OutputReset();
    Reason why;
    char name[64];
    switch (format) {
        case kFormatPng:
            if (!(number ? WritePngIcon(library.records[number], scale, why)
                         : WritePngSheet(library, scale, why)))
                return trouble(out, why.text);
            break;
        case kFormatXbm:
            name_from_file(out, "icon", name);
            if (number) {
                WriteXbmIcon(library.records[number], name);
            } else {
                for (int n = 1; n <= kLibraryIcons; ++n) {
                    char numbered[80];
                    std::snprintf(numbered, sizeof numbered, "%s_%d", name, n);
                    WriteXbmIcon(library.records[n], numbered);
                }
            }
            break;
        case kFormatHeader:
            name_from_file(out, number ? "icon" : "icons", name);
            if (number)
                WriteHeaderIcon(library.records[number], number, name, source);
            else
                WriteHeaderLibrary(library, name, source);
            break;
        case kFormatNone:
            break;
    }
    if (!WriteOutputTo(out, why))
        return trouble(std::strcmp(out, "-") ? out : "standard output", why.text);
    return kExitOk;
}

static int import_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 2, 2, code)) return code;
    if (!arguments.icon) return usage_error("the icon to set is missing (--icon N)%s", "");
    int number = 0;
    if (!parse_icon_number(arguments.icon, number, code)) return code;
    const char* image = arguments.positional[0];
    const char* image_name = std::strcmp(image, "-") == 0 ? "standard input" : image;
    const char* target = arguments.positional[1];

    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(image, bytes, length, why)) return trouble(image_name, why.text);
    IconRecord record;
    switch (ImageKindOf(bytes, length)) {
        case kImagePng:
            if (!ReadPngIcon(bytes, length, record, why)) return trouble(image_name, why.text);
            break;
        case kImageXbm:
            if (!ReadXbmIcon(reinterpret_cast<const char*>(bytes), length, record, why))
                return trouble(image_name, why.text);
            break;
        case kImageUnknown:
            return trouble(image_name, length == 0 ? "an empty file, not a PNG or XBM image"
                                                   : "not a PNG or XBM image");
    }
    // A library that does not exist yet (or that a link names but is not there) starts as 32
    // blank icons.
    static IconLibrary library;
    struct stat info;
    if (stat(target, &info) == 0 || errno != ENOENT) {
        if (!load(target, library, code)) return code;
    } else {
        std::memset(&library, 0, sizeof library);
    }
    library.records[number] = record;
    if (!SaveLibrary(target, library, why)) return trouble(target, why.text);
    return kExitOk;
}

static int count_blank(const IconLibrary& library) {
    static const IconRecord kBlank = {};
    int blank = 0;
    for (int n = 1; n <= kLibraryIcons; ++n)
        blank += std::memcmp(library.records[n].bytes, kBlank.bytes, kIconRecordBytes) == 0;
    return blank;
}

static int check_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, 1, code)) return code;
    const char* name = arguments.positional[0];
    OutputReset();
    struct stat info;
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode) && !LibraryFileSizeLoads(info.st_size)) {
        const long records = long(info.st_size / kRecordSize);
        OutputText(
            "%s: refused: its %lld bytes hold %ld whole record%s of 60 bytes; both programs "
            "load a file only when it holds %s\n",
            name, static_cast<long long>(info.st_size), records, records == 1 ? "" : "s",
            kLibrarySizeWords);
        return finish_on_standard_output(kExitNo);
    }
    static IconLibrary library;
    if (!load(name, library, code)) return code;
    const int blank = count_blank(library);
    // Both programs open their library for reading and writing, so a file they may not write
    // fails to open, as a missing one does.
    RecordFile file;
    const int error = OpenRecordFile(file, name);
    if (error != kIoOk) {
        OutputText(
            "%s: refused: both programs open a library for reading and writing, and this "
            "file cannot be opened so (%s); it holds 32 icons, %d blank\n",
            name, IoErrorWords(error), blank);
        return finish_on_standard_output(kExitNo);
    }
    CloseRecordFile(file);
    OutputText("%s: both programs load it: 32 icons, %d blank", name, blank);
    const long extra = long(info.st_size) - kLibraryFileBytes;
    if (extra > 0) OutputText("; the %ld bytes after the 1,920th are never read", extra);
    OutputText("\n");
    return finish_on_standard_output(kExitOk);
}

static int diff_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 2, 2, code)) return code;
    static IconLibrary a, b;
    if (!load(arguments.positional[0], a, code) || !load(arguments.positional[1], b, code))
        return code;
    OutputReset();
    const int differing = DrawDifferences(a, b, arguments.positional[0], arguments.positional[1],
                                          ascii_wanted(false));
    return finish_on_standard_output(differing ? kExitNo : kExitOk);
}

// ---- the program

static int run(int argc, char** argv) {
    if (argc < 2) {
        print_usage(stderr, nullptr);
        return kExitTrouble;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0) {
        print_help(nullptr);
        return kExitOk;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("glyphlib %s\n", GLYPH_VERSION);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(first, command.name) != 0) continue;
        running = &command;
        Arguments arguments;
        int code = kExitOk;
        if (!parse_arguments(command, argc - 2, argv + 2, arguments, code)) return code;
        return command.run(arguments);
    }
    return usage_error(first[0] == '-' ? "unknown option %s" : "unknown command %s", first);
}

int main(int argc, char** argv) {
    SetProgramName("glyphlib");
    PlatformStart();  // an interrupted write leaves no new file beside its target
    const int code = run(argc, argv);
    if (std::fflush(stdout) != 0 && code != kExitTrouble) {
        std::fprintf(stderr, "glyphlib: standard output: %s\n", IoErrorWords(kIoWriteError));
        PlatformShutdown();
        return kExitTrouble;
    }
    PlatformShutdown();
    return code;
}
