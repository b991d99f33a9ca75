// main.cpp -- glyphlib: looks at, converts and checks icon library files; one table of commands
// and one of options, by which the arguments are taken and the help is printed, and one place that
// reports a failure and picks the exit code
// SPDX-License-Identifier: MIT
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
#include <initializer_list>
#include <new>

#include <strings.h>

#include "lib/glyphlib.h"
#include "lib/library_file.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run.h"

#ifndef GLYPH_VERSION
// Fallback for a build that defines no version: --version then prints "glyphlib 0".
#define GLYPH_VERSION "0"
#endif

// Exit codes: the command worked; it ran and the answer is "no"; a usage error or a file that
// cannot be read or written.
constexpr int kExitOk = 0;
constexpr int kExitNo = 1;
constexpr int kExitTrouble = 2;

constexpr int kPositionalMax = 64;

// ---- options: one table, by which every command's options are recognised and described

enum OptionId {
    kOptionAscii,
    kOptionOut,
    kOptionIcon,
    kOptionFormat,
    kOptionScale,
    kOptionName,
    kOptionForce,
    kOptionHelp,
    kOptionCount
};

struct Option {
    // The spelling that messages about values use: "--output" with nothing after it is reported as
    // "option -o needs a value". Rows of kOptions are indexed by OptionId, so they must stand in
    // the enum's order.
    const char* name;   // "--icon", "-o"
    const char* alias;  // another spelling ("--output", "-h"), or null
    // True when the option must be given a value, attached or as the next argument; false when
    // giving it one is a usage error.
    bool takes_value;
};

// clang-format off
static const Option kOptions[kOptionCount] = {
    {"--ascii",  nullptr,    false},
    {"-o",       "--output", true},
    {"--icon",   nullptr,    true},
    {"--format", nullptr,    true},
    {"--scale",  nullptr,    true},
    {"--name",   nullptr,    true},
    {"--force",  nullptr,    false},
    {"--help",   "-h",       false},
};
// clang-format on

constexpr unsigned option_bit(OptionId id) {
    // One bit for each id, so a command's options fit in one unsigned. The id must be less than
    // the number of bits in an unsigned.
    return 1u << id;
}

// A command's arguments once its options are taken out.
struct Arguments {
    const char* positional[kPositionalMax];
    int count;
    const char* values[kOptionCount];  // each option's value; "" for one that takes none; null
                                       // when not given
};

// One row of kCommands, from which dispatch, usage lines, help and the check of allowed options
// all work; a new command needs its row and nothing else in this table's readers.
struct Command {
    const char* name;
    int (*run)(const Arguments& arguments);
    const char* usage;    // the arguments after the command's name
    const char* what;     // one line for the overall help
    // An option whose bit is not set here is refused as unknown for this command, even though
    // kOptions has it.
    unsigned options;     // the options it takes (option_bit), --help always
    const char* details;  // its own help after the usage: a line for each option with its default
                          // (starting with a blank), then notes on "-" and the exit status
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
    {"show", show_command, "LIBRARY [N...] [--ascii]",
     "draw the icons (all 32, or those named) with their numbers",
     option_bit(kOptionAscii),
     "  N...          icon numbers, 1 to 32 (default: all 32, in order)\n"
     "  --ascii       rows of \"#\" and \".\" (default on a UTF-8 terminal: half blocks,\n"
     "                two pixel rows to a line; elsewhere always rows)\n"
     "LIBRARY may be \"-\" for standard input.\n"},
    {"dump", dump_command, "LIBRARY",
     "write the library as text to standard output",
     0,
     "LIBRARY may be \"-\" for standard input.\n"},
    {"build", build_command, "TEXT -o LIBRARY [--force]",
     "make a library from its text",
     option_bit(kOptionOut) | option_bit(kOptionForce),
     "  -o LIBRARY    the library to make or replace (\"-\": standard output)\n"
     "  --force       write the library to standard output even when that is a terminal\n"
     "TEXT may be \"-\" for standard input.\n"},
    {"export", export_command,
     "LIBRARY -o OUT [--icon N] [--format png|xbm|c] [--scale K] [--name NAME] [--force]",
     "write one icon, or all 32, as PNG, XBM or a C++ header",
     option_bit(kOptionOut) | option_bit(kOptionIcon) | option_bit(kOptionFormat) |
         option_bit(kOptionScale) | option_bit(kOptionName) | option_bit(kOptionForce),
     "  -o OUT        the file to write (\"-\": standard output, with --format)\n"
     "  --icon N      the icon to write, 1 to 32 (default: all 32: a contact sheet in PNG,\n"
     "                32 bitmaps in XBM, an array in C++)\n"
     "  --format F    png, xbm or c (default: from OUT's suffix, in any case: .png, .xbm,\n"
     "                .h, .hpp or .hh)\n"
     "  --scale K     PNG only: each pixel K x K, K from 1 to 16 (default: 1)\n"
     "  --name NAME   the C++ or XBM name (default: OUT's name without folder and suffix,\n"
     "                made a valid C++ identifier; \"icon\" or \"icons\" for \"-\")\n"
     "  --force       write a PNG to standard output even when that is a terminal\n"
     "LIBRARY may be \"-\" for standard input.\n"},
    {"import", import_command, "IMAGE LIBRARY --icon N [--scale K] [--force]",
     "set icon N from a PNG or XBM image of 24 x 20, or of the icon magnified K times",
     option_bit(kOptionIcon) | option_bit(kOptionScale) | option_bit(kOptionForce),
     "  --icon N      the icon to set, 1 to 32 (no default)\n"
     "  --scale K     take only an image of 24K x 20K pixels, K from 1 to 16 (default: any\n"
     "                such K, told by the image's size; each K x K block is one cell)\n"
     "  --force       write the library to standard output even when that is a terminal\n"
     "IMAGE may be \"-\" for standard input. LIBRARY is made when it does not exist; \"-\"\n"
     "reads it from standard input and writes the result to standard output.\n"},
    {"check", check_command, "LIBRARY...",
     "say whether both programs load each file, and how many icons are blank",
     0,
     "Each LIBRARY gets a line; one may be \"-\" for standard input. Exit status: 0 all\n"
     "load, 1 some are refused, 2 some cannot be read.\n"},
    {"diff", diff_command, "A B [--ascii]",
     "list the icons that differ, with their pictures",
     option_bit(kOptionAscii),
     "  --ascii       rows of \"#\" and \".\" (default on a UTF-8 terminal: half blocks)\n"
     "A or B may be \"-\" for standard input. Exit status: 0 none differ, 1 some do.\n"},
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
    // A null command stands for the program as a whole, as when no known command has been named
    // yet.
    if (command) {
        std::fprintf(to, "usage: glyphlib %s %s\n", command->name, command->usage);
        return;
    }
    std::fprintf(to,
                 "usage: glyphlib COMMAND ARGUMENTS...\n"
                 "       glyphlib help [COMMAND] | -h | --help | --version\n");
}

static void print_help(const Command* command) {
    print_usage(stdout, command);
    if (command) {
        // The table's line, as a sentence, then the details.
        // The table's line as a sentence; the option lines of the details, the help's own, then
        // the details' notes.
        std::printf("\n%c%s.\n\n", std::toupper(static_cast<unsigned char>(command->what[0])),
                    command->what + 1);
        // Finds where the option lines end by skipping each line that starts with a blank. Every
        // such line must end in a newline, since the search result is used unchecked, and a note
        // must not start with a blank or it would count as an option line.
        const char* notes = command->details;
        while (notes[0] == ' ') notes = std::strchr(notes, '\n') + 1;
        // The precision prints just the option lines, so the --help line lands between them and
        // the notes. For "dump", whose details start with "LIBRARY", notes equals details, the
        // precision is 0 and --help is the only option listed.
        std::printf("%.*s  -h, --help    this help\n\n%s", int(notes - command->details),
                    command->details, notes);
        return;
    }
    std::printf("\nLooks at, converts and checks icon library files (32 icons of 24 x 20).\n\n");
    for (const Command& c : kCommands)
        std::printf("  glyphlib %s %s\n      %s\n", c.name, c.usage, c.what);
    std::printf(
        "\nEvery file argument, and -o, may be \"-\" for standard input or output. Options\n"
        "may come anywhere after the command, as --name VALUE or --name=VALUE; \"--\" ends\n"
        "them. \"glyphlib help COMMAND\" or \"glyphlib COMMAND --help\" tells more of each.\n"
        "Exit status: 0 done; 1 the answer is no (check, diff); 2 a usage error, or a file\n"
        "that cannot be read or written.\n");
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

// The option that `arg` names (its part before any "="), or kOptionCount.
static OptionId option_named(const char* arg, size_t length) {
    // Lengths are compared first because `arg` may go on past the name: "--icon=3" arrives with
    // length 6 and matches "--icon". The match is exact, so a shortened "--ico" finds nothing.
    for (int id = 0; id < kOptionCount; ++id) {
        const Option& option = kOptions[id];
        for (const char* spelling : {option.name, option.alias})
            if (spelling && std::strlen(spelling) == length &&
                std::strncmp(spelling, arg, length) == 0)
                return OptionId(id);
    }
    return kOptionCount;
}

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
        // "--name value", "--name=value", and for a one-letter option "-ovalue" too.
        const char* equals = std::strchr(arg, '=');
        size_t name_length = equals ? size_t(equals - arg) : std::strlen(arg);
        const char* attached = equals ? equals + 1 : nullptr;
        OptionId id = option_named(arg, name_length);
        if (id == kOptionCount && arg[1] != '-' && arg[1] != '\0' && !equals) {
            id = option_named(arg, 2);
            if (id != kOptionCount && !kOptions[id].takes_value) id = kOptionCount;
            attached = arg + 2;
            name_length = 2;
        }
        const bool allowed =
            id != kOptionCount && (id == kOptionHelp || (command.options & option_bit(id)));
        if (!allowed) {
            code = usage_error("unknown option %s", arg);
            return false;
        }
        const char* name = kOptions[id].name;
        if (id == kOptionHelp) {
            print_help(&command);
            code = kExitOk;
            return false;
        }
        const char* value = "";
        if (kOptions[id].takes_value) {
            if (attached) {
                value = attached;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                code = usage_error("option %s needs a value", name);
                return false;
            }
        } else if (attached) {
            code = usage_error("option %s takes no value", name);
            return false;
        }
        arguments.values[id] = value;
    }
    return true;
}

static bool given(const Arguments& arguments, OptionId id) {
    return arguments.values[id] != nullptr;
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

// A scale 1..16, or a usage error in `code`.
static bool parse_scale(const char* text, int& scale, int& code) {
    if (parse_whole(text, 1, 16, scale)) return true;
    code = usage_error("scale %s is not a whole number from 1 to 16", text);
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

// Standard input can be read once: two arguments of "-" are a usage error.
static bool standard_input_once(const char* const* names, int count, int& code) {
    int dashes = 0;
    for (int i = 0; i < count; ++i) dashes += std::strcmp(names[i], "-") == 0;
    if (dashes <= 1) return true;
    code = usage_error("standard input (\"-\") can be read only once%s", "");
    return false;
}

// Binary output is not written to a terminal, where it would only garble the screen, unless
// --force: true when `out` may be written.
static bool binary_output_allowed(const Arguments& arguments, const char* out, const char* what,
                                  int& code) {
    if (given(arguments, kOptionForce) || !NamesStandardOutput(out) || !isatty(STDOUT_FILENO))
        return true;
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "is a terminal, and %s is binary: redirect it to a file or a pipe, or give "
                  "--force",
                  what);
    code = trouble("standard output", reason);
    return false;
}

// ---- the pieces the commands share

static bool load(const char* name, IconLibrary& library, int& code) {
    Reason why;
    if (LoadLibrary(name, library, why)) return true;
    code = trouble(InputName(name), why.text);
    return false;
}

// Writes TheOutput to standard output; the exit code.
static int finish_on_standard_output(int code) {
    Reason why;
    if (!WriteOutputTo("-", why)) return trouble("standard output", why.text);
    return code;
}

// Writes TheOutput to `out`; the exit code.
static int finish_on(const char* out) {
    Reason why;
    if (!WriteOutputTo(out, why))
        return trouble(NamesStandardOutput(out) ? "standard output" : out, why.text);
    return kExitOk;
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
    DrawIcons(library, numbers, count, terminal_width(),
              ascii_wanted(given(arguments, kOptionAscii)));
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
    const char* out = arguments.values[kOptionOut];
    if (!out) return usage_error("the library to make is missing (-o LIBRARY)%s", "");
    if (!binary_output_allowed(arguments, out, "a library", code)) return code;
    const char* source = arguments.positional[0];
    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(source, bytes, length, why)) return trouble(InputName(source), why.text);
    static IconLibrary library;
    if (!ReadTextLibrary(reinterpret_cast<const char*>(bytes), length, library, why))
        return trouble(InputName(source), why.text);
    if (!SaveLibrary(out, library, why))
        return trouble(NamesStandardOutput(out) ? "standard output" : out, why.text);
    return kExitOk;
}

enum ExportFormat { kFormatNone, kFormatPng, kFormatXbm, kFormatHeader };

static ExportFormat format_named(const char* name) {
    if (strcasecmp(name, "png") == 0) return kFormatPng;
    if (strcasecmp(name, "xbm") == 0) return kFormatXbm;
    if (strcasecmp(name, "c") == 0) return kFormatHeader;
    return kFormatNone;
}

// The format a suffix names, in any case: .png, .xbm, and .h, .hpp or .hh for a header.
static ExportFormat format_of_suffix(const char* out) {
    const char* dot = std::strrchr(out, '.');
    const char* slash = std::strrchr(out, '/');
    if (!dot || (slash && slash > dot)) return kFormatNone;
    if (strcasecmp(dot, ".png") == 0) return kFormatPng;
    if (strcasecmp(dot, ".xbm") == 0) return kFormatXbm;
    for (const char* header : {".h", ".hpp", ".hh"})
        if (strcasecmp(dot, header) == 0) return kFormatHeader;
    return kFormatNone;
}

// ---- C++ names

constexpr int kNameMax = 200;  // characters of a name made or given

// The words C++ keeps for itself, the kit's namespace, and the names of its types and constants.
static bool is_reserved_word(const char* name) {
    static const char* const kWords[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
        "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
        "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
        "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
        "protected", "public", "register", "reinterpret_cast", "requires", "return", "short",
        "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
        "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
        "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
        "while", "xor", "xor_eq", "main", "glyph", "IconRecord", "kLibraryIcons",
        "kIconRecordBytes"};
    for (const char* word : kWords)
        if (std::strcmp(name, word) == 0) return true;
    return false;
}

static bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `name` may stand as a C++ name of the header: a letter, then letters, digits and single
// underscores, no reserved word.
static bool is_usable_name(const char* name) {
    if (!is_letter(name[0]) || int(std::strlen(name)) > kNameMax) return false;
    for (const char* c = name; *c; ++c) {
        if (!is_letter(*c) && !is_digit(*c) && *c != '_') return false;
        if (c[0] == '_' && c[1] == '_') return false;
    }
    return !is_reserved_word(name);
}

// A C++ name from the output file's name without its folder and suffix ("my-icons.h": my_icons):
// each other character an underscore, no two underscores together; `fallback` ("icon", "icons")
// before a name that starts with no letter, and after a reserved word ("class.h": class_icons).
static void name_from_file(const char* out, const char* fallback, char (&name)[kNameMax + 1]) {
    const char* slash = std::strrchr(out, '/');
    const char* base = slash ? slash + 1 : out;
    const char* dot = std::strrchr(base, '.');
    int length = dot && dot > base ? int(dot - base) : int(std::strlen(base));
    if (std::strcmp(out, "-") == 0) length = 0;
    // Letters and digits kept, every run of other characters one underscore, none at either end.
    char kept[kNameMax - 15];
    int n = 0;
    for (int i = 0; i < length && n < int(sizeof kept) - 1; ++i) {
        const bool plain = is_letter(base[i]) || is_digit(base[i]);
        if (plain)
            kept[n++] = base[i];
        else if (n > 0 && kept[n - 1] != '_')
            kept[n++] = '_';
    }
    while (n > 0 && kept[n - 1] == '_') --n;
    kept[n] = '\0';
    if (n == 0)
        std::snprintf(name, sizeof name, "%s", fallback);
    else if (!is_letter(kept[0]))
        std::snprintf(name, sizeof name, "%s_%s", fallback, kept);
    else if (is_reserved_word(kept))
        std::snprintf(name, sizeof name, "%s_%s", kept, fallback);
    else
        std::snprintf(name, sizeof name, "%s", kept);
}

static int export_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, 1, code)) return code;
    const char* out = arguments.values[kOptionOut];
    if (!out) return usage_error("the file to write is missing (-o OUT)%s", "");
    int number = 0;
    if (given(arguments, kOptionIcon) &&
        !parse_icon_number(arguments.values[kOptionIcon], number, code))
        return code;
    ExportFormat format = kFormatNone;
    if (given(arguments, kOptionFormat)) {
        format = format_named(arguments.values[kOptionFormat]);
        if (format == kFormatNone)
            return usage_error("unknown format %s (png, xbm or c)",
                               arguments.values[kOptionFormat]);
    } else {
        format = format_of_suffix(out);
        if (format == kFormatNone)
            return usage_error(
                "cannot tell the format from the name %s: give --format png, xbm or c", out);
    }
    int scale = 1;
    if (given(arguments, kOptionScale)) {
        if (format != kFormatPng) return usage_error("--scale is for PNG only%s", "");
        if (!parse_scale(arguments.values[kOptionScale], scale, code)) return code;
    }
    char name[kNameMax + 1];
    if (given(arguments, kOptionName)) {
        if (format == kFormatPng) return usage_error("--name is for XBM and C++ only%s", "");
        if (!is_usable_name(arguments.values[kOptionName]))
            return usage_error(
                "--name %s is no usable C++ name: a letter, then letters, digits and single "
                "underscores, and no keyword",
                arguments.values[kOptionName]);
        std::snprintf(name, sizeof name, "%s", arguments.values[kOptionName]);
    } else {
        name_from_file(out, number ? "icon" : "icons", name);
    }
    if (format == kFormatPng && !binary_output_allowed(arguments, out, "a PNG image", code))
        return code;
    static IconLibrary library;
    const char* source = arguments.positional[0];
    if (!load(source, library, code)) return code;

    OutputReset();
    Reason why;
    switch (format) {
        case kFormatPng:
            if (!(number ? WritePngIcon(library.records[number], scale, why)
                         : WritePngSheet(library, scale, why)))
                return trouble(out, why.text);
            break;
        case kFormatXbm:
            if (number) {
                WriteXbmIcon(library.records[number], name);
            } else {
                for (int n = 1; n <= kLibraryIcons; ++n) {
                    char numbered[kNameMax + 8];
                    std::snprintf(numbered, sizeof numbered, "%s_%d", name, n);
                    WriteXbmIcon(library.records[n], numbered);
                }
            }
            break;
        case kFormatHeader:
            if (number)
                WriteHeaderIcon(library.records[number], number, name, InputName(source));
            else
                WriteHeaderLibrary(library, name, InputName(source));
            break;
        case kFormatNone:
            break;
    }
    return finish_on(out);
}

static int import_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 2, 2, code)) return code;
    if (!standard_input_once(arguments.positional, 2, code)) return code;
    if (!given(arguments, kOptionIcon))
        return usage_error("the icon to set is missing (--icon N)%s", "");
    int number = 0;
    if (!parse_icon_number(arguments.values[kOptionIcon], number, code)) return code;
    int scale = 0;
    if (given(arguments, kOptionScale) && !parse_scale(arguments.values[kOptionScale], scale, code))
        return code;
    const char* image = arguments.positional[0];
    const char* target = arguments.positional[1];
    const bool filter = std::strcmp(target, "-") == 0;  // library in, library out
    if (filter && !binary_output_allowed(arguments, "-", "a library", code)) return code;

    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(image, bytes, length, why)) return trouble(InputName(image), why.text);
    IconRecord record;
    switch (ImageKindOf(bytes, length)) {
        case kImagePng:
            if (!ReadPngIcon(bytes, length, record, why, scale))
                return trouble(InputName(image), why.text);
            break;
        case kImageXbm:
            if (!ReadXbmIcon(reinterpret_cast<const char*>(bytes), length, record, why, scale))
                return trouble(InputName(image), why.text);
            break;
        case kImageUnknown:
            return trouble(InputName(image), length == 0 ? "an empty file, not a PNG or XBM image"
                                                         : "not a PNG or XBM image");
    }
    // A library that does not exist yet (or that a link names but is not there) starts as 32
    // blank icons.
    static IconLibrary library;
    struct stat info;
    if (filter || stat(target, &info) == 0 || errno != ENOENT) {
        if (!load(target, library, code)) return code;
    } else {
        std::memset(&library, 0, sizeof library);
    }
    library.records[number] = record;
    if (!SaveLibrary(target, library, why))
        return trouble(filter ? "standard output" : target, why.text);
    return kExitOk;
}

static int count_blank(const IconLibrary& library) {
    static const IconRecord kBlank = {};
    int blank = 0;
    for (int n = 1; n <= kLibraryIcons; ++n)
        blank += std::memcmp(library.records[n].bytes, kBlank.bytes, kIconRecordBytes) == 0;
    return blank;
}

// One file of check: its line on standard output, or its trouble on standard error; the exit
// code for it alone.
static int check_one(const char* name) {
    static IconLibrary library;
    long bytes = 0;
    Reason why;
    const char* shown = InputName(name);
    switch (ReadLibrary(name, library, bytes, why)) {
        case kLibraryUnreadable:
            return trouble(shown, why.text);
        case kLibraryWrongSize:
            if (bytes < 0) {
                OutputText(
                    "%s: refused: it holds more than 1,979 bytes; both programs load a file only "
                    "when it holds 32 records of 60 bytes (1,920 to 1,979 bytes)\n",
                    shown);
            } else {
                const long records = bytes / kRecordSize;
                OutputText(
                    "%s: refused: its %ld bytes hold %ld whole record%s of 60 bytes; both "
                    "programs load a file only when it holds %s\n",
                    shown, bytes, records, records == 1 ? "" : "s", kLibrarySizeWords);
            }
            return kExitNo;
        case kLibraryLoaded:
            break;
    }
    const int blank = count_blank(library);
    OutputText("%s: both programs load it: 32 icons, %d blank", shown, blank);
    const long extra = bytes - kLibraryFileBytes;
    if (extra > 0) OutputText("; the %ld bytes after the 1,920th are never read", extra);
    // A library that may not be written here is shown all the same; a save of the editor then
    // goes to another name.
    if (std::strcmp(name, "-") != 0) {
        RecordFile file;
        const int error = OpenRecordFile(file, name);
        if (error == kIoOk) {
            CloseRecordFile(file);
        } else {
            OutputText(
                "; it is read-only here (%s): the editor shows it, and saves its icons under "
                "another name",
                FileErrorText(error));
        }
    }
    OutputText("\n");
    return kExitOk;
}

static int check_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 1, kPositionalMax, code)) return code;
    if (!standard_input_once(arguments.positional, arguments.count, code)) return code;
    int worst = kExitOk;
    for (int i = 0; i < arguments.count; ++i) {
        // Each line as soon as it is known, in order with the troubles on standard error.
        OutputReset();
        const int result = check_one(arguments.positional[i]);
        const int written = finish_on_standard_output(result);
        if (written > worst) worst = written;
    }
    return worst;
}

static int diff_command(const Arguments& arguments) {
    int code = kExitOk;
    if (!positional_count(arguments, 2, 2, code)) return code;
    if (!standard_input_once(arguments.positional, 2, code)) return code;
    static IconLibrary a, b;
    if (!load(arguments.positional[0], a, code) || !load(arguments.positional[1], b, code))
        return code;
    OutputReset();
    const int differing =
        DrawDifferences(a, b, InputName(arguments.positional[0]),
                        InputName(arguments.positional[1]), ascii_wanted(given(arguments, kOptionAscii)));
    return finish_on_standard_output(differing ? kExitNo : kExitOk);
}

// ---- the program

static const Command* command_named(const char* name) {
    for (const Command& command : kCommands)
        if (std::strcmp(name, command.name) == 0) return &command;
    return nullptr;
}

static int run(int argc, char** argv) {
    if (argc < 2) {
        print_usage(stderr, nullptr);
        return kExitTrouble;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        print_help(nullptr);
        return kExitOk;
    }
    if (std::strcmp(first, "help") == 0) {
        if (argc == 2) {
            print_help(nullptr);
            return kExitOk;
        }
        const Command* command = command_named(argv[2]);
        if (!command || argc > 3)
            return usage_error(command ? "unexpected argument %s" : "unknown command %s",
                               command ? argv[3] : argv[2]);
        print_help(command);
        return kExitOk;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("glyphlib %s\n", GLYPH_VERSION);
        return kExitOk;
    }
    const Command* command = command_named(first);
    if (!command)
        return usage_error(first[0] == '-' ? "unknown option %s" : "unknown command %s", first);
    running = command;
    Arguments arguments;
    int code = kExitOk;
    if (!parse_arguments(*command, argc - 2, argv + 2, arguments, code)) return code;
    return command->run(arguments);
}

// Memory that cannot be had (under `ulimit -v`) is said and ends the run as trouble.
static void out_of_memory() {
    // Written with write() from a fixed array because stdio might itself need memory. A
    // new-handler that returned would be called again by operator new, so this one ends the
    // process; _exit leaves buffered standard output unwritten.
    static const char kText[] = "glyphlib: out of memory\n";
    if (write(STDERR_FILENO, kText, sizeof kText - 1) < 0) {
    }
    PlatformShutdown();
    _exit(kExitTrouble);
}

int main(int argc, char** argv) {
    // Installed before the other calls, so that a failed operator new in them is caught too.
    std::set_new_handler(out_of_memory);
    SetProgramName("glyphlib");
    PlatformStart();  // an interrupted write leaves no new file beside its target
    const int code = run(argc, argv);
    // Cleared so that an errno left by the command is not taken for the flush's; if it is still 0
    // after a failure, the message is "write error".
    errno = 0;
    // Buffered output may fail only here, for instance on a full disk, and then a run that ended
    // in 0 or 1 becomes trouble. One that is already trouble keeps its code without a second
    // message.
    if (std::fflush(stdout) != 0 && code != kExitTrouble) {
        std::fprintf(stderr, "glyphlib: standard output: %s\n",
                     errno ? std::strerror(errno) : "write error");
        PlatformShutdown();
        return kExitTrouble;
    }
    PlatformShutdown();
    return code;
}
