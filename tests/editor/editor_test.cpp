// editor_test.cpp -- whole runs of the icon editor in process against the headless stand-in:
// prompts, every way out, library sizes, clicks, drags, saves and golden screens
// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/screen.h"
#include "tests/editor/screen_image.h"
#include "tests/editor/session.h"
#include "tests/platform/type_ahead_marks.h"

using namespace glyph;

namespace {

const std::string kLoadPrompt = "\nEnter file name of icons to retrieve : ";
const std::string kNewFileQuestion = "Cannot find file.  Start new file (Y/N) ? ";
const std::string kWrongFormat = "\aWrong file format. ... Press any key .. ";

std::string SavePrompt(const std::string& default_name) {
    return "Enter path & file name to save (default: " + default_name + " ) : ";
}

std::string Transcript() {
    return HeadlessTranscript();
}

class EditorTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Writes the test library as `name` and returns its bytes.
    LibraryBytes PutTestLibrary(const std::string& name = "lib.icn") {
        LibraryBytes library = TestLibrary();
        WriteBytes(folder.File(name), library.bytes);
        return library;
    }
};

// ---- prompts

TEST_F(EditorTest, LoadAndSavePromptsEchoTheAnswersAndKeepTheTypedName) {
    const LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(RunEditor("lib.icn\n\n", PointerScript().Click(kSaveX, kSaveY)), 0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_STREQ(LibraryFileName, "lib.icn");
}

TEST_F(EditorTest, EmptyAnswerTriesTheDefaultNameAndSavesThere) {
    ASSERT_EQ(RunEditor("\ny\n", PointerScript().Click(kSaveX, kSaveY)), 0);
    // Closing the graphics screen gives the save prompt a line of its own.
    EXPECT_EQ(Transcript(),
              kLoadPrompt + "\n" + kNewFileQuestion + "\n" + SavePrompt("ICONS.$$$") + "\n");
    EXPECT_EQ(ReadBytes(folder.File("ICONS.$$$")), std::vector<uint8_t>(1920, 0));
}

// A name a terminal would act on is shown quoted in its echo and the save prompt, and used as it
// was typed.
TEST_F(EditorTest, ASavePromptShowsANameWithEscapesQuoted) {
    const std::string name = "\x1B[2J\xE2\x80\xAE.icn";
    const std::string shown = "$'\\033[2J\\342\\200\\256.icn'";
    ASSERT_EQ(RunEditor(name + "\ny\n", PointerScript().Click(kSaveX, kSaveY)), 0);
    EXPECT_EQ(Transcript(),
              kLoadPrompt + shown + "\n" + kNewFileQuestion + "\n" + SavePrompt(shown) + "\n");
    EXPECT_EQ(ReadBytes(folder.File(name)), std::vector<uint8_t>(1920, 0));
}

TEST_F(EditorTest, BlankAnswerIsANameNotTheDefault) {
    PutTestLibrary("ICONS.$$$");
    ASSERT_EQ(RunEditor("  \nn"), 0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "  \n" + kNewFileQuestion);
    EXPECT_STREQ(LibraryFileName, "  ");
}

// A piped answer (as the headless input is) past a prompt's 67 characters is refused whole, said
// in words, and the prompt comes again, so it is never cut into another name: "P.bak" of 71
// characters must not save over the "P" of 67 (it did, after four bells). On a terminal the
// characters past the limit are refused as they are typed (terminal_test, streams_long_name).
TEST_F(EditorTest, APipedAnswerPast67CharactersIsRefusedWholeAndAskedAgain) {
    const LibraryBytes library = PutTestLibrary();
    const std::string p67 = std::string(60, 'p') + "0123456";  // 67 characters
    const std::vector<uint8_t> other(1920, 0x5A);
    WriteBytes(folder.File(p67), other);
    const std::string load_long = std::string(67, 'a') + "bcd";
    const std::string refused =
        "The answer is longer than the 67 characters it may have, and is "
        "not used.\n";
    ASSERT_EQ(RunEditor(load_long + "\nlib.icn\n" + p67 + ".bak\n" + "out.icn\n",
                        PointerScript().Click(CellX(5), CellY(6)).Click(kSaveX, kSaveY)),
              0);
    EXPECT_EQ(Transcript(), kLoadPrompt + std::string(67, 'a') + "...\n" + refused +
                                "Enter file name of icons to retrieve : lib.icn\n" +
                                SavePrompt("lib.icn") + p67.substr(0, 67) + "...\n" + refused +
                                SavePrompt("lib.icn") + "out.icn\n");
    EXPECT_EQ(ReadBytes(folder.File(p67)), other) << "the 67-character name was saved over";
    EXPECT_FALSE(FileExists(folder.File(p67 + ".bak")));
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_TRUE(FileExists(folder.File("out.icn")));
    EXPECT_STREQ(LibraryFileName, "out.icn");
}

// Each prompt and question starts from a clean slate on a terminal: "|" marks where typed-ahead
// input is dropped. Piped answers, as here, are all kept.
TEST_F(EditorTest, EachQuestionDropsWhatWasTypedBeforeIt) {
    ASSERT_EQ(RunEditor("new.icn\nyout.icn\n", PointerScript().Click(kSaveX, kSaveY)), 0);
    EXPECT_EQ(TranscriptWithDiscards(), kLoadPrompt + "|new.icn\n" + kNewFileQuestion + "|\n" +
                                            SavePrompt("new.icn") + "|out.icn\n");
    EXPECT_TRUE(FileExists(folder.File("out.icn")));
}

// At the new-file question only y, Y, n and N count; other keys are dropped unechoed.
TEST_F(EditorTest, NewFileQuestionTakesOnlyYAndN) {
    struct Case {
        const char* keys;
        int code;
        bool editor_ran;
    } const cases[] = {
        // clang-format off
        {"y",                     kScriptEndedCode, true},
        {"Y",                     kScriptEndedCode, true},
        {"n",                     0,                false},
        {"N",                     0,                false},
        {"\r\x1b" "q0 \x7fy",     kScriptEndedCode, true},
        {"\x1b\rxn",              0,                false},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.keys)));
        EXPECT_EQ(RunEditor(std::string("missing.icn\n") + c.keys), c.code);
        EXPECT_EQ(Transcript(), kLoadPrompt + "missing.icn\n" + kNewFileQuestion);
        EXPECT_EQ(GraphicsActive(), c.editor_ran);
    }
}

// ---- every way out

TEST_F(EditorTest, EveryWayOutHasItsExitCode) {
    PutTestLibrary();
    WriteBytes(folder.File("short.icn"), std::vector<uint8_t>(1919, 0x5a));
    struct Case {
        const char* name;
        std::string input;
        PointerScript script;
        bool display, mouse;
        int code;
        const char* stderr_text;
        std::string transcript_tail;
    } const cases[] = {
        // clang-format off
        {"N at the new-file question", "none.icn\nn", {}, true, true, 0, "",
         kNewFileQuestion},
        {"wrong file format", "short.icn\n ", {}, true, true, 1, "",
         kWrongFormat},
        {"no display", "lib.icn\n", {}, false, true, 1,
         "glyphwr: no graphics display could be opened: no display is available\n",
         "lib.icn\n"},
        {"no mouse", "lib.icn\n", {}, true, false, 1,
         "glyphwr: no mouse or other pointing device was found\n",
         "lib.icn\n"},
        {"EXIT", "lib.icn\n", PointerScript().Click(kExitX, kExitY), true, true, 0, "",
         "lib.icn\n"},
        {"SAVE", "lib.icn\nout.icn\n", PointerScript().Click(kSaveX, kSaveY), true, true, 0, "",
         SavePrompt("lib.icn") + "out.icn\n"},
        {"window closed", "lib.icn\n\n", PointerScript().Close(), true, true, 0, "",
         SavePrompt("lib.icn") + "\n"},
        {"input ends at the new-file question", "none.icn\n", {}, true, true, 100, "",
         "\nRuntime error 100 at "},  // on a line of its own
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessReset();
        HeadlessSetDisplayAvailable(c.display);
        HeadlessSetMousePresent(c.mouse);
        HeadlessSetInput(c.input.c_str());
        HeadlessSetPointerScript(c.script.steps.data(), static_cast<int>(c.script.steps.size()));
        ::testing::internal::CaptureStderr();
        const int code = GlyphwrMain();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(code, c.code);
        const std::string transcript = Transcript();
        if (c.code == 100) {
            EXPECT_NE(transcript.find(kNewFileQuestion + c.transcript_tail), std::string::npos)
                << transcript;
        } else {
            ASSERT_GE(transcript.size(), c.transcript_tail.size());
            EXPECT_EQ(transcript.substr(transcript.size() - c.transcript_tail.size()),
                      c.transcript_tail);
        }
    }
    EXPECT_EQ(ReadBytes(folder.File("out.icn")), TestLibrary().bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
}

// Closing the window keeps the edits: they are saved at the prompt that follows.
TEST_F(EditorTest, ClosingTheWindowSavesTheEdits) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(RunEditor("lib.icn\n\n", PointerScript().Click(CellX(7), CellY(4)).Close()), 0);
    library.Set(1, 7, 4);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_FALSE(GraphicsActive());
}

// ---- library files by length

TEST_F(EditorTest, OnlyLibrariesOf32RecordsLoad) {
    struct Case {
        int length;
        bool loads;
    } const cases[] = {
        {0, false}, {1919, false}, {1920, true}, {1979, true}, {1980, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes = TestLibrary().bytes;
        bytes.resize(c.length, 0xff);  // a tail of set bits would show if it were read
        WriteBytes(folder.File("sized.icn"), bytes);
        const int code = RunEditor("sized.icn\n\n", PointerScript().Click(kSaveX, kSaveY));
        if (c.loads) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(ReadBytes(folder.File("sized.icn")), TestLibrary().bytes);
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(Transcript(), kLoadPrompt + "sized.icn\n" + kWrongFormat);
            EXPECT_FALSE(GraphicsActive());
            EXPECT_EQ(ReadBytes(folder.File("sized.icn")), bytes);
        }
    }
}

// ---- clicks

struct CellChange {
    int icon, column, row, value;
};
struct Cell {
    int column, row;
};

struct ClickCase {
    const char* what;
    int x, y, buttons;
    int working;                      // the working icon afterwards
    std::vector<CellChange> changes;  // against the loaded library
    std::vector<Cell> grid_on;        // grid cells shown cyan; all others black
    int warp_x, warp_y;               // where the pointer was last put
};

constexpr int kHomeX = 281, kHomeY = 11;

std::vector<Cell> IconCells(const LibraryBytes& library, int icon) {
    std::vector<Cell> cells;
    for (int c = 1; c <= 24; ++c)
        for (int r = 1; r <= 20; ++r)
            if (library.Get(icon, c, r)) cells.push_back({c, r});
    return cells;
}

std::vector<ClickCase> ClickCases() {
    const LibraryBytes library = TestLibrary();
    std::vector<CellChange> clear_icon1;
    for (const Cell& cell : IconCells(library, 1))
        clear_icon1.push_back({1, cell.column, cell.row, 0});
    // clang-format off
    return {
        // what                                           x       y       buttons working changes  grid on  warp
        {"cell (3,1), its interior's top-left pixel",     307,    11,     1, 1,  {{1, 3, 1, 1}},  {{3, 1}},   307,    11},
        {"cell (3,1), its interior's bottom-right pixel", 318,    21,     1, 1,  {{1, 3, 1, 1}},  {{3, 1}},   318,    21},
        {"cell (24,20), already on",                      591,    249,    1, 1,  {},              {{24, 20}}, 591,    249},
        {"cell (4,17) of a lopsided point",               CellX(4), CellY(17), 1, 1, {{1, 4, 17, 1}}, {{4, 17}}, CellX(4), CellY(17)},
        {"right button clears (2,1)",                     300,    15,     2, 1,  {{1, 2, 1, 0}},  {},         300,    15},
        {"both buttons in the grid",                      307,    11,     3, 1,  {},              {},         kHomeX, kHomeY},
        {"middle button in the grid",                     307,    11,     4, 1,  {},              {},         kHomeX, kHomeY},
        {"first inner vertical line",                     293,    15,     1, 1,  {},              {},         kHomeX, kHomeY},
        {"last inner vertical line",                      579,    100,    2, 1,  {},              {},         kHomeX, kHomeY},
        {"first inner horizontal line",                   300,    22,     1, 1,  {},              {},         kHomeX, kHomeY},
        {"last inner horizontal line",                    400,    238,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"outer frame left",                              280,    15,     1, 1,  {},              {},         kHomeX, kHomeY},
        {"outer frame right",                             592,    15,     1, 1,  {},              {},         kHomeX, kHomeY},
        {"outer frame top",                               300,    10,     1, 1,  {},              {},         kHomeX, kHomeY},
        {"outer frame bottom",                            300,    250,    2, 1,  {},              {},         kHomeX, kHomeY},
        {"thumbnail 5, first pixel",                      11,     161,    1, 5,  {},              {{3, 2}},   kHomeX, kHomeY},
        {"thumbnail 5, column 23",                        33,     180,    1, 5,  {},              {{3, 2}},   kHomeX, kHomeY},
        {"thumbnail 5, its last column misses",           34,     170,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"thumbnail 5, origin column misses",             10,     170,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"thumbnail 5, origin row misses",                20,     160,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"number 5, bottom row hits",                     11,     189,    1, 5,  {},              {{3, 2}},   kHomeX, kHomeY},
        {"below number 5 misses",                         11,     190,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"number 5, right button clears icon 5",          12,     185,    2, 5,  {{5, 3, 2, 0}},  {},         kHomeX, kHomeY},
        {"working dot of 5 misses",                       7,      183,    1, 1,  {},              {},         kHomeX, kHomeY},
        {"right button on the working icon's thumbnail",  20,     30,     2, 1,  clear_icon1,     {},         kHomeX, kHomeY},
        {"thumbnail 32, last hit pixel",                  243,    294,    1, 32, {},              IconCells(library, 32), kHomeX, kHomeY},
        {"both buttons on thumbnail 5",                   11,     161,    3, 1,  {},              {},         kHomeX, kHomeY},
        {"middle button on thumbnail 5",                  11,     161,    4, 1,  {},              {},         kHomeX, kHomeY},
        {"right button on SAVE",                          kSaveX, kSaveY, 2, 1,  {},              {},         kHomeX, kHomeY},
        {"left button in the bar's gap",                  327,    280,    1, 1,  {},              {},         kHomeX, kHomeY},
    };
    // clang-format on
}

// Every grid line pixel is green; cell interiors are cyan exactly for `on`.
void ExpectGrid(const std::vector<Cell>& on) {
    for (int c = 1; c <= 24; ++c) {
        for (int r = 1; r <= 20; ++r) {
            bool lit = false;
            for (const Cell& cell : on) lit = lit || (cell.column == c && cell.row == r);
            const int left = 267 + 13 * c, top = 12 * r - 2;
            int wrong = 0;
            for (int x = left + 1; x <= left + 12; ++x)
                for (int y = top + 1; y <= top + 11; ++y)
                    wrong += GetPixel(x, y) != (lit ? kCyan : kBlack);
            EXPECT_EQ(wrong, 0) << "cell (" << c << "," << r << ")";
        }
    }
    int off_green = 0;
    for (int k = 0; k <= 24; ++k)
        for (int y = 10; y <= 250; ++y) off_green += GetPixel(280 + 13 * k, y) != kGreen;
    for (int k = 0; k <= 20; ++k)
        for (int x = 280; x <= 592; ++x) off_green += GetPixel(x, 10 + 12 * k) != kGreen;
    EXPECT_EQ(off_green, 0);
}

// Every thumbnail shows its icon pixel for pixel.
void ExpectThumbnails(const LibraryBytes& library) {
    for (int n = 1; n <= 32; ++n) {
        const int ox = 10 + 70 * ((n - 1) / 8), oy = 20 + 35 * ((n - 1) % 8);
        int wrong = 0;
        for (int c = 1; c <= 24; ++c)
            for (int r = 1; r <= 20; ++r)
                wrong += GetPixel(ox + c, oy + r) != (library.Get(n, c, r) ? kYellow : kBlack);
        EXPECT_EQ(wrong, 0) << "thumbnail " << n;
    }
}

// Only the working icon's 3 x 3 dot is light red.
void ExpectWorkingDot(int working) {
    for (int n = 1; n <= 32; ++n) {
        const int ox = 10 + 70 * ((n - 1) / 8), oy = 20 + 35 * ((n - 1) % 8) + 22;
        for (int x = ox - 4; x <= ox - 2; ++x)
            for (int y = oy; y <= oy + 2; ++y)
                EXPECT_EQ(GetPixel(x, y), n == working ? kLightRed : kBlack) << "dot of " << n;
        EXPECT_EQ(GetPixel(ox - 5, oy), kBlack);
        EXPECT_EQ(GetPixel(ox - 1, oy), kBlack);
        EXPECT_EQ(GetPixel(ox - 3, oy + 3), kBlack);
    }
}

TEST_F(EditorTest, ClickTable) {
    PutTestLibrary();
    for (const ClickCase& c : ClickCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEditor("lib.icn\n", PointerScript().Click(c.x, c.y, c.buttons)),
                  kScriptEndedCode);
        LibraryBytes expected = TestLibrary();
        for (const CellChange& change : c.changes)
            expected.Set(change.icon, change.column, change.row, change.value != 0);
        EXPECT_EQ(WorkingIcon, c.working);
        for (int n = 1; n <= 32; ++n) {
            const IconBitmap want = LibraryIcon(expected, n);
            EXPECT_EQ(std::memcmp(IconBitmaps[n].cells, want.cells, sizeof want.cells), 0)
                << "icon " << n;
        }
        ExpectThumbnails(expected);
        ExpectGrid(c.grid_on);
        ExpectWorkingDot(c.working);
        int warp_x = 0, warp_y = 0;
        HeadlessLastWarp(warp_x, warp_y);
        EXPECT_EQ(warp_x, c.warp_x);
        EXPECT_EQ(warp_y, c.warp_y);
    }
}

// Held buttons paint or clear every cell the pointer is over, one per reading; lines are skipped.
TEST_F(EditorTest, DragPaintsAndClearsCellAfterCell) {
    PutTestLibrary();
    PointerScript script;
    script.Reading(CellX(3), CellY(5), 1)
        .Reading(CellX(4), CellY(5), 1)
        .Reading(CellX(5), 10 + 12 * 5, 1)
        .Reading(CellX(5), CellY(6), 1)
        .Reading(CellX(6), CellY(7), 1)
        .Reading(CellX(6), CellY(7), 0)
        .Reading(CellX(4), CellY(5), 2)
        .Reading(CellX(5), CellY(6), 2)
        .Reading(CellX(5), CellY(6), 0);
    EXPECT_EQ(RunEditor("lib.icn\n", script), kScriptEndedCode);
    LibraryBytes expected = TestLibrary();
    expected.Set(1, 3, 5);
    expected.Set(1, 6, 7);
    EXPECT_EQ(std::memcmp(IconBitmaps[1].cells, LibraryIcon(expected, 1).cells, 480), 0);
    ExpectThumbnails(expected);
    ExpectGrid({{3, 5}, {6, 7}});
    int warp_x = 0, warp_y = 0;
    HeadlessLastWarp(warp_x, warp_y);
    EXPECT_EQ(warp_x, CellX(5));
    EXPECT_EQ(warp_y, CellY(6));
}

// A button still held after a thumbnail pick does not reach the newly chosen icon.
TEST_F(EditorTest, ButtonHeldAfterAThumbnailPickChangesNothing) {
    PutTestLibrary();
    PointerScript script;
    script.Reading(11, 161, 1)
        .Reading(kHomeX, kHomeY, 1)
        .Reading(kHomeX, kHomeY, 1)
        .Reading(CellX(2), CellY(2), 1)
        .Reading(CellX(2), CellY(2), 0);
    EXPECT_EQ(RunEditor("lib.icn\n", script), kScriptEndedCode);
    EXPECT_EQ(WorkingIcon, 5);
    EXPECT_EQ(std::memcmp(IconBitmaps[5].cells, LibraryIcon(TestLibrary(), 5).cells, 480), 0);
    ExpectGrid({{3, 2}});
}

// Edits go into the working icon's bitmap and reach the file; a pick brings the grid into step.
TEST_F(EditorTest, EditsOfSeveralIconsAreSaved) {
    LibraryBytes library = PutTestLibrary();
    PointerScript script;
    script.Click(CellX(24), CellY(1))
        .Click(CellX(1), CellY(1), 2)  // icon 1
        .Click(90, 30)                 // pick icon 9
        .Click(CellX(1), CellY(20))
        .Click(CellX(13), CellY(11))
        .Click(20, 240, 2)  // clear icon 7 (blank)
        .Click(20, 65)      // pick icon 2
        .Click(CellX(1), CellY(10), 2)
        .Click(kSaveX, kSaveY);
    ASSERT_EQ(RunEditor("lib.icn\nsaved.icn\n", script), 0);
    library.Set(1, 24, 1);
    library.Set(1, 1, 1, false);
    library.Set(9, 1, 20);
    library.Set(9, 13, 11);
    library.Set(2, 1, 10, false);
    EXPECT_EQ(ReadBytes(folder.File("saved.icn")), library.bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
}

// ---- failed saves keep the work and the old file

TEST_F(EditorTest, SaveToAMissingFolderReportsAndAsksAgain) {
    LibraryBytes library = PutTestLibrary();
    const std::string input = "lib.icn\nnowhere/out.icn\nsecond.icn\n";
    ASSERT_EQ(RunEditor(input, PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY)), 0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") +
                                "nowhere/out.icn\n" +
                                "Runtime error 003 at create nowhere/out.icn.\n" +
                                SavePrompt("lib.icn") + "second.icn\n");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    library.Set(1, 2, 3);
    EXPECT_EQ(ReadBytes(folder.File("second.icn")), library.bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"lib.icn", "second.icn"}));
}

// Another user's link in a folder that is sticky and open to all is not followed (the kernel's
// protected-symlinks rule, off on this machine, kept by the save itself): the save says which
// link, the file it leads to keeps its bytes, and the next name saves.
TEST_F(EditorTest, ASaveThroughALinkPlantedInASharedFolderIsRefusedNamingIt) {
    LibraryBytes library = PutTestLibrary();
    WriteBytes(folder.File("secret.conf"), {'k', 'e', 'e', 'p'});
    ASSERT_EQ(mkdir("sticky", 01777), 0);
    ASSERT_EQ(chmod("sticky", 01777), 0);
    ASSERT_EQ(symlink("../secret.conf", "sticky/new.icn"), 0);
    ASSERT_EQ(lchown("sticky/new.icn", 65534, 65534), 0);
    const std::string input = "lib.icn\nsticky/new.icn\nsecond.icn\n";
    ASSERT_EQ(RunEditor(input, PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY)), 0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "sticky/new.icn\n" +
                                "Runtime error 005 at create sticky/new.icn.\n" +
                                "sticky/new.icn: the symbolic link sticky/new.icn is another "
                                "user's, in a folder that all may write to: it is not followed, "
                                "and nothing was written\n" +
                                SavePrompt("lib.icn") + "second.icn\n");
    EXPECT_EQ(ReadBytes(folder.File("secret.conf")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    library.Set(1, 2, 3);
    EXPECT_EQ(ReadBytes(folder.File("second.icn")), library.bytes);
    EXPECT_EQ(FolderEntries(folder.File("sticky")), std::vector<std::string>{"new.icn"});
}

TEST_F(EditorTest, SaveFailingOnAFullDiskKeepsTheOldFile) {
    PutTestLibrary();
    for (int failing_write : {0, 17, 31}) {
        SCOPED_TRACE(failing_write);
        HeadlessReset();
        SetRecordWriteFailure(failing_write);
        const PointerScript script =
            PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY);
        HeadlessSetInput("lib.icn\n\n");
        HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
        // The input ends at the next prompt, with the icons unsaved: a hang-up, whose rescue the
        // full disk refuses too.
        EXPECT_EQ(GlyphwrMain(), 128 + SIGHUP);
        EXPECT_NE(
            Transcript().find(SavePrompt("lib.icn") + "\nRuntime error 101 at write lib.icn.\n" +
                              SavePrompt("lib.icn") + "\n"),
            std::string::npos)
            << Transcript();
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"lib.icn"});
    }
}

// Another program changes the library while it is open (in place, or by a replace); the save asks
// before it overwrites, under any spelling of the library's name: Y saves, N asks for another name.
const char* changed_library_path = nullptr;
bool replace_changed_library = false;
void change_library_at_first_step(int step) {
    if (step != 0) return;
    LibraryBytes other = TestLibrary();
    other.Set(5, 24, 20);
    if (replace_changed_library) {
        const std::string fresh = std::string(changed_library_path) + ".fresh";
        WriteBytes(fresh, other.bytes);
        rename(fresh.c_str(), changed_library_path);
    } else {
        WriteBytes(changed_library_path, other.bytes);
    }
}

TEST_F(EditorTest, ALibraryChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
    const std::string question =
        "The file has changed on disk since it was read. Overwrite it (Y/N) ? ";
    for (bool replace : {false, true}) {
        for (bool yes : {false, true}) {
            SCOPED_TRACE(std::string(replace ? "replaced" : "rewritten") + (yes ? ", Y" : ", N"));
            HeadlessReset();
            LibraryBytes library = PutTestLibrary();
            const std::string path = folder.File("lib.icn");
            changed_library_path = path.c_str();
            replace_changed_library = replace;
            HeadlessSetStepWatcher(change_library_at_first_step);
            const PointerScript script =
                PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY);
            HeadlessSetInput(yes ? "lib.icn\n\nxy" : "lib.icn\n\nnmine.icn\n");
            HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
            ASSERT_EQ(GlyphwrMain(), 0) << Transcript();
            LibraryBytes other = TestLibrary();
            other.Set(5, 24, 20);
            library.Set(1, 2, 3);
            if (yes) {
                EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n" +
                                            question + "\n");
                EXPECT_EQ(ReadBytes(path), library.bytes);
            } else {
                EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n" +
                                            question + "\n" + SavePrompt("lib.icn") + "mine.icn\n");
                EXPECT_EQ(ReadBytes(path), other.bytes) << "the other program's icons are kept";
                EXPECT_EQ(ReadBytes(folder.File("mine.icn")), library.bytes);
                unlink(folder.File("mine.icn").c_str());
            }
        }
    }
    // The library under another spelling of its name is asked about too, whatever the other
    // program did: rewrote it, replaced it by a new file (as glyphlib import does), or made it
    // after the editor had started it as a new library.
    mkdir(folder.File("a").c_str(), 0755);
    const struct {
        const char* change;
        const char* loaded;
        bool replace;
    } changes[] = {
        {"rewritten", "lib.icn", false}, {"replaced", "lib.icn", true}, {"made", "new.icn", false}};
    for (const auto& change : changes) {
        const std::string loaded = change.loaded;
        for (const std::string& spelling : {"./" + loaded, folder.File(loaded), "a/../" + loaded}) {
            SCOPED_TRACE(std::string(change.change) + ", saved as " + spelling);
            HeadlessReset();
            PutTestLibrary();
            const std::string path = folder.File(loaded);
            changed_library_path = path.c_str();
            replace_changed_library = change.replace;
            HeadlessSetStepWatcher(change_library_at_first_step);
            const PointerScript script =
                PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY);
            const bool made = loaded == "new.icn";
            const std::string input =
                loaded + "\n" + (made ? "y" : "") + spelling + "\nnmine.icn\n";
            HeadlessSetInput(input.c_str());
            HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
            ASSERT_EQ(GlyphwrMain(), 0) << Transcript();
            EXPECT_EQ(Transcript(), kLoadPrompt + loaded + "\n" +
                                        (made ? kNewFileQuestion + "\n" : std::string()) +
                                        SavePrompt(loaded) + spelling + "\n" + question + "\n" +
                                        SavePrompt(loaded) + "mine.icn\n");
            LibraryBytes other = TestLibrary();
            other.Set(5, 24, 20);
            EXPECT_EQ(ReadBytes(path), other.bytes) << "the other program's icons are kept";
            unlink(folder.File("mine.icn").c_str());
            unlink(folder.File("new.icn").c_str());
        }
    }
}

// A replaced library keeps its permission bits, and a link is followed to the file it names.
TEST_F(EditorTest, SaveKeepsModeAndFollowsALink) {
    LibraryBytes library = PutTestLibrary("real.icn");
    ASSERT_EQ(chmod("real.icn", 0640), 0);
    ASSERT_EQ(symlink("real.icn", "link.icn"), 0);
    ASSERT_EQ(
        RunEditor("link.icn\n\n", PointerScript().Click(CellX(9), CellY(9)).Click(kSaveX, kSaveY)),
        0);
    library.Set(1, 9, 9);
    EXPECT_EQ(ReadBytes(folder.File("real.icn")), library.bytes);
    struct stat info;
    ASSERT_EQ(lstat("link.icn", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat("real.icn", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A library with another hard link is written in place: both names show the saved icons, and
// nothing extra is said.
TEST_F(EditorTest, AHardLinkedLibraryShowsTheSavedIconsUnderBothNames) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(link("lib.icn", "hard.icn"), 0);
    ASSERT_EQ(
        RunEditor("lib.icn\n\n", PointerScript().Click(CellX(4), CellY(2)).Click(kSaveX, kSaveY)),
        0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n");
    library.Set(1, 4, 2);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_EQ(ReadBytes(folder.File("hard.icn")), library.bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"hard.icn", "lib.icn"}));
}

TEST_F(EditorTest, AFailingInPlaceWriteKeepsTheOldBytesAndAsksAgain) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(link("lib.icn", "hard.icn"), 0);
    for (int failing_write : {0, 17, 31}) {
        SCOPED_TRACE(failing_write);
        HeadlessReset();
        SetRecordWriteFailure(failing_write);
        const PointerScript script =
            PointerScript().Click(CellX(2), CellY(3)).Click(kSaveX, kSaveY);
        HeadlessSetInput("lib.icn\n\n");
        HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
        // The input ends at the next prompt: a hang-up, whose rescue the seam refuses too.
        EXPECT_EQ(GlyphwrMain(), 128 + SIGHUP);
        const std::string report = "Runtime error 101 at close lib.icn.\n";
        EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n" + report +
                                    SavePrompt("lib.icn") + "\n");
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
        EXPECT_EQ(ReadBytes(folder.File("hard.icn")), TestLibrary().bytes);
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"hard.icn", "lib.icn"}));
    }
}

// A save through a link to a file whose name is near the 255-byte limit: the temporary name beside
// it is cut to fit.
TEST_F(EditorTest, ALinkToALongNamedLibrarySaves) {
    const std::string long_name(240, 'n');
    LibraryBytes library = PutTestLibrary(long_name);
    ASSERT_EQ(symlink(long_name.c_str(), "s.ico"), 0);
    ASSERT_EQ(
        RunEditor("s.ico\n\n", PointerScript().Click(CellX(10), CellY(11)).Click(kSaveX, kSaveY)),
        0);
    EXPECT_EQ(Transcript(), kLoadPrompt + "s.ico\n" + SavePrompt("s.ico") + "\n");
    library.Set(1, 10, 11);
    EXPECT_EQ(ReadBytes(folder.File(long_name)), library.bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{long_name, "s.ico"}));
}

// A named pipe, a socket or a device given as the library holds no icons: the wrong file format,
// at once. A folder cannot be opened: the new-file question. As a save target each is refused with
// the run-time report, and the prompt comes again. An alarm ends the test if anything waits.
TEST_F(EditorTest, OddFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", folder.File("socket").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(symlink("/dev/null", "null"), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    alarm(20);
    for (const char* name : {"fifo", "socket", "null"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunEditor(std::string(name) + "\nk"), 1);
        EXPECT_EQ(Transcript(), kLoadPrompt + name + "\n" + kWrongFormat);
    }
    // A folder is there, so it is no new file: it is named with the reason.
    EXPECT_EQ(RunEditor("folder\nk"), 1);
    EXPECT_EQ(Transcript(),
              kLoadPrompt + "folder\n\afolder: is a directory. ... Press any key .. ");
    // One whose name a terminal would act on is named quoted.
    ASSERT_EQ(mkdir("\x1B]0;pwned\a", 0755), 0);
    EXPECT_EQ(RunEditor("\x1B]0;pwned\a\nk"), 1);
    EXPECT_EQ(
        Transcript(),
        kLoadPrompt +
            "$'\\033]0;pwned\\a'\n\a$'\\033]0;pwned\\a': is a directory. ... Press any key .. ");

    for (const char* name : {"fifo", "socket", "null", "folder"}) {
        SCOPED_TRACE(name);
        LibraryBytes library = PutTestLibrary();
        ASSERT_EQ(RunEditor("lib.icn\n" + std::string(name) + "\nout.icn\n",
                            PointerScript().Click(CellX(3), CellY(3)).Click(kSaveX, kSaveY)),
                  0);
        EXPECT_EQ(Transcript(), kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + name + "\n" +
                                    "Runtime error 005 at create " + name + ".\n" +
                                    SavePrompt("lib.icn") + "out.icn\n");
        library.Set(1, 3, 3);
        EXPECT_EQ(ReadBytes(folder.File("out.icn")), library.bytes);
    }
    alarm(0);
    close(listener);
    struct stat info;
    ASSERT_EQ(lstat("fifo", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat("null", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// ---- golden screens

struct GoldenSession {
    const char* name;
    const char* input;
    PointerScript script;
};

std::vector<GoldenSession> GoldenSessions() {
    return {
        {"new_library", "new.icn\ny", {}},
        {"loaded", "lib.icn\n", {}},
        {"edited", "lib.icn\n",
         PointerScript()
             .Click(20, 65)
             .Click(CellX(12), CellY(3))
             .Click(CellX(1), CellY(1), 2)
             .Reading(CellX(20), CellY(15), 1)
             .Reading(CellX(21), CellY(16), 1)
             .Reading(CellX(22), CellY(16), 0)
             .Click(240, 285)},
        {"cleared", "lib.icn\n", PointerScript().Click(30, 35, 2).Click(20, 65, 2)},
    };
}

std::string GoldenDir() {
    return GLYPH_GOLDEN_DIR;
}

std::map<std::string, std::string> ReadGoldenTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(GoldenDir() + "/screens.csv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos) table[line.substr(0, comma)] = line.substr(comma + 1);
    }
    return table;
}

// Screens after scripted sessions, against the checked-in table; GLYPH_UPDATE_GOLDEN=1 rewrites the
// table and the PNGs beside it (look at them before committing).
TEST_F(EditorTest, GoldenScreens) {
    WriteBytes(folder.File("lib.icn"), TestLibrary().bytes);
    const char* update = std::getenv("GLYPH_UPDATE_GOLDEN");
    const bool updating = update != nullptr && std::strcmp(update, "1") == 0;
    const std::map<std::string, std::string> table = ReadGoldenTable();
    std::ostringstream rewritten;
    rewritten << "name,hash\n";
    for (const GoldenSession& session : GoldenSessions()) {
        SCOPED_TRACE(session.name);
        EXPECT_EQ(RunEditor(session.input, session.script), kScriptEndedCode);
        const std::string hash = ScreenHash(ScreenPixels());
        rewritten << session.name << "," << hash << "\n";
        if (updating) {
            EXPECT_TRUE(WriteScreenPng(GoldenDir() + "/" + session.name + ".png", ScreenPixels()));
            continue;
        }
        const auto found = table.find(session.name);
        ASSERT_NE(found, table.end()) << "no golden hash; run with GLYPH_UPDATE_GOLDEN=1";
        if (found->second != hash) {
            // The screen shown is left in the build folder: a failing run changes no source file.
            const std::string shown =
                std::string(GLYPH_GOLDEN_FAILURES) + "/" + session.name + ".png";
            WriteScreenPng(shown, ScreenPixels());
            ADD_FAILURE() << "screen differs from the golden one: compare " << GoldenDir() << "/"
                          << session.name << ".png with " << shown;
        }
    }
    if (updating) {
        std::ofstream(GoldenDir() + "/screens.csv") << rewritten.str();
    }
}

// ---- the editor as a process of its own: another user, a file size limit

// Runs the headless editor in `folder_path` with the typed input of `input_file` and the pointer
// readings `steps`, started through `launcher` (a command that ends by running its arguments).
std::string RunHeadless(const std::string& folder_path, const std::string& launcher,
                        const std::string& input_file, const std::string& steps, int& code) {
    const std::string command = "cd " + folder_path + " && " + launcher + " " + GLYPH_HEADLESS_RUN +
                                " " + steps + " < " + input_file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string RunAsNobody(const std::string& folder_path, const std::string& input_file,
                        const std::string& steps, int& code) {
    return RunHeadless(folder_path, "setpriv --reuid=65534 --regid=65534 --clear-groups",
                       input_file, steps, code);
}

// The readings of a left click at (x, y).
std::string ClickReadings(int x, int y) {
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    return at + ",1 " + at + ",0";
}

// A writable library in a folder the user may not write: saved in place, with nothing extra said.
TEST_F(EditorTest, ALibraryInAReadOnlyFolderSavesInPlace) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(chmod("lib.icn", 0666), 0);
    std::ofstream("input.txt") << "lib.icn\n\n";
    ASSERT_EQ(chown(folder.Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    const std::string steps =
        ClickReadings(CellX(5), CellY(6)) + " " + ClickReadings(kSaveX, kSaveY);
    int code = -1;
    const std::string output = RunAsNobody(folder.Path(), "input.txt", steps, code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output, kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n");
    library.Set(1, 5, 6);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"input.txt", "lib.icn"}));
}

// Past the file size limit, with SIGXFSZ ignored, the write fails with EFBIG: error 101 and the
// prompt again; the library stays as it was.
TEST_F(EditorTest, TheFileSizeLimitIsAWriteErrorAndThePromptComesAgain) {
    PutTestLibrary();
    std::ofstream("input.txt") << "lib.icn\n\n";
    int code = -1;
    const std::string output =
        RunHeadless(folder.Path(), "sh -c 'trap \"\" XFSZ; ulimit -f 1; exec \"$0\" \"$@\"'",
                    "input.txt", ClickReadings(kSaveX, kSaveY), code);
    EXPECT_EQ(code, 101) << output;
    // The ended input answers the second prompt with the same name, which fails the same way.
    const std::string report = "Runtime error 101 at write lib.icn.\n";
    EXPECT_EQ(output, kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n" + report +
                          SavePrompt("lib.icn") + "\n" + report);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"input.txt", "lib.icn"}));
}

TEST_F(EditorTest, ReadOnlyLibraryLoadsAndASaveToItFailsCleanly) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(chmod("lib.icn", 0444), 0);
    ASSERT_EQ(chown(folder.Path().c_str(), 65534, 65534), 0);
    std::ofstream("input.txt") << "lib.icn\n\nsecond.icn\n";
    const std::string steps =
        ClickReadings(CellX(5), CellY(6)) + " " + ClickReadings(kSaveX, kSaveY);
    int code = -1;
    const std::string output = RunAsNobody(folder.Path(), "input.txt", steps, code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output, kLoadPrompt + "lib.icn\n" + SavePrompt("lib.icn") + "\n" +
                          "Runtime error 005 at create lib.icn.\n" + SavePrompt("lib.icn") +
                          "second.icn\n");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    library.Set(1, 5, 6);
    EXPECT_EQ(ReadBytes(folder.File("second.icn")), library.bytes);
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"input.txt", "lib.icn", "second.icn"}));
}

// The issue of a failed save, and then the end of input (Ctrl-D): no name can come, so the edits
// go to a rescue file as on a hang-up, and the program ends with that code.
TEST_F(EditorTest, TheEndOfInputAfterAFailedSaveWritesTheRescue) {
    LibraryBytes library = PutTestLibrary();
    ASSERT_EQ(chmod("lib.icn", 0444), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    std::ofstream("input.txt") << "lib.icn\n\n";
    const std::string steps =
        ClickReadings(CellX(5), CellY(6)) + " " + ClickReadings(kSaveX, kSaveY);
    int code = -1;
    const std::string output = RunAsNobody(folder.Path(), "input.txt", steps, code);
    EXPECT_EQ(code, 128 + SIGHUP) << output;
    EXPECT_NE(output.find("Runtime error 005 at create lib.icn.\n" + SavePrompt("lib.icn")),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("the unsaved icons are in lib.icn.save"), std::string::npos) << output;
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    library.Set(1, 5, 6);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), library.bytes);
}

// A library that is there but may not be read is told as such and the editor ends with nothing
// written: it is never taken for a new file that a save would write over.
TEST_F(EditorTest, ALibraryThatCannotBeReadIsNamedAndNothingIsWritten) {
    PutTestLibrary();
    ASSERT_EQ(chown("lib.icn", 65534, 65534), 0);
    ASSERT_EQ(chmod("lib.icn", 0200), 0);
    std::ofstream("input.txt") << "lib.icn\nyk\n";
    int code = -1;
    const std::string output =
        RunAsNobody(folder.Path(), "input.txt", ClickReadings(kSaveX, kSaveY), code);
    EXPECT_EQ(code, 1) << output;
    EXPECT_EQ(output, kLoadPrompt + "lib.icn\n\alib.icn: permission denied. ... Press any key .. ");
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"input.txt", "lib.icn"}));
}

}  // namespace
