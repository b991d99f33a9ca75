// params.cpp -- the demonstration's parameter dialogue: typed in, read from a demo parameter file,
// or the built-in set
// SPDX-License-Identifier: MIT
#include <cstring>

#include "demo/demo.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"

DemoParamsRecord DemoParams = {};
static_assert(sizeof DemoParams.IconFileName >= kTextLineBytes,
              "a file's first line fits the name");
const char* CommandLineParamFile = nullptr;

// Choice B's file name and file. The file record holds a read buffer of several kilobytes, so it
// lives here rather than on the stack.
static struct {
    char file_name[kDemoFileNameBytes];
    TextFile file;
} param_file = {};

static void write_line(const char* text) {
    WriteText(text);
    WriteLineBreak();
}

// Ends the program after a key, for a parameter file that gives no parameters: one that is not
// there (`reason` null), or one that is there, named with `reason`.
[[noreturn]] static void stop(const char* name, const char* reason) {
    if (reason) {
        static QuotedName quoted;
        WriteText(QuoteName(name, quoted));
        WriteText(": ");
        write_line(reason);
        WriteText("Aborting program.  Press any key .. ");
    } else {
        WriteText("No such file. Aborting program.  Press any key .. ");
    }
    ReadKey();
    EndProgram(1);
}

static void read_typed_params() {
    write_line("Careful. These data inputs are NOT bullet-proof.");
    // A name too long is refused whole, never cut into another one: the prompt comes again.
    do {
        WriteText("Enter icon file name : ");
    } while (!ReadWholeLine(DemoParams.IconFileName, kDemoFileNameMax));

    // The list may run across several typed lines; whatever follows its end on the last one is
    // dropped, so a stray number cannot become the exit position.
    WriteText("Enter list of icon numbers to use (last should be 0) : ");
    for (int k = 1; k <= kMenuListLength; ++k) {
        DemoParams.IconList[k - 1] = static_cast<uint8_t>(ReadNumber());
        if (DemoParams.IconList[k - 1] == 0) break;
    }
    DiscardRestOfLine();

    WriteText("Enter icon position number to use for exit : ");
    DemoParams.ExitPosition = static_cast<uint8_t>(ReadNumber());
    DiscardRestOfLine();
}

static void read_param_file() {
    if (CommandLineParamFile) {
        WriteText("Enter file name with menu parameters : ");
        AnswerLine(param_file.file_name, kDemoFileNameMax, CommandLineParamFile);
    } else {
        // A name too long is refused whole, never cut into another one: the prompt comes again.
        do {
            WriteText("Enter file name with menu parameters : ");
        } while (!ReadWholeLine(param_file.file_name, kDemoFileNameMax));
    }
    const char* name = param_file.file_name;

    const int error = OpenTextFile(param_file.file, name);
    // A file that is there but cannot be read is told as such, with the system's reason.
    if (error != kIoOk) stop(name, FileMissing(error) ? nullptr : FileErrorText(error));

    CheckIo(ReadTextLine(param_file.file, DemoParams.IconFileName), "read", name);
    if (param_file.file.line_cut) {
        // A name is never cut into the name of another file.
        CloseTextFile(param_file.file);
        stop(name, "its first line is longer than the 255 characters of a file name");
    }
    CheckIo(SkipToNextLine(param_file.file), "read", name);

    // Each stored number is echoed after an "@", so the user sees the list as it was taken.
    for (int k = 1; k <= kMenuListLength; ++k) {
        int32_t value = 0;
        CheckIo(ReadTextNumber(param_file.file, value), "read", name);
        DemoParams.IconList[k - 1] = static_cast<uint8_t>(value);
        WriteChar('@');
        WriteUInt(DemoParams.IconList[k - 1]);
        if (DemoParams.IconList[k - 1] == 0) break;
    }

    int32_t exit_position = 0;
    CheckIo(ReadTextNumber(param_file.file, exit_position), "read", name);
    DemoParams.ExitPosition = static_cast<uint8_t>(exit_position);
    // The rest of the file is never read: it holds nothing that is used.
    CheckIo(CloseTextFile(param_file.file), "close", name);
}

static void set_built_in_params() {
    std::strcpy(DemoParams.IconFileName, "glyphtry.dat");
    const uint8_t list[kMenuListLength] = {8, 1, 10, 20, 0};
    std::memcpy(DemoParams.IconList, list, sizeof list);
    DemoParams.ExitPosition = 1;
}

void ReadDemoParams() {
    ClearScreen();
    write_line("Icon menu procedures require data input as follows:");
    write_line("    Path & file name of icons created by glyphwr program.");
    write_line("    List of icon numbers from file to be used (an array of bytes).");
    write_line("       Maximum of 5 can be used.");
    write_line("    Icon position in display to be used as exit.");
    write_line("       (See details in GLYPHMNU.DOC file.)");
    write_line("Source for above data can be:");
    WriteText("    A: User input    B: Text file    C: Programmed    (A/B/C) ? ");

    // Any other key is ignored without a word; the console ends the program if input runs out. A
    // parameter file on the command line is the answer B.
    char choice = CommandLineParamFile ? 'B' : ' ';
    while (choice != 'A' && choice != 'B' && choice != 'C')
        choice = UpCase(static_cast<char>(ReadKey()));
    WriteChar(choice);
    WriteLineBreak();

    switch (choice) {
        case 'A': read_typed_params(); break;
        case 'B': read_param_file(); break;
        default: set_built_in_params(); break;
    }
}
