// file_argument_test.cpp -- glyphwr FILE: the name from the command line answers the load prompt
// as if it had been typed, and a name that the prompt could not take is refused before anything
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless/script.h"
#include "tests/editor/session.h"

using namespace glyph;

namespace {

// The editor's outcome: what a user would see and what is left on disk.
struct Outcome {
    int code;
    std::string transcript;
    std::string errors;
    std::string library_name;
    std::vector<std::string> files;
    std::vector<uint8_t> saved;  // the file named `look_at`
};

class FileArgumentTest : public ::testing::Test {
protected:
    ScratchFolder folder;

    // Runs the editor on a folder holding only the test library lib.icn; `given` (or null) is the
    // name on the command line, `input` what is typed.
    Outcome Run(const char* given, const std::string& input, const PointerScript& script,
                const std::string& look_at, bool utf8 = false) {
        for (const std::string& name : FolderEntries(folder.Path()))
            EXPECT_EQ(unlink(folder.File(name).c_str()), 0);
        WriteBytes(folder.File("lib.icn"), TestLibrary().bytes);
        CommandLineLibrary = given;
        HeadlessReset();
        HeadlessSetUtf8(utf8);
        HeadlessSetInput(input.c_str());
        HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
        ::testing::internal::CaptureStderr();
        Outcome outcome;
        outcome.code = GlyphwrMain();
        outcome.errors = ::testing::internal::GetCapturedStderr();
        CommandLineLibrary = nullptr;
        outcome.transcript = HeadlessTranscript();
        outcome.library_name = LibraryFileName;
        outcome.files = FolderEntries(folder.Path());
        outcome.saved = ReadBytes(folder.File(look_at));
        return outcome;
    }
};

// Each case is run twice, once with the name typed at the prompt and once with it given on the
// command line: the transcripts, the exit codes and what is written are the same.
TEST_F(FileArgumentTest, TheNameAnswersTheLoadPromptAsIfTyped) {
    const std::string long_name(67, 'x');
    const std::string accented = "\xc3\xa9";  // one character of two bytes
    std::string accented_name;
    for (int n = 0; n < 67; ++n) accented_name += accented;
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        const char* what;
        std::string name;
        std::string rest;  // typed after the answer
        PointerScript script;
        std::string look_at;
        bool utf8;
    } const cases[] = {
        {"an existing library, edited and saved",              "lib.icn",         "\n",
         TwoIconEdits().Click(kSaveX,                kSaveY),"lib.icn",false                                                                                                                                                           },
        {           "a missing one, started new",              "new.icn", "yout.icn\n",
         PointerScript().Click(CellX(3), CellY(2)).Click(kSaveX,     kSaveY), "out.icn",                                                                              false},
        {               "a missing one, refused",              "new.icn",          "n",                           {},              "new.icn",       false          },
        {              "empty: the default name",                     "",        "y\n", PointerScript().Click(kSaveX,                kSaveY), "ICONS.$$$",
         false          },
        {                    "blanks are a name",                   "  ",          "n",                           {},                   "  ",       false          },
        {                        "67 characters",              long_name,          "y", PointerScript().Click(kExitX,                kExitY),   long_name,     false                                                                                                                                                       },
        {           "67 characters of two bytes",          accented_name,          "y", PointerScript().Click(kExitX,                kExitY),
         accented_name,      true},
        {                               "a path", folder.File("lib.icn"),           "", PointerScript().Click(kExitX,                kExitY),   "lib.icn",
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome typed = Run(nullptr, c.name + "\n" + c.rest, c.script, c.look_at, c.utf8);
        const Outcome given = Run(c.name.c_str(), c.rest, c.script, c.look_at, c.utf8);
        EXPECT_EQ(given.transcript, typed.transcript);
        EXPECT_EQ(given.code, typed.code);
        EXPECT_EQ(given.errors, typed.errors);
        EXPECT_EQ(given.library_name, typed.library_name);
        EXPECT_EQ(given.files, typed.files);
        EXPECT_EQ(given.saved, typed.saved);
    }
    // What the first case saved is the loaded library with the edits: the file was read.
    const Outcome edited = Run("lib.icn", "\n", TwoIconEdits().Click(kSaveX, kSaveY), "lib.icn");
    EXPECT_EQ(edited.saved, EditedByTwoIconEdits(TestLibrary()).bytes);
    EXPECT_EQ(edited.transcript,
              "\nEnter file name of icons to retrieve : lib.icn\n"
              "Enter path & file name to save (default: lib.icn ) : \n");
}

// A name that typing could not give is refused before the prompt, with exit code 2: one the
// prompt would cut to 67 characters (another file), or one holding a control character, a
// direction mark or a byte that is no UTF-8, which its echo would give the terminal to act on.
TEST_F(FileArgumentTest, ANameThePromptCouldNotTakeIsRefusedBeforeAnything) {
    const std::string accented = "\xc3\xa9";
    std::string accented_68;
    for (int n = 0; n < 68; ++n) accented_68 += accented;
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        const char* what;
        std::string name;
        bool utf8;
    } const cases[] = {
        {                                             "68 characters",            std::string(68,  'x'),false},
        {                                "68 characters of two bytes",               accented_68,  true      },
        {"34 characters of two bytes, where each byte is a character",      accented_68.substr(0,   68),
         false},
        {                                        "an escape sequence",           "a\x1b[2Jb.icn", false      },
        {                                                     "a tab",                "a\tb.icn", false      },
        {                                              "a line break",                "a\nb.icn", false      },
        {                                                     "a DEL",               "a\x7f.icn", false      },
        {                                             "CSI as U+009B",        "a\302\2332Jb.icn",  true      },
        {                                             "CSI as a byte",            "a\2332Jb.icn", false      },
        {                                                    "U+202E", "evil\xe2\x80\xaegnp.icn",  true      },
        {                                                    "U+2066",      "a\342\201\246b.icn",  true      },
        {                                                    "U+2028",      "a\342\200\250b.icn",  true      },
        {                                         "an overlong slash",          "a\300\257b.icn",  true      },
        {                                              "a stray byte",               "a\xff.icn",  true      },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome =
            Run(c.name.c_str(), "y", PointerScript().Click(kSaveX, kSaveY), "lib.icn", c.utf8);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.transcript, "");
        EXPECT_EQ(outcome.errors,
                  "glyphwr: the file name given cannot answer the load prompt, which takes at most "
                  "67 characters and none that a terminal would act on (control characters, "
                  "direction marks, bytes that are no UTF-8)\n");
        EXPECT_EQ(outcome.files, std::vector<std::string>{"lib.icn"});
        EXPECT_EQ(outcome.saved, TestLibrary().bytes);
    }
}

// A file manager gives the whole path of the library it opens (`Exec=glyphwr %f`), which may be
// longer than the 67 characters the load prompt takes. Where the last part fits, the editor works
// in the library's folder, as after `cd FOLDER; glyphwr NAME`: the prompt shows the last part,
// the library loads, and the save and a new library's file go there (was: refused, and the
// terminal the desktop opened for it closed at once). A last part that does not fit, a missing
// folder, a name with a control character are still refused, the working folder as it was.
TEST_F(FileArgumentTest, ALongPathWhoseLastPartFitsIsOpenedFromItsFolder) {
    const std::string deep = folder.File(std::string(40, 'd') + "/" + std::string(40, 'e'));
    ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
    WriteBytes(deep + "/lib.icn", TestLibrary().bytes);
    const std::string library = deep + "/lib.icn";
    ASSERT_GT(library.size(), 67u);
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct Case {
        const char* what;
        std::string given;
        std::string input;
        int code;
        std::string transcript;
    } const cases[] = {
        {                 "the library",                     library,  "\n",     0,
         "\nEnter file name of icons to retrieve : lib.icn\n"
         "Enter path & file name to save (default: lib.icn ) : \n"                    },
        {               "a new library",           deep + "/new.icn", "y\n",     0,
         "\nEnter file name of icons to retrieve : new.icn\nCannot find file.  Start new file "
         "(Y/N) "
         "? \nEnter path & file name to save (default: new.icn ) : \n"                },
        {"a last part of 68 characters", deep + "/" + std::string(68,  'x'), "y\n",  2,""},
        {            "a missing folder",          deep + "x/lib.icn", "y\n",     2, ""  },
        {     "an escape in the folder",   deep + "/\x1b[2J/lib.icn", "y\n",     2, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessReset();
        HeadlessSetInput(c.input.c_str());
        const PointerScript script = TwoIconEdits().Click(kSaveX, kSaveY);
        HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
        CommandLineLibrary = c.given.c_str();
        ::testing::internal::CaptureStderr();
        const int code = GlyphwrMain();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        CommandLineLibrary = nullptr;
        char here[4096];
        const std::string working = getcwd(here, sizeof here) ? here : "";
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        EXPECT_EQ(code, c.code) << errors;
        EXPECT_EQ(HeadlessTranscript(), c.transcript);
        EXPECT_EQ(working, c.code == 0 ? deep : folder.Path());
    }
    EXPECT_EQ(ReadBytes(library), EditedByTwoIconEdits(TestLibrary()).bytes);
    EXPECT_EQ(ReadBytes(deep + "/new.icn"), EditedByTwoIconEdits(LibraryBytes()).bytes);
    EXPECT_EQ(FolderEntries(deep), (std::vector<std::string>{"lib.icn", "new.icn"}));
}

}  // namespace
