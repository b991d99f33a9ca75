// console_test.cpp -- the console: number and line reads, key reads at the end of input, text on the graphics screen
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/console.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "platform/run.h"
#include "platform/screen.h"
#include "tests/platform/type_ahead_marks.h"
#include "tests/support/console_numbers.h"
#include "tests/support/program_end.h"

using namespace glyph;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }
    static std::string transcript() { return HeadlessTranscript(); }
};

struct NumberCase {
    const char* input;
    int32_t value;
    int error;  // 0, or the exit code of the run-time report
};

TEST_F(ConsoleTest, ReadNumberTakesTheConsoleNumberSyntax) {
    const NumberCase cases[] = {
        {"12\n", 12, 0},
        {"+7\n", 7, 0},
        {"-1\n", -1, 0},
        {"007\n", 7, 0},
        {"$1F\n", 31, 0},
        {"$ff\n", 255, 0},
        {"-$10\n", -16, 0},
        {"$FFFFFFFF\n", -1, 0},
        {"2147483647\n", INT32_MAX, 0},
        {"-2147483648\n", INT32_MIN, 0},
        {" \t\x01 5 \n", 5, 0},
        {"9", 9, 0},  // the input ends without Enter
        {"", 0, 0},   // the input has ended: 0
        {"2147483648\n", 0, 106},
        {"-2147483649\n", 0, 106},
        {"$100000000\n", 0, 106},
        {"abc\n", 0, 106},
        {"12x\n", 0, 106},
        {"1.5\n", 0, 106},
        {"+\n", 0, 106},
        {"$\n", 0, 106},
        {"$g\n", 0, 106},
        {"--1\n", 0, 106},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.input);
        HeadlessReset();
        HeadlessSetInput(c.input);
        int32_t value = -12345;
        const int code = end_code([&] { value = ReadNumber(); });
        if (c.error) {
            EXPECT_EQ(code, c.error);
            EXPECT_NE(transcript().find("Runtime error 106 at read number \""), std::string::npos)
                << transcript();
        } else {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(value, c.value);
        }
    }
    HeadlessReset();
    HeadlessSetInput("12x\n");
    end_code([] { ReadNumber(); });
    EXPECT_EQ(transcript(), "12x\nRuntime error 106 at read number \"12x\".\n");
}

// The report's name, when a terminal would act on it, reaches the terminal quoted.
TEST_F(ConsoleTest, TheRunTimeReportShowsANameWithEscapesQuoted) {
    WriteRunTimeReport(5, "create", "\x1B]0;pwned\a.icn");
    EXPECT_EQ(transcript(), "Runtime error 005 at create $'\\033]0;pwned\\a.icn'.\n");
}

// A piped line is echoed by the console, not the terminal: what would act on the terminal is shown
// quoted, and the line itself is taken as it came.
TEST_F(ConsoleTest, APipedLineThatATerminalWouldActOnIsEchoedQuoted) {
    HeadlessSetInput("\x1B]0;pwned\a.icn\nplain \xC3\xA9.icn\n\xE2\x80\xAE.icn\n");
    char text[68];
    ReadLine(text, 67);
    EXPECT_STREQ(text, "\x1B]0;pwned\a.icn");
    ReadLine(text, 67);
    EXPECT_STREQ(text, "plain \xC3\xA9.icn");
    ReadLine(text, 67);
    EXPECT_EQ(transcript(),
              "$'\\033]0;pwned\\a.icn'\nplain \xC3\xA9.icn\n$'\\342\\200\\256.icn'\n");
}

TEST_F(ConsoleTest, NumbersContinueOnLaterLinesAndTheRestOfALineCanBeDropped) {
    HeadlessSetInput("4\n\n   9\n0 12\n3 7 0 12\n");
    EXPECT_EQ(ReadNumber(), 4);
    EXPECT_EQ(ReadNumber(), 9);
    EXPECT_EQ(ReadNumber(), 0);
    DiscardRestOfLine();  // the 12 is lost
    EXPECT_EQ(ReadNumber(), 3);
    EXPECT_EQ(ReadNumber(), 7);
    char rest[kConsoleLineMax + 1];
    ReadLine(rest, kConsoleLineMax);  // the rest of the pending line, not a new one
    EXPECT_STREQ(rest, " 0 12");
    EXPECT_EQ(ReadNumber(), 0) << "at the end of input a number reads as 0";
    EXPECT_TRUE(ConsoleInputEnded());
    // Each typed line is echoed once, as it is taken.
    EXPECT_EQ(transcript(), "4\n\n   9\n0 12\n3 7 0 12\n");
}

TEST_F(ConsoleTest, ReadLineTakesUpToTheCallersLimitAndRefusesTheRestWithABell) {
    // Every character past the limit (the caller's, or the line's 126) is refused with a bell,
    // so the echo is exactly the text the caller gets.
    const std::string long_line(200, 'x');
    HeadlessSetInput((long_line + "\nabcdefghij\nnext\n").c_str());
    char text[256];
    ReadLine(text, 255);
    EXPECT_EQ(std::string(text), std::string(126, 'x'));
    ReadLine(text, 4);
    EXPECT_STREQ(text, "abcd");
    ReadLine(text, 255);
    EXPECT_STREQ(text, "next");
    ReadLine(text, 255);
    EXPECT_STREQ(text, "") << "at the end of input a line is empty";
    EXPECT_EQ(transcript(), std::string(126, 'x') + std::string(74, '\a') + "\nabcd" +
                                std::string(6, '\a') + "\nnext\n\n");
}

TEST_F(ConsoleTest, ReadLineEchoesAfterThePromptAndEditsWithBackspace) {
    HeadlessSetInput(
        "abx\by\x7f"
        "c\r\nsecond\rthird\n");
    WriteText("Name : ");
    char text[68];
    ReadLine(text, 67);
    EXPECT_STREQ(text, "abc");
    ReadLine(text, 67);
    EXPECT_STREQ(text, "second") << "the LF after a CR belongs to the same line end";
    ReadLine(text, 67);
    EXPECT_STREQ(text, "third") << "a CR alone ends a line";
    EXPECT_EQ(transcript(), "Name : abc\nsecond\nthird\n");
}

TEST_F(ConsoleTest, ReadKeyIsNotEchoedAndEndsALoopOnEndedInput) {
    HeadlessSetInput("y\r\nQ");
    char text[8];
    ReadLine(text, 7);
    EXPECT_EQ(ReadKey(), 'Q') << "the LF of the line's CR LF is not a key";
    EXPECT_EQ(transcript(), "y\n");
    EXPECT_FALSE(ConsoleInputEnded());
    EXPECT_EQ(ReadKey(), 26) << "a wait for any key returns at the end of input";
    EXPECT_TRUE(ConsoleInputEnded());
    HeadlessClearTranscript();
    EXPECT_EQ(end_code([] {
                  for (;;) {  // a loop waiting for Y or N, as the programs have
                      const char key = UpCase(static_cast<char>(ReadKey()));
                      if (key == 'Y' || key == 'N') return;
                  }
              }),
              100);
    EXPECT_EQ(transcript().rfind("Runtime error 100 at ", 0), 0u) << transcript();
    EXPECT_EQ(transcript().back(), '\n');
}

TEST_F(ConsoleTest, WritesGoToTheTerminalAsPlainText) {
    ClearScreen();
    MoveCursor(20, 10);
    WriteText("n=");
    WriteInt(INT32_MIN);
    WriteChar(' ');
    WriteUInt(UINT32_MAX);
    WriteChar(' ');
    WriteInt(0);
    WriteLineBreak();
    WriteChar('\a');
    EXPECT_EQ(transcript(), "n=-2147483648 4294967295 0\n\a")
        << "no escape sequences when output is not a terminal";
}

// On a terminal, a read that begins after a prompt drops what was typed before the prompt; a
// read that goes on with the same answer keeps it. The headless input, like piped input, is never
// dropped: the marks show where the terminal's would be.
TEST_F(ConsoleTest, ReadsAfterAPromptDropTypedAheadInput) {
    HeadlessSetInput("name\n4\n\n9 0 7\nxyq\n");
    WriteText("Name : ");
    char text[kConsoleLineMax * kCharBytesMax + 1];
    ReadLine(text, 67);
    WriteText("List : ");
    EXPECT_EQ(ReadNumber(), 4);
    EXPECT_EQ(ReadNumber(), 9) << "typed ahead over lines with no new prompt";
    EXPECT_EQ(ReadNumber(), 0);
    DiscardRestOfLine();
    WriteText("Key ? ");
    while (ReadKey() != 'q') {
    }
    EXPECT_EQ(TranscriptWithDiscards(), "Name : |name\nList : |4\n\n9 0 7\nKey ? |")
        << "the echo of a line is part of its read, and ignored keys are one answer";
}

// The terminal's line position is followed so that closing graphics, BeginLine and the program's
// end start a new line only where one is needed.
TEST_F(ConsoleTest, NewLinesOnlyWhereTheTerminalIsNotAtALineStart) {
    BeginLine();
    EXPECT_EQ(transcript(), "") << "at the start";
    WriteText("Y/N ? ");
    DirectScreenOutput = false;
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    WriteText("on the picture");
    WriteLineBreak();
    CloseGraphics();
    WriteText("Save : ");
    EXPECT_EQ(transcript(), "Y/N ? \nSave : ") << "the graphics cursor is not the terminal's";
    HeadlessSetInput("x\n");
    char answer[4 * kCharBytesMax + 1];
    ReadLine(answer, 4);
    BeginLine();  // the echoed Enter left the terminal at a line start
    WriteText("ab\r");
    BeginLine();
    WriteText("Press any key .. ");
    PlatformShutdown();
    PlatformShutdown();
    EXPECT_EQ(transcript(), "Y/N ? \nSave : x\nab\rPress any key .. \n");
}

// In a UTF-8 terminal the limits count characters and no character is split; in a terminal of
// one-byte characters the same bytes are cut as bytes.
TEST_F(ConsoleTest, AUtf8TerminalCountsCharacters) {
    std::string e40, e70, e67;
    for (int i = 0; i < 40; ++i) e40 += "\xc3\xa9";
    for (int i = 0; i < 70; ++i) e70 += "\xc3\xa9";
    for (int i = 0; i < 67; ++i) e67 += "\xc3\xa9";
    const std::string a66(66, 'a');
    const std::string euro130 = [] {
        std::string s;
        for (int i = 0; i < 130; ++i) s += "\xe2\x82\xac";
        return s;
    }();
    struct Case {
        bool utf8;
        std::string typed;
        int keep;
        std::string kept;
    };
    // clang-format off
    const Case cases[] = {
        {true,  e40,                        67, e40},
        {true,  e70,                        67, e67},
        {true,  a66 + "\xc3\xa9z",          67, a66 + "\xc3\xa9"},
        {true,  "ab\xc3\xa9\x7f" "c",       67, "abc"},  // Backspace takes back the whole é
        {true,  "\xf0\x9f\x98\x80" "!",     1,  "\xf0\x9f\x98\x80"},
        {true,  "\xa9" "ok",                67, "ok"},   // a stray continuation byte is no character
        {true,  euro130,                    255, euro130.substr(0, 126 * 3)},  // 126 characters held
        {false, a66 + "\xc3\xa9z",          67, a66 + "\xc3"},
        {false, e40,                        67, e40.substr(0, 67)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        HeadlessReset();
        HeadlessSetUtf8(c.utf8);
        HeadlessSetInput((c.typed + "\n").c_str());
        char text[255 * kCharBytesMax + 1];
        ReadLine(text, c.keep);
        EXPECT_EQ(std::string(text), c.kept);
    }
    HeadlessReset();
    HeadlessSetUtf8(true);
    char cut[4 * kCharBytesMax + 1];
    CopyText(cut, "\xc3\xa9t\xc3\xa9s", 3);
    EXPECT_STREQ(cut, "\xc3\xa9t\xc3\xa9");
}

TEST(UpCase, ChangesOnlyAToZ) {
    const char from[] = "az AZ09`{@[\xe4\xc4";
    const char to[] = "AZ AZ09`{@[\xe4\xc4";
    for (int i = 0; from[i]; ++i) EXPECT_EQ(UpCase(from[i]), to[i]) << i;
}

// Console text on the graphics screen, in 8 x 14 cells.
class GraphicsConsoleTest : public ConsoleTest {
protected:
    void SetUp() override {
        HeadlessReset();
        DirectScreenOutput = false;
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        // A coloured ground shows which pixels a cell writes.
        SetFillStyle(kSolidFill, kMagenta);
        Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    }
    // Cell (column, row) holds `ch` whole: set pixels in `colour`, the others black.
    static void expect_cell(int column, int row, unsigned char ch, uint8_t colour = kLightGrey) {
        const int x = 8 * (column - 1), y = 14 * (row - 1);
        for (int r = 0; r < 14; ++r) {
            for (int bit = 0; bit < 8; ++bit) {
                const bool on = kFont8x14[ch][r] & (0x80 >> bit);
                ASSERT_EQ(GetPixel(x + bit, y + r), on ? colour : uint8_t(kBlack))
                    << "cell " << column << "," << row << " '" << ch << "' pixel row " << r
                    << " column " << bit;
            }
        }
    }
    static void expect_untouched(int column, int row) {
        const int x = 8 * (column - 1), y = 14 * (row - 1);
        for (int r = 0; r < 14; ++r)
            for (int bit = 0; bit < 8; ++bit)
                ASSERT_EQ(GetPixel(x + bit, y + r), kMagenta) << column << "," << row;
    }
};

TEST_F(GraphicsConsoleTest, TextIsDrawnInCellsAtTheCursorAndNotWritten) {
    MoveCursor(20, 10);
    WriteText("FJ ");
    expect_cell(20, 10, 'F');
    expect_cell(21, 10, 'J');
    expect_cell(22, 10, ' ');  // a space erases its cell
    expect_untouched(19, 10);
    expect_untouched(23, 10);
    expect_untouched(20, 9);
    expect_untouched(20, 11);
    WriteInt(-7);
    expect_cell(23, 10, '-');
    expect_cell(24, 10, '7');
    EXPECT_EQ(transcript(), "");
}

TEST_F(GraphicsConsoleTest, StartingGraphicsPutsTheCursorTopLeft) {
    CloseGraphics();
    WriteText("on the terminal");
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    SetFillStyle(kSolidFill, kMagenta);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    WriteChar('F');
    expect_cell(1, 1, 'F');
    expect_untouched(2, 1);
}

TEST_F(GraphicsConsoleTest, ControlCharactersMoveTheCursor) {
    MoveCursor(5, 3);
    WriteText("AB\bC");  // backspace: C replaces B
    expect_cell(5, 3, 'A');
    expect_cell(6, 3, 'C');
    expect_untouched(7, 3);
    WriteText("\rD");  // CR: back to column 1
    expect_cell(1, 3, 'D');
    WriteText("\nE");  // LF: next row, same column
    expect_cell(2, 4, 'E');
    WriteLineBreak();
    WriteChar('G');
    expect_cell(1, 5, 'G');
    WriteChar('\a');  // BEL sounds on the terminal; nothing is drawn, the cursor stays
    WriteChar('H');
    expect_cell(2, 5, 'H');
    EXPECT_EQ(transcript(), "\a");
    // Past column 80 the text goes on at the start of the next row.
    MoveCursor(80, 7);
    WriteText("XY");
    expect_cell(80, 7, 'X');
    expect_cell(1, 8, 'Y');
}

TEST_F(GraphicsConsoleTest, ALineBreakOnTheLastRowScrollsThePictureUp) {
    MoveCursor(1, 25);
    WriteChar('Q');
    expect_cell(1, 25, 'Q');
    WriteLineBreak();
    expect_cell(1, 24, 'Q');
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(GetPixel(x, 349), kBlack) << x;
    WriteChar('R');
    expect_cell(1, 25, 'R');
}

TEST_F(GraphicsConsoleTest, ALineReadEchoesOntoTheGraphicsScreen) {
    HeadlessSetInput("ok\n");
    MoveCursor(3, 2);
    char text[8];
    ReadLine(text, 7);
    EXPECT_STREQ(text, "ok");
    expect_cell(3, 2, 'o');
    expect_cell(4, 2, 'k');
    WriteChar('!');
    expect_cell(1, 3, '!');  // Enter echoed a line break
    EXPECT_EQ(transcript(), "");
}

// In a UTF-8 terminal a character of several bytes takes one cell, shown as "?" (the font has
// only the PC's glyphs), so the echo stays in step with the characters typed.
TEST_F(GraphicsConsoleTest, AUtf8CharacterTakesOneCell) {
    HeadlessSetUtf8(true);
    HeadlessSetInput("\xc3\xa9\xe2\x82\xac!\n");
    MoveCursor(3, 2);
    char text[8 * kCharBytesMax + 1];
    ReadLine(text, 8);
    EXPECT_STREQ(text, "\xc3\xa9\xe2\x82\xac!");
    expect_cell(3, 2, '?');
    expect_cell(4, 2, '?');
    expect_cell(5, 2, '!');
    expect_untouched(6, 2);
}

TEST_F(GraphicsConsoleTest, DirectOutputOrClosedGraphicsWriteToTheTerminal) {
    DirectScreenOutput = true;
    WriteText("direct");
    expect_untouched(1, 1);
    DirectScreenOutput = false;
    CloseGraphics();
    WriteText("closed");
    EXPECT_EQ(transcript(), "direct\nclosed")
        << "closing graphics starts a new line on the terminal";
    EXPECT_EQ(GetPixel(0, 0), kMagenta);
}

}  // namespace
