// main.cpp -- glyphlib's tables of options and commands, its help, and main, which runs a command
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "glyphlib/command.h"
#include "platform/program.h"
#include "platform/run.h"

#ifndef GLYPH_VERSION
// Used when the build defines no version. It has to be a string, because --version prints it
// through %s.
#define GLYPH_VERSION "0"
#endif

// ---- options: one table, by which every command's options are recognised and described

struct Option {
    const char* name;   // "--icon", "-o"
    const char* alias;  // another spelling ("--output", "-h"), or null
    // True makes the parser use up a value, either attached or the whole next argument; false
    // makes an attached value a usage error.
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
    // One bit for each option id, so a command's options fit in one unsigned mask. Ids must stay
    // below the width of unsigned, or the shift is undefined.
    return 1u << id;
}

// One row of the command table. The same row drives dispatch, the check of which options are
// allowed, and both forms of help, so a new command needs only a row and its function.
struct Command {
    const char* name;
    // What it returns becomes the exit status, unless the last flush of standard output fails in
    // main.
    int (*run)(const Arguments& arguments);
    const char* usage;    // the arguments after the command's name
    // Starts in lower case and has no full stop: print_help adds both when it shows the line as a
    // sentence, and the overall help prints it as it stands.
    const char* what;     // one line for the overall help
    unsigned options;     // the options it takes (option_bit), --help always
    const char* details;  // its own help after the usage: a line for each option with its default
                          // (starting with a blank), then notes on "-" and the exit status
};

// clang-format off
static const Command kCommands[] = {
    {"show", ShowCommand, "LIBRARY [N...] [--ascii]",
     "draw the icons (all 32, or those named) with their numbers",
     option_bit(kOptionAscii),
     "  N...          icon numbers, 1 to 32 (default: all 32, in order)\n"
     "  --ascii       rows of \"#\" and \".\" (default on a UTF-8 terminal: half blocks,\n"
     "                two pixel rows to a line; elsewhere always rows)\n"
     "LIBRARY may be \"-\" for standard input.\n"},
    {"dump", DumpCommand, "LIBRARY",
     "write the library as text to standard output",
     0,
     "LIBRARY may be \"-\" for standard input.\n"},
    {"build", BuildCommand, "TEXT -o LIBRARY [--force]",
     "make a library from its text",
     option_bit(kOptionOut) | option_bit(kOptionForce),
     "  -o LIBRARY    the library to make or replace (\"-\": standard output)\n"
     "  --force       write the library to standard output even when that is a terminal\n"
     "TEXT may be \"-\" for standard input.\n"},
    {"export", ExportCommand,
     "LIBRARY -o OUT [--icon N] [--format png|pbm|pbm-plain|xbm|c] [--scale K] [--name NAME] "
     "[--force]",
     "write one icon, or all 32, as PNG, PBM, XBM or a C++ header",
     option_bit(kOptionOut) | option_bit(kOptionIcon) | option_bit(kOptionFormat) |
         option_bit(kOptionScale) | option_bit(kOptionName) | option_bit(kOptionForce),
     "  -o OUT        the file to write (\"-\": standard output, with --format)\n"
     "  --icon N      the icon to write, 1 to 32 (default: all 32: a contact sheet in PNG\n"
     "                and PBM, 32 bitmaps in XBM, an array in C++)\n"
     "  --format F    png, pbm (raw), pbm-plain, xbm or c (default: from OUT's suffix, in\n"
     "                any case: .png, .pbm, .xbm, .h, .hpp or .hh)\n"
     "  --scale K     PNG and PBM only: each pixel K x K, K from 1 to 16 (default: 1)\n"
     "  --name NAME   the C++ or XBM name (default: OUT's name without folder and suffix,\n"
     "                made a valid C++ identifier; \"icon\" or \"icons\" for \"-\")\n"
     "  --force       write a PNG or a raw PBM to standard output even when that is a\n"
     "                terminal\n"
     "LIBRARY may be \"-\" for standard input.\n"},
    {"import", ImportCommand, "IMAGE LIBRARY --icon N [--scale K] [--force]",
     "set icon N from a PNG, XBM or PBM image of 24 x 20, or of the icon magnified K times",
     option_bit(kOptionIcon) | option_bit(kOptionScale) | option_bit(kOptionForce),
     "  --icon N      the icon to set, 1 to 32 (no default)\n"
     "  --scale K     take only an image of 24K x 20K pixels, K from 1 to 16 (default: any\n"
     "                such K, told by the image's size; each K x K block is one cell)\n"
     "  --force       write the library to standard output even when that is a terminal\n"
     "IMAGE may be \"-\" for standard input. LIBRARY is made when it does not exist; \"-\"\n"
     "reads it from standard input and writes the result to standard output.\n"},
    {"check", CheckCommand, "LIBRARY...",
     "say whether both programs load each file, and how many icons are blank",
     0,
     "Each LIBRARY gets a line; one may be \"-\" for standard input. Exit status: 0 all\n"
     "load, 1 some are refused, 2 some cannot be read.\n"},
    {"diff", DiffCommand, "A B [--ascii]",
     "list the icons that differ, with their pictures",
     option_bit(kOptionAscii),
     "  --ascii       rows of \"#\" and \".\" (default on a UTF-8 terminal: half blocks)\n"
     "A or B may be \"-\" for standard input. Exit status: 0 none differ, 1 some do.\n"},
    {"thumbnail", ThumbnailCommand, "LIBRARY SIZE -o PNG [--force]",
     "draw the 32 icons as a PNG no larger than SIZE x SIZE, for file managers",
     option_bit(kOptionOut) | option_bit(kOptionForce),
     "  SIZE          the largest width and height, 1 to 65535: four columns of eight\n"
     "                tiles, magnified by the largest whole factor up to 16 that fits, or\n"
     "                reduced (in grey) below 178\n"
     "  -o PNG        the picture to write (\"-\": standard output)\n"
     "  --force       write the PNG to standard output even when that is a terminal\n"
     "LIBRARY may be \"-\" for standard input, or a file:/// URI. The desktop's thumbnailer\n"
     "runs \"glyphlib thumbnail %i %s -o %o\".\n"},
};
// clang-format on

// ---- help

static void print_help(const Command* command) {
    // Must come before PrintUsage, which is given no command of its own. Null for both stands for
    // the program as a whole.
    SetCommandUnderWay(command ? command->name : nullptr, command ? command->usage : nullptr);
    PrintUsage(stdout);
    if (command) {
        // The table's line as a sentence; the option lines of the details, the help's own, then
        // the details' notes.
        std::printf("\n%c%s.\n\n", std::toupper(static_cast<unsigned char>(command->what[0])),
                    command->what + 1);
        // Steps over each line that starts with a blank, continuation lines included, to find
        // where the notes begin. Every such line must end in a newline, or strchr returns null.
        // For "dump" the details start with "L", so notes equals details and no option lines are
        // printed before the one for --help.
        const char* notes = command->details;
        while (notes[0] == ' ') notes = std::strchr(notes, '\n') + 1;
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

// ---- arguments

// The option that `arg` names (its part before any "="), or kOptionCount.
static OptionId option_named(const char* arg, size_t length) {
    // The index in kOptions is the option's id, so the table must keep the order of OptionId; a
    // row out of place would give one option the value of another.
    for (int id = 0; id < kOptionCount; ++id) {
        const Option& option = kOptions[id];
        // Length and characters must both match, so "--ico" and "--iconic" are not "--icon". The
        // length is passed in because in "--icon=5" the name ends at the "=", not at a terminator.
        for (const char* spelling : {option.name, option.alias})
            if (spelling && std::strlen(spelling) == length &&
                std::strncmp(spelling, arg, length) == 0)
                return OptionId(id);
    }
    // Stands for "no such option". It is one past the table's last row, so callers must test for
    // it before they index kOptions.
    return kOptionCount;
}

// Takes the options the command allows out of argv, whose room then holds the other arguments in
// order, as many as there are; false after reporting a usage error in `code`, or after the help
// (code 0).
static bool parse_arguments(const Command& command, int argc, char** argv, Arguments& arguments,
                            int& code) {
    // Leaves every value null, which is how an option that was not given differs from a flag that
    // was, whose value is an empty string.
    std::memset(&arguments, 0, sizeof arguments);
    // The positional arguments are packed into the front of argv itself, with no copy. From
    // "--ascii lib 3" the array begins "lib", "3" and count is 2; what lies past count is left
    // over and means nothing.
    arguments.positional = argv;
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        char* arg = argv[i];
        // A lone "-" is a file argument, not an option. After "--" everything is positional, so a
        // file whose name starts with "-" can still be given.
        if (options_end || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            argv[arguments.count++] = arg;  // never past i, the one just read
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        // "--name value", "--name=value", and for a one-letter option "-ovalue" too.
        const char* equals = std::strchr(arg, '=');
        // For "--scale=4" the name is the first 7 characters and attached points at "4". "--name="
        // attaches an empty value, which still counts as given and does not use up the next
        // argument.
        size_t name_length = equals ? size_t(equals - arg) : std::strlen(arg);
        const char* attached = equals ? equals + 1 : nullptr;
        OptionId id = option_named(arg, name_length);
        // Tried only when the whole word is no option. "-oout.png" is looked up again as "-o" with
        // "out.png" attached. "-hx" finds "-h", which takes no value, and so goes back to being
        // unknown.
        if (id == kOptionCount && arg[1] != '-' && arg[1] != '\0' && !equals) {
            id = option_named(arg, 2);
            if (id != kOptionCount && !kOptions[id].takes_value) id = kOptionCount;
            attached = arg + 2;
            name_length = 2;
        }
        // The test against kOptionCount comes first so that the mask is never asked about an id
        // that is no option. Help is let through here because the commands' masks leave it out.
        const bool allowed =
            id != kOptionCount && (id == kOptionHelp || (command.options & option_bit(id)));
        if (!allowed) {
            code = UsageError("unknown option %s", arg);
            return false;
        }
        const char* name = kOptions[id].name;
        // Help ends the parsing at once, so arguments after it are not checked, while a mistake
        // before it is reported instead.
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
                // The next argument is taken whatever it looks like: "-o -" names standard output,
                // and "--name --force" gives the name "--force". Moving i on keeps the value from
                // being read again as an argument.
                value = argv[++i];
            } else {
                // Names the option as the table spells it, so a bare "--output" at the end is
                // reported as "-o".
                code = UsageError("option %s needs a value", name);
                return false;
            }
        } else if (attached) {
            code = UsageError("option %s takes no value", name);
            return false;
        }
        // A repeated option simply overwrites, so the last one counts. The pointer goes into argv
        // or to a literal, so nothing has to be freed.
        arguments.values[id] = value;
    }
    return true;
}

// ---- the program

static const Command* command_named(const char* name) {
    // Only a full, exact name matches; abbreviations are not accepted.
    for (const Command& command : kCommands)
        if (std::strcmp(name, command.name) == 0) return &command;
    return nullptr;
}

// Settles the forms that need no command first (none at all, help, version), then looks up the
// command, parses its arguments and runs it. Its result is the exit status.
static int run(int argc, char** argv) {
    if (argc < 2) {
        // Usage goes to standard error with a failing status here, because nothing was asked for;
        // help that was asked for goes to standard output with success.
        PrintUsage(stderr);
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
        // An unknown command is reported ahead of a surplus argument. argv[3] is used only when
        // the command is known, and then argc > 3 guarantees that it is there.
        if (!command || argc > 3)
            return UsageError(command ? "unexpected argument %s" : "unknown command %s",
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
        return UsageError(first[0] == '-' ? "unknown option %s" : "unknown command %s", first);
    // Set before the arguments are parsed, so that the command is already known when a usage error
    // in them is reported.
    SetCommandUnderWay(command->name, command->usage);
    Arguments arguments;
    int code = kExitOk;
    // Skips the program's name and the command's. False covers both a usage error and help already
    // printed; code tells them apart.
    if (!parse_arguments(*command, argc - 2, argv + 2, arguments, code)) return code;
    return command->run(arguments);
}

// Memory that cannot be had (under `ulimit -v`) is said and ends the run as trouble.
static void out_of_memory() {
    // A fixed text and a plain write need no memory, which has just run out. The length leaves out
    // the terminating zero.
    static const char kText[] = "glyphlib: out of memory\n";
    if (write(STDERR_FILENO, kText, sizeof kText - 1) < 0) {
    }
    // Called by hand because _exit runs no exit handlers. It does not flush stdio either, so text
    // still buffered for standard output is dropped.
    PlatformShutdown();
    _exit(kExitTrouble);
}

int main(int argc, char** argv) {
    SetProgramName("glyphlib");
    KeepStandardDescriptorsOpen();
    // Only operator new calls this handler. It must not return without freeing memory, since new
    // would then try again and call it without end; ending the process meets that.
    std::set_new_handler(out_of_memory);
    PlatformStart();  // an interrupted write leaves no new file beside its target
    const int code = run(argc, argv);
    // Clears what the command may have left behind. If an earlier write failed but this flush
    // succeeds, errno stays 0 and the message falls back to "write error".
    errno = 0;
    // The flush is on the left so that it runs whatever the code is, and finds a full disk that
    // buffering had hidden. A lost output turns 0 or 1 into trouble; a run that already ended in
    // trouble keeps its status without a second message.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && code != kExitTrouble) {
        std::fprintf(stderr, "glyphlib: standard output: %s\n",
                     errno ? SystemErrorWords(errno) : "write error");
        PlatformShutdown();
        return kExitTrouble;
    }
    PlatformShutdown();
    return code;
}
