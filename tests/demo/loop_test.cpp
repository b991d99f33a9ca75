// loop_test.cpp -- the demonstration loop: the menu of the built-in set, the report line, the ends
// of the program and their exit codes
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo_fixture.h"
#include "platform/headless/script.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

const std::string kReportLead = "Selected icon, coordinates, & button : ";

class LoopTest : public DemoTest {
protected:
    // Choice B with a parameter file naming the test library; returns the exit code.
    int RunWithParams(const std::string& numbers, const std::vector<ScriptStep>& script) {
        WriteTestLibrary("lib.dat");
        WriteFile("params.txt", Path("lib.dat") + "\r\n" + numbers + "\r\n");
        return RunDemo("b" + Path("params.txt") + "\n", script);
    }
};

// A parameter file with Linux line ends gives the same dialogue and menu as its CR LF twin.
TEST_F(LoopTest, LinuxLineEndsGiveTheMenuOfTheCrLfTwin) {
    WriteTestLibrary("lib.dat");
    std::string transcripts[2];
    for (int twin = 0; twin < 2; ++twin) {
        const std::string end = twin == 0 ? "\r\n" : "\n";
        SCOPED_TRACE(twin == 0 ? "CR LF" : "LF");
        HeadlessReset();
        WriteFile("params.txt", Path("lib.dat") + end + "8 1" + end + "10 20 0" + end + "1" + end);
        EXPECT_EQ(RunDemo("b" + Path("params.txt") + "\n", {Reading(600, 300, 0)}),
                  kScriptEndedCode);
        ExpectMenuPixels({8, 1, 10, 20});
        transcripts[twin] = HeadlessTranscript();
    }
    EXPECT_EQ(transcripts[1], transcripts[0]);
    EXPECT_NE(transcripts[0].find("@8@1@10@20@0"), std::string::npos) << transcripts[0];
}

// The parameter file may be a pipe, as a shell's <(...) gives it.
TEST_F(LoopTest, TheParameterFileMayBeAPipe) {
    WriteTestLibrary("lib.dat");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string params = Path("lib.dat") + "\n3 5 0\n2\n";
    ASSERT_EQ(write(fds[1], params.data(), params.size()), ssize_t(params.size()));
    close(fds[1]);
    const std::string name = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(RunDemo("b" + name + "\n", {Reading(600, 300, 0)}), kScriptEndedCode);
    close(fds[0]);
    ExpectMenuPixels({3, 5});
    EXPECT_NE(std::string(HeadlessTranscript()).find(name + "\n@3@5@0"), std::string::npos)
        << HeadlessTranscript();
}

// Choice C opens glyphtry.dat in the current folder and shows icons 8, 1, 10 and 20 of it.
TEST_F(LoopTest, TheBuiltInSetShowsItsFourIcons) {
    WriteTestLibrary("glyphtry.dat");
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    EXPECT_EQ(RunDemo("c", {Reading(600, 300, 0)}), kScriptEndedCode);
    ExpectMenuPixels({8, 1, 10, 20});
    EXPECT_TRUE(GraphicsActive());
}

// The top icon is the built-in exit: a left click on it writes its report and ends with 0, with
// the graphics screen closed.
TEST_F(LoopTest, TheExitPositionEndsTheProgram) {
    WriteTestLibrary("glyphtry.dat");
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    EXPECT_EQ(RunDemo("c", {Reading(20, 20, 1), Reading(20, 20, 0)}), 0);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(DemoLoop.Choice, 1);
    EXPECT_EQ(HeadlessStepsTaken(), 2);
    EXPECT_EQ(std::string(HeadlessTranscript()), kDialogueHead + "C\n");
}

// The report is written through the console onto the graphics screen at column 20, row 10, that
// is pixel (152, 126); the cells after it and the rows around it stay black.
TEST_F(LoopTest, AClickOnTheSecondIconIsReportedAtColumn20Row10) {
    EXPECT_EQ(RunWithParams("8 1 10 20 0 9", {Reading(30, 40, 1), Reading(30, 40, 0)}),
              kScriptEndedCode);
    ExpectConsoleText(20, 10, kReportLead + "2  30 40 1   ");
    ExpectConsoleText(20 + static_cast<int>(kReportLead.size()) + 13, 10, "   ");
    for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(GetPixel(x, 125), kBlack) << x;
        ASSERT_EQ(GetPixel(x, 140), kBlack) << x;
    }
    ExpectMenuPixels({8, 1, 10, 20});
}

// The report is not cleared first: its three trailing spaces are the only erasure, so the earlier,
// longer report's button digit stays visible after them.
TEST_F(LoopTest, AShorterReportLeavesTheEarlierButtonDigit) {
    EXPECT_EQ(RunWithParams("8 1 10 20 0 9", {Reading(300, 200, 2), Reading(300, 200, 0),
                                              Reading(5, 5, 1), Reading(5, 5, 0)}),
              kScriptEndedCode);
    ExpectConsoleText(20, 10, kReportLead + "0  5 5 1   2   ");
}

// A right click on the exit icon is no selection; the following left click is.
TEST_F(LoopTest, OnlyALeftClickSelects) {
    EXPECT_EQ(RunWithParams("4 0 1", {Reading(20, 20, 2), Reading(20, 20, 0), Reading(20, 20, 1),
                                      Reading(20, 20, 0)}),
              0);
    EXPECT_EQ(HeadlessStepsTaken(), 4);
}

// With exit position 0, the first press that selects nothing ends the program.
TEST_F(LoopTest, ExitPosition0EndsOnAPressOutsideTheMenu) {
    EXPECT_EQ(RunWithParams("4 0 0", {Reading(400, 300, 1)}), 0);
    EXPECT_FALSE(GraphicsActive());
}

// An exit position beyond the menu can never be chosen; closing the window ends the program with
// 0 and closes the graphics screen.
TEST_F(LoopTest, ClosingTheWindowEndsWith0) {
    EXPECT_EQ(RunWithParams("4 5 0 3", {Reading(20, 45, 1), Reading(20, 45, 0), CloseStep()}), 0);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(HeadlessStepsTaken(), 3);
}

TEST_F(LoopTest, ADisplayWithoutGraphicsEndsWith1) {
    HeadlessSetDisplayAvailable(false);
    EXPECT_EQ(RunDemo("c"), 1);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "C\nMust have EGA or VGA graphics.\n");
}

// An icon menu error through the whole program: the message on the text console after the
// dialogue, and the error's own exit code.
TEST_F(LoopTest, AMenuErrorEndsWithItsCode) {
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    EXPECT_EQ(RunDemo("ck"), 5);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(
        std::string(HeadlessTranscript()),
        kDialogueHead + "C\nProgram halted. Error: Icon data file not found.\nPress any key ... ");
    HeadlessReset();
    HeadlessSetMousePresent(false);
    EXPECT_EQ(RunDemo("ck"), 1);
}

}  // namespace
