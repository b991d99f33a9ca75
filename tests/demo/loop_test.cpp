// loop_test.cpp -- the demonstration loop: the menu of the built-in set, the report line, the ends
// of the program and their exit codes
#include <unistd.h>

#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo_fixture.h"
#include "platform/headless/script.h"
#include "platform/screen.h"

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
    EXPECT_EQ(RunWithParams("8 1 10 20 0 9", {Reading(30, 40, 1), Reading(30, 40, 0)}), kScriptEndedCode);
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
    EXPECT_EQ(RunWithParams("8 1 10 20 0 9",
                            {Reading(300, 200, 2), Reading(300, 200, 0), Reading(5, 5, 1), Reading(5, 5, 0)}),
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
    EXPECT_EQ(std::string(HeadlessTranscript()), kDialogueHead + "C\nMust have EGA or VGA graphics.\n");
}

// An icon menu error through the whole program: the message on the text console after the
// dialogue, and the error's own exit code.
TEST_F(LoopTest, AMenuErrorEndsWithItsCode) {
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
    EXPECT_EQ(RunDemo("ck"), 5);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(std::string(HeadlessTranscript()),
              kDialogueHead + "C\nProgram halted. Error: Icon data file not found.\nPress any key ... ");
    HeadlessReset();
    HeadlessSetMousePresent(false);
    EXPECT_EQ(RunDemo("ck"), 1);
}

}  // namespace
