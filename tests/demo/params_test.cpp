// params_test.cpp -- the parameter dialogue: the A/B/C question, typed input, the demo parameter
// file and the built-in set, with the transcripts the user sees
// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo_fixture.h"
#include "platform/headless/script.h"
#include "tests/platform/type_ahead_marks.h"

using namespace glyph;

namespace {

const std::string kMissingLibrary =
    "Program halted. Error: Icon data file not found.\nPress any key ... ";

class ParamsTest : public DemoTest {
protected:
    std::string List() const {
        std::string text;
        for (uint8_t entry : DemoParams.IconList) text += std::to_string(entry) + ",";
        return text + " exit " + std::to_string(DemoParams.ExitPosition);
    }
};

// Keys other than a, b and c (either case) are ignored without a word; the letter shown is the
// upper-case one.
TEST_F(ParamsTest, OnlyABAndCAnswerTheQuestion) {
    WriteTestLibrary("glyphtry.dat");
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    EXPECT_EQ(RunDemo("x1\r\n\033c"), kScriptEndedCode);
    EXPECT_EQ(std::string(HeadlessTranscript()), kDialogueHead + "C\n");
    EXPECT_STREQ(DemoParams.IconFileName, "glyphtry.dat");
    EXPECT_EQ(List(), "8,1,10,20,0, exit 1");
}

TEST_F(ParamsTest, InputThatEndsBeforeAnAnswerEndsTheProgram) {
    EXPECT_EQ(RunDemo("xyz"), 100);
    EXPECT_NE(std::string(HeadlessTranscript()).find("Runtime error 100 at "), std::string::npos);
}

// Typed input: each case gives the keys typed after "a" and the library name line.
struct TypedCase {
    const char* name;
    const char* typed;  // the list and exit position lines
    const char* list;   // IconList and ExitPosition afterwards
    const char* echo;   // what the transcript shows after the list prompt
};

// A failure names its case instead of printing the record's bytes.
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class TypedParams : public ParamsTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedParams, FillTheParameters) {
    const TypedCase& c = GetParam();
    const std::string name = Path("none.dat");
    EXPECT_EQ(RunDemo("a" + name + "\n" + c.typed), kMenuFileNotFound);
    EXPECT_STREQ(DemoParams.IconFileName, name.c_str());
    EXPECT_EQ(List(), c.list);
    // Kept as written: the transcript as it reads.
    // clang-format off
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "A\n"
              "Careful. These data inputs are NOT bullet-proof.\n"
              "Enter icon file name : " + name + "\n"
              "Enter list of icon numbers to use (last should be 0) : " + c.echo + kMissingLibrary);
    // clang-format on
}

// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedParams,
    ::testing::Values(
        // The 12 after the terminating 0 is dropped; entries 4 and 5 are not written.
        TypedCase{"AfterTheZero", "3 7 0 12\n5\n", "3,7,0,0,0, exit 5",
                  "3 7 0 12\nEnter icon position number to use for exit : 5\n"},
        // Five numbers need no 0; the sixth is dropped with the rest of its line.
        TypedCase{"FiveNeedNoZero", "1 2 3 4 5 6\n2 9\n", "1,2,3,4,5, exit 2",
                  "1 2 3 4 5 6\nEnter icon position number to use for exit : 2 9\n"},
        // The list runs across lines with no new prompt.
        TypedCase{"AcrossLines", "4\n\n9\n0\n1\n", "4,9,0,0,0, exit 1",
                  "4\n\n9\n0\nEnter icon position number to use for exit : 1\n"},
        // "$" hexadecimal, signs, and storage modulo 256: -1 is 255, 300 is 44, 256 ends the list.
        TypedCase{"HexSignsModulo256", "$1F +3 -1 300 256\n-255\n", "31,3,255,44,0, exit 1",
                  "$1F +3 -1 300 256\nEnter icon position number to use for exit : -255\n"},
        TypedCase{"Extremes", "$ff 2147483647 -2147483648\n$101\n", "255,255,0,0,0, exit 1",
                  "$ff 2147483647 -2147483648\nEnter icon position number to use for exit : $101\n"},
        // Input that ends reads as 0. The menu error closes the graphics screen, and the text
        // screen's next line is a line of its own.
        TypedCase{"InputEnds", "6", "6,0,0,0,0, exit 0",
                  "6\nEnter icon position number to use for exit : \n"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });
// clang-format on

// Each prompt and question starts from a clean slate on a terminal ("|" marks where typed-ahead
// input is dropped); the icon numbers, which may run over several lines with no new prompt, keep
// what was typed ahead.
TEST_F(ParamsTest, EachPromptDropsWhatWasTypedBeforeIt) {
    const std::string name = Path("none.dat");
    EXPECT_EQ(RunDemo("xa" + name + "\n4\n\n9\n0\n1\n"), kMenuFileNotFound);
    // Kept as written: the transcript as it reads.
    // clang-format off
    EXPECT_EQ(TranscriptWithDiscards(),
              kDialogueHead + "|A\nCareful. These data inputs are NOT bullet-proof.\n"
              "Enter icon file name : |" + name + "\n"
              "Enter list of icon numbers to use (last should be 0) : |4\n\n9\n0\n"
              "Enter icon position number to use for exit : |1\n" + kMissingLibrary + "|");
    // clang-format on
}

// The rest of the transcript is an icon menu error; these stop earlier, at the bad number.
TEST_F(ParamsTest, ABadTypedNumberEndsWithError106) {
    for (const char* typed : {"abc\n", "2147483648\n", "12x\n", "$\n", "+\n", "1 2 -\n"}) {
        SCOPED_TRACE(typed);
        HeadlessReset();
        EXPECT_EQ(RunDemo(std::string("aname\n") + typed), 106);
        const std::string transcript = HeadlessTranscript();
        EXPECT_EQ(transcript.rfind(kDialogueHead, 0), 0u);
        EXPECT_NE(transcript.find("Runtime error 106 at "), std::string::npos);
        EXPECT_EQ(transcript.find("Program halted"), std::string::npos);
    }
}

TEST_F(ParamsTest, ABadExitPositionEndsWithError106) {
    EXPECT_EQ(RunDemo("aname\n1 0\nend\n"), 106);
    EXPECT_EQ(List(), "1,0,0,0,0, exit 0");
}

// Choice B: each case gives the parameter file after its first line "LIB".
struct FileCase {
    const char* name;
    std::string bytes;      // the whole file
    std::string file_name;  // IconFileName afterwards
    const char* list;
    const char* echo;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

class FileParams : public ParamsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileParams, FillTheParameters) {
    const FileCase& c = GetParam();
    WriteFile("params.txt", c.bytes);
    const std::string name = Path("params.txt");
    EXPECT_EQ(RunDemo("B" + name + "\n"), kMenuFileNotFound);
    EXPECT_EQ(std::string(DemoParams.IconFileName), c.file_name);
    EXPECT_EQ(List(), c.list);
    // Closing the graphics screen for the menu error ends the line of the echo.
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "B\nEnter file name with menu parameters : " + name + "\n" + c.echo +
                  "\n" + kMissingLibrary);
}

const std::string kLongName(300, 'n');
// A name of `count` characters, nearly all "é" of two bytes (255 of them are 509 bytes), with a
// "/" after every hundredth, so that no part of it is longer than a file name may be.
std::string Accents(int count) {
    std::string name;
    for (int i = 1; i <= count; ++i) name += i % 101 == 0 ? "/" : "\xC3\xA9";
    return name;
}

// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FileParams,
    ::testing::Values(
        FileCase{"CrLf", "LIB\r\n8 1 10 20 0\r\n1\r\n", "LIB", "8,1,10,20,0, exit 1", "@8@1@10@20@0"},
        FileCase{"LoneCr", " LIB \r8\r1 0\r2 7\r", " LIB ", "8,1,0,0,0, exit 2", "@8@1@0"},
        // A line feed alone ends a line too, as the files of this system's own editors have it.
        FileCase{"LoneLf", "LIB\n8 1 0\n2\n", "LIB", "8,1,0,0,0, exit 2", "@8@1@0"},
        FileCase{"LfCr", "LIB\n\r8 1 0\n2\n", "LIB", "8,1,0,0,0, exit 2", "@8@1@0"},
        // Ctrl-Z ends the file: the numbers after it are never seen.
        FileCase{"CtrlZ", "LIB\r\n8 1\x1a 10 20 0\r\n1\r\n", "LIB", "8,1,0,0,0, exit 0", "@8@1@0"},
        FileCase{"CtrlZInName", "LI\x1a" "B\r\n8 0 1\r\n", "LI", "0,0,0,0,0, exit 0", "@0"},
        FileCase{"FirstLineOf255", kLongName.substr(0, 255) + "\r\n3 0\r\n4\r\n",
                 kLongName.substr(0, 255), "3,0,0,0,0, exit 4", "@3@0"},
        // The 255 are characters: 130 or 255 of "é" are kept whole.
        FileCase{"FirstLineOf130TwoByteCharacters", Accents(130) + "\r\n3 0\r\n4\r\n", Accents(130),
                 "3,0,0,0,0, exit 4", "@3@0"},
        FileCase{"FirstLineOf255TwoByteCharacters", Accents(255) + "\r\n3 0\r\n4\r\n", Accents(255),
                 "3,0,0,0,0, exit 4", "@3@0"},
        FileCase{"OnlyFirstLine", "LIB", "LIB", "0,0,0,0,0, exit 0", "@0"},
        FileCase{"OnlyFirstLineEnded", "LIB\r\n", "LIB", "0,0,0,0,0, exit 0", "@0"},
        // Five numbers: the sixth is the exit position; tabs and blank lines separate numbers.
        FileCase{"FiveNumbers", "LIB\r\n1\t2 3\r\n\r\n4 5 6 7\r\n", "LIB", "1,2,3,4,5, exit 6",
                 "@1@2@3@4@5"},
        FileCase{"Modulo256", "LIB\r\n300 $1f -1 0\r\n257\r\n", "LIB", "44,31,255,0,0, exit 1",
                 "@44@31@255@0"},
        FileCase{"ZeroBy256", "LIB\r\n5 512\r\n2\r\n", "LIB", "5,0,0,0,0, exit 2", "@5@0"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ParamsTest, ABadNumberInTheFileEndsWithError106) {
    for (const char* numbers : {"8 abc 0\r\n1\r\n", "8 2147483648\r\n", "1 0\r\nx\r\n"}) {
        SCOPED_TRACE(numbers);
        HeadlessReset();
        WriteFile("params.txt", std::string("LIB\r\n") + numbers);
        EXPECT_EQ(RunDemo("b" + Path("params.txt") + "\n"), 106);
        EXPECT_NE(std::string(HeadlessTranscript()).find("Runtime error 106 at "),
                  std::string::npos);
    }
}

TEST_F(ParamsTest, AMissingParameterFileEndsWithCode1AfterAKey) {
    for (const std::string& name : {Path("absent.txt"), Path("no/such/dir.txt"), std::string()}) {
        SCOPED_TRACE(name);
        HeadlessReset();
        EXPECT_EQ(RunDemo("b" + name + "\nk"), 1);
        EXPECT_EQ(std::string(HeadlessTranscript()),
                  kDialogueHead + "B\nEnter file name with menu parameters : " + name + "\n" +
                      "No such file. Aborting program.  Press any key .. ");
    }
}

// A parameter file that is there but gives no parameters is named with the reason, and the
// program ends as for a missing one; a name is never cut into the name of another file, and
// nothing past the parameters is read (a 20 GB file answers at once).
TEST_F(ParamsTest, AParameterFileThatGivesNoParametersIsNamedWithTheReason) {
    WriteFile("long.txt", kLongName + "\r\n1 0\r\n2\r\n");
    WriteFile("accents.txt", Accents(256) + "\r\n1 0\r\n2\r\n");
    mkdir(Path("folder").c_str(), 0755);
    mkdir(Path("folder\x07\x1B[2J").c_str(), 0755);
    const std::string huge = Path("huge.txt");
    WriteFile("huge.txt", "");
    ASSERT_EQ(truncate(huge.c_str(), 20LL << 30), 0);  // sparse: 20 GB of zero bytes
    const std::string done = "Aborting program.  Press any key .. ";
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        std::string name;
        std::string words;
    } const cases[] = {
        {Path("long.txt"), ": its first line is longer than the 255 characters of a file name\n"},
        {huge, ": its first line is longer than the 255 characters of a file name\n"},
        {Path("accents.txt"), ": its first line is longer than the 255 characters of a file name\n"},
        {Path("folder"), ": is a directory\n"},
        {Path("folder\x07\x1B[2J"), ": is a directory\n"},
        {"/dev/zero", ": not a file but a device or socket\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessReset();
        EXPECT_EQ(RunDemo("b" + c.name + "\nk"), 1);
        // A name a terminal would act on is echoed and named quoted.
        const std::string shown = c.name.find('\x1B') == std::string::npos
                                      ? c.name
                                      : "$'" + Path("folder") + "\\a\\033[2J'";
        EXPECT_EQ(std::string(HeadlessTranscript()),
                  kDialogueHead + "B\nEnter file name with menu parameters : " + shown + "\n" +
                      shown + c.words + done);
    }
}

// A piped name longer than a typed line holds (126 characters) is refused whole, said in words,
// and the prompt comes again: cut, it was the name of another library, here one that is there.
TEST_F(ParamsTest, APipedNamePastWhatALineHoldsIsRefusedWholeAndAskedAgain) {
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    const std::string cut(126, 'n');
    WriteTestLibrary(cut);
    const std::string refused =
        cut + "...\nThe answer is longer than the 126 characters it may have, and is not used.\n";
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        const char* keys;
        const char* prompt;
        std::string after;  // typed after the second answer
        int code;
        std::string ending;
    } const cases[] = {
        {"a", "Careful. These data inputs are NOT bullet-proof.\nEnter icon file name : ", "\n4 0\n1\n",
         kMenuFileNotFound, ""},
        {"b", "Enter file name with menu parameters : ", "\nk", 1,
         "No such file. Aborting program.  Press any key .. "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HeadlessReset();
        const std::string prompt = c.prompt;
        const std::string again = prompt.substr(prompt.find("Enter"));
        EXPECT_EQ(RunDemo(c.keys + cut + "m\nabsent" + c.after), c.code);
        const std::string transcript = HeadlessTranscript();
        EXPECT_EQ(transcript.rfind(kDialogueHead + UpCase(c.keys[0]) + "\n" + prompt + refused +
                                       again + "absent\n" + c.ending,
                                   0),
                  0u)
            << transcript;
        EXPECT_STRNE(DemoParams.IconFileName, cut.c_str());
    }
}

// The parameters start afresh on every run: the entries that a short list does not write are 0,
// not what an earlier run left.
TEST_F(ParamsTest, EachRunStartsFromFreshParameters) {
    RunDemo("aname\n1 2 3 4 5\n9\n");
    EXPECT_EQ(List(), "1,2,3,4,5, exit 9");
    HeadlessReset();
    RunDemo("aother\n7 0\n3\n");
    EXPECT_STREQ(DemoParams.IconFileName, "other");
    EXPECT_EQ(List(), "7,0,0,0,0, exit 3");
}

// glyphtry FILE: the parameter file from the command line answers B and the file name prompt.
// Each case runs twice, typed and given: the transcripts, the exit codes and the parameters are
// the same.
TEST_F(ParamsTest, AGivenParameterFileAnswersBAsIfTyped) {
    WriteTestLibrary("icons.lib");
    WriteFile("menu.par", Path("icons.lib") + "\r\n3 17 0\r\n2\r\n");
    WriteFile("bad.par", "LIB\r\n8 x\r\n");
    mkdir(Path("folder").c_str(), 0755);
    // The second icon of the menu, then the first: the exit position 2 ends it.
    const std::vector<ScriptStep> clicks = {Reading(20, 20, 1), Reading(20, 20, 0),
                                            Reading(20, 45, 1), Reading(20, 45, 0)};
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        std::string name;
        const char* rest;  // typed after the name
        std::vector<ScriptStep> script;
    } const cases[] = {
        {  Path("menu.par"),  "", clicks},
        {Path("absent.par"), "k",     {}},
        {   Path("bad.par"),  "",     {}},
        {    Path("folder"), "k",     {}},
        {                "", "k",     {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessReset();
        const int typed_code = RunDemo("b" + c.name + "\n" + c.rest, c.script);
        const std::string typed = HeadlessTranscript();
        const std::string typed_params = std::string(DemoParams.IconFileName) + " " + List();
        HeadlessReset();
        CommandLineParamFile = c.name.c_str();
        const int given_code = RunDemo(c.rest, c.script);
        CommandLineParamFile = nullptr;
        EXPECT_EQ(given_code, typed_code);
        EXPECT_EQ(std::string(HeadlessTranscript()), typed);
        EXPECT_EQ(std::string(DemoParams.IconFileName) + " " + List(), typed_params);
    }
    // The menu's run: icons 3 and 17, the second chosen.
    HeadlessReset();
    CommandLineParamFile = cases[0].name.c_str();
    EXPECT_EQ(RunDemo("", clicks), 0);
    CommandLineParamFile = nullptr;
    EXPECT_EQ(List(), "3,17,0,0,0, exit 2");
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "B\nEnter file name with menu parameters : " + cases[0].name +
                  "\n@3@17@0\n");
}

// A name of up to 255 characters is taken, more than a typed line holds; a longer one, or one with
// a control character, is refused with exit code 2 before anything is asked.
TEST_F(ParamsTest, AGivenParameterFileNameIsTakenWholeOrRefused) {
    const std::string fits = Path(std::string(255 - Path("").size(), 'p'));
    ASSERT_EQ(fits.size(), 255u);
    HeadlessReset();
    CommandLineParamFile = fits.c_str();
    EXPECT_EQ(RunDemo("k"), 1);
    CommandLineParamFile = nullptr;
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "B\nEnter file name with menu parameters : " + fits + "\n" +
                  "No such file. Aborting program.  Press any key .. ");
    for (const std::string& name :
         {fits + "p", std::string("menu\x1b[2J.par"), std::string("menu\r.par"),
          std::string("menu\302\2332J.par"), std::string("menu\xe2\x80\xae.par"),
          std::string("menu\xff.par")}) {
        HeadlessReset();
        CommandLineParamFile = name.c_str();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunDemo("k"), 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "glyphtry: the file name given cannot answer the parameter file prompt, which "
                  "takes at most 255 characters and none that a terminal would act on (control "
                  "characters, direction marks, bytes that are no UTF-8)\n");
        CommandLineParamFile = nullptr;
        EXPECT_EQ(std::string(HeadlessTranscript()), "");
    }
}

}  // namespace
