// rescue_test.cpp -- an ending signal while editing: the unsaved icons go to NAME.save beside the
// library, which stays as it was, or to the user's state folder when the library's folder cannot
// take them; nothing is written when nothing changed or before editing began
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <csignal>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/files.h"
#include "platform/internal.h"
#include "tests/editor/session.h"

using namespace glyph;

namespace {

// The user's state folder of the tests (the scratch folder sets it apart from the home folder).
std::string StateFolder() {
    return std::string(std::getenv("XDG_STATE_HOME")) + "/glyph";
}

class RescueTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    LibraryBytes library = TestLibrary();
    void SetUp() override { WriteBytes(folder.File("lib.icn"), library.bytes); }

    // Runs the editor, keeping what it says on standard error.
    int Run(const std::string& input, const PointerScript& script, std::string& said) {
        ::testing::internal::CaptureStderr();
        const int code = RunEditor(input, script);
        said = ::testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(RescueTest, EachEndingSignalWhileEditingKeepsTheIconsBesideTheLibrary) {
    const struct {
        int signal_number;
        const char* words;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } cases[] = {
        { SIGHUP,                   "Hangup"},
        {SIGTERM,               "Terminated"},
        { SIGINT,                "Interrupt"},
        {SIGQUIT,                     "Quit"},
        {SIGXFSZ, "File size limit exceeded"}
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_number);
        std::string said;
        EXPECT_EQ(Run("lib.icn\n", TwoIconEdits().Signal(c.signal_number), said),
                  128 + c.signal_number);
        EXPECT_EQ(said, std::string("glyphwr: stopped (") + c.words +
                            "); the unsaved icons are in lib.icn.save\n");
        EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), EditedByTwoIconEdits(library).bytes);
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
        EXPECT_EQ(FolderEntries(folder.Path()),
                  (std::vector<std::string>{"lib.icn", "lib.icn.save"}));
        ASSERT_EQ(unlink("lib.icn.save"), 0);
    }
}

// A name in use, of any kind, is never taken: the next free NAME.save.N is.
TEST_F(RescueTest, TheFirstFreeNameIsTaken) {
    WriteBytes(folder.File("lib.icn.save"), {1, 2, 3});
    ASSERT_EQ(symlink("nowhere", "lib.icn.save.1"), 0);
    ASSERT_EQ(mkdir("lib.icn.save.2", 0755), 0);
    std::string said;
    EXPECT_EQ(Run("lib.icn\n", TwoIconEdits().Signal(SIGTERM), said), 128 + SIGTERM);
    EXPECT_EQ(said, "glyphwr: stopped (Terminated); the unsaved icons are in lib.icn.save.3\n");
    EXPECT_STREQ(RescueFileName, "lib.icn.save.3");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save.3")), EditedByTwoIconEdits(library).bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
}

// A library whose name a terminal would act on is named quoted on standard error, as its rescue is.
TEST_F(RescueTest, TheRescueLineShowsANameWithEscapesQuoted) {
    const std::string name = "\x1B]0;pwned\a.icn";
    WriteBytes(folder.File(name), library.bytes);
    std::string said;
    EXPECT_EQ(Run(name + "\n", TwoIconEdits().Signal(SIGTERM), said), 128 + SIGTERM);
    EXPECT_EQ(
        said,
        "glyphwr: stopped (Terminated); the unsaved icons are in $'\\033]0;pwned\\a.icn.save'\n");
    EXPECT_EQ(RescueFileName, name + ".save");
    EXPECT_EQ(ReadBytes(folder.File(name + ".save")), EditedByTwoIconEdits(library).bytes);
}

TEST_F(RescueTest, NothingIsWrittenWhenNoIconDiffersFromTheLibrary) {
    const struct {
        const char* what;
        PointerScript script;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } cases[] = {
        {                     "no edit",PointerScript().Click(CellX(5),                 CellY(5),       3).Signal(SIGTERM)        },
        {"a cell set and cleared again",
         PointerScript().Click(CellX(7), CellY(4)).Click(CellX(7),                 CellY(4),2).Signal(SIGHUP)},
        {  "an icon picked and redrawn",
         PointerScript().Click(20,       65).Click(CellX(1), CellY(1)).Signal(SIGINT)                                },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_GT(Run("lib.icn\n", c.script, said), 128);
        EXPECT_EQ(said, "");
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"lib.icn"});
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    }
}

// A closed terminal at the save prompt: its hang-up is acted on before the end of the input could
// pass for an empty answer, which would save over the library.
TEST_F(RescueTest, AHangUpAtTheSavePromptKeepsTheIconsAndLeavesTheLibrary) {
    HeadlessReset();
    const PointerScript script = TwoIconEdits().Click(kSaveX, kSaveY);
    HeadlessSetInput("lib.icn\n");
    HeadlessSignalAtInputEnd(SIGHUP);
    HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GlyphwrMain(), 128 + SIGHUP);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "glyphwr: stopped (Hangup); the unsaved icons are in lib.icn.save\n");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), EditedByTwoIconEdits(library).bytes);
}

// Standard output refusing the save prompt (a full disk, a closed output): the write error is
// said on standard error, and the edits are kept as on a hang-up, never lost to the error's end.
TEST_F(RescueTest, AnOutputThatFailsAtTheSavePromptKeepsTheIcons) {
    HeadlessReset();
    static const PointerScript script = TwoIconEdits().Click(kSaveX, kSaveY);
    HeadlessSetInput("lib.icn\n");
    HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
    HeadlessSetStepWatcher([](int step) {
        if (step == static_cast<int>(script.steps.size()) - 1) HeadlessFailTerminalWrites(true);
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GlyphwrMain(), 128 + SIGHUP);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Runtime error 101 at write standard output: no space left on device.\n"
              "glyphwr: stopped (Hangup); the unsaved icons are in lib.icn.save\n");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), EditedByTwoIconEdits(library).bytes);
}

// A save that failed part-way has packed some icons already; they are unsaved all the same. The
// seam fails the rescue's writes too, in both places: the user is told plainly that the icons
// are lost, and nothing is left beside the library or in the state folder.
TEST_F(RescueTest, AfterAFailedSaveTheIconsAreStillUnsaved) {
    for (int failing_write : {0, 1, 9, 31}) {
        SCOPED_TRACE(failing_write);
        HeadlessReset();
        const PointerScript script = TwoIconEdits().Click(kSaveX, kSaveY);
        HeadlessSetInput("lib.icn\n\n");
        HeadlessSignalAtInputEnd(SIGTERM);
        HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
        SetRecordWriteFailure(failing_write);
        ::testing::internal::CaptureStderr();
        const int code = GlyphwrMain();
        const std::string said = ::testing::internal::GetCapturedStderr();
        SetRecordWriteFailure(-1);
        EXPECT_EQ(code, 128 + SIGTERM);
        EXPECT_TRUE(IconsDifferFromLibrary());
        EXPECT_EQ(said,
                  "glyphwr: stopped (Terminated); the unsaved icons are lost: they could not be "
                  "written beside lib.icn (the disk is full or failed), nor in " +
                      StateFolder() + " (the disk is full or failed)\n");
        EXPECT_STREQ(RescueFileName, "");
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"lib.icn"});
        EXPECT_EQ(FolderEntries(StateFolder()), std::vector<std::string>{});
    }
}

TEST_F(RescueTest, ANewLibraryIsRescuedUnderItsOwnName) {
    std::string said;
    EXPECT_EQ(Run("\ny", PointerScript().Click(CellX(3), CellY(2)).Signal(SIGTERM), said),
              128 + SIGTERM);
    LibraryBytes expected;
    expected.Set(1, 3, 2);
    EXPECT_EQ(ReadBytes(folder.File("ICONS.$$$.save")), expected.bytes);
    EXPECT_FALSE(FileExists(folder.File("ICONS.$$$")));

    EXPECT_EQ(
        Run("gone/new.icn\ny", PointerScript().Click(CellX(3), CellY(2)).Signal(SIGTERM), said),
        128 + SIGTERM);
    EXPECT_EQ(said,
              "glyphwr: stopped (Terminated); not beside gone/new.icn (the folder does not "
              "exist): the unsaved icons are in " +
                  StateFolder() + "/new.icn.save\n");
    EXPECT_EQ(ReadBytes(StateFolder() + "/new.icn.save"), expected.bytes);
    struct stat info;
    ASSERT_EQ(stat(StateFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the state folder is private";
}

// Every name beside the library taken (links planted to a file that must not be made, and a
// folder): the icons go to the state folder, and the line says where and why.
TEST_F(RescueTest, WhenEveryNameBesideTheLibraryIsTakenTheStateFolderTakesTheIcons) {
    ASSERT_EQ(mkdir("lib.icn.save", 0755), 0);
    for (int k = 1; k <= 999; ++k)
        ASSERT_EQ(symlink("planted", ("lib.icn.save." + std::to_string(k)).c_str()), 0);
    std::string said;
    EXPECT_EQ(Run("lib.icn\n", TwoIconEdits().Signal(SIGHUP), said), 128 + SIGHUP);
    EXPECT_EQ(said,
              "glyphwr: stopped (Hangup); not beside lib.icn (lib.icn.save and the 999 "
              "names after it are in use): the unsaved icons are in " +
                  StateFolder() + "/lib.icn.save\n");
    EXPECT_EQ(std::string(RescueFileName), StateFolder() + "/lib.icn.save");
    EXPECT_EQ(ReadBytes(StateFolder() + "/lib.icn.save"), EditedByTwoIconEdits(library).bytes);
    EXPECT_FALSE(FileExists(folder.File("planted")));
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    // A second rescue of the same library takes the next name there.
    EXPECT_EQ(Run("lib.icn\n", TwoIconEdits().Signal(SIGHUP), said), 128 + SIGHUP);
    EXPECT_EQ(std::string(RescueFileName), StateFolder() + "/lib.icn.save.1");
}

// The rescue is no more readable than the library: it takes the library's permission bits.
TEST_F(RescueTest, TheRescueFileHasTheLibrarysPermissionBits) {
    for (mode_t bits : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(chmod("lib.icn", bits), 0);
        std::string said;
        EXPECT_EQ(Run("lib.icn\n", TwoIconEdits().Signal(SIGTERM), said), 128 + SIGTERM);
        struct stat info;
        ASSERT_EQ(stat("lib.icn.save", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, bits);
        ASSERT_EQ(unlink("lib.icn.save"), 0);
    }
}

// Before the editor screen is up there is nothing to keep: the signal ends the editor at once.
TEST_F(RescueTest, ASignalBeforeEditingEndsAtOnceAndWritesNothing) {
    HeadlessReset();
    HeadlessSetInput("");
    HeadlessSignalAtInputEnd(SIGTERM);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GlyphwrMain(), 128 + SIGTERM);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"lib.icn"});
}

}  // namespace
