// face_test.cpp -- <glyph/glyph.hpp> on the headless stand-in: a library's cells and files, a
// session's opening and end, a menu's drawing and answers
// SPDX-License-Identifier: MIT
#include <glyph/glyph.hpp>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// A lopsided icon: a swapped column and row, a mirrored bit or a wrong icon number shows.
bool pattern(int icon, int column, int row) {
    // Cell (1, 1) is on in all icons, which gives AMenuKeepsItsOwnCopyOfTheIcons a cell it can
    // rely on.
    if (column == 1 && row == 1) return true;
    // Row 2 is a bar whose length depends on the icon: 2 cells for icon 1, 24 for icon 23, then
    // back to 1 for icon 24. Icons 1 and 12 agree in the modulo 11 rule below but differ here (2
    // cells against 13), while icons 1 and 25 share a bar and differ in the rule below, so no two
    // of the 32 are alike.
    if (row == 2) return column <= icon % 24 + 1;
    return (column * 3 + row * 5 + icon * 7) % 11 == 0;
}

// Fills a library through set_cell, so the tests can compare cells and pixels with pattern()
// directly. Tests of refused loads also start from it, because a library that was emptied or
// partly overwritten would then differ from it.
glyph::Library lopsided() {
    glyph::Library library;
    for (int icon = 1; icon <= 32; ++icon)
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column)
                if (pattern(icon, column, row)) library.set_cell(icon, column, row, true);
    return library;
}

// The headless state and the write failure belong to the process rather than to one test, so they
// are put back around each test. A session held in a test's local variable ends before TearDown
// runs.
class Face : public ::testing::Test {
protected:
    void SetUp() override { glyph::HeadlessReset(); }
    void TearDown() override {
        // Turns the forced write failure off even when a test stops early at a fatal assertion;
        // otherwise later saves in the same process would fail too.
        glyph::SetRecordWriteFailure(-1);
        glyph::HeadlessReset();
    }
    std::string Path(const std::string& name) const { return folder_.File(name); }
    TempFolder folder_{"face"};
};

// ---- the version: the headers' macros, the library's text and the build's version are one

TEST_F(Face, TheVersionIsTheBuildsInTheMacrosAndTheText) {
    EXPECT_STREQ(glyph::version(), GLYPH_VERSION);
    EXPECT_EQ(std::string(glyph::version()), std::to_string(GLYPH_VERSION_MAJOR) + "." +
                                                 std::to_string(GLYPH_VERSION_MINOR) + "." +
                                                 std::to_string(GLYPH_VERSION_PATCH));
}

// ---- cells

TEST_F(Face, CellsAreTheFileBitsNumberedFromOne) {
    // An icon takes 60 bytes, 3 to a row, with the leftmost cell in the high bit. The byte is 60
    // (icon - 1) + 3 (row - 1) + (column - 1) / 8 and the value is 0x80 >> ((column - 1) % 8). For
    // icon 32, cell (24, 20), that is 1860 + 57 + 2 = 1919 and 0x01.
    struct Case {
        int icon, column, row;
        size_t byte;          // in the file
        unsigned char value;  // that byte with only this cell on
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {1, 1, 1, 0, 0x80},  {1, 2, 1, 0, 0x40},   {1, 8, 1, 0, 0x01},  {1, 9, 1, 1, 0x80},
        {1, 24, 1, 2, 0x01}, {1, 1, 2, 3, 0x80},   {1, 1, 20, 57, 0x80}, {1, 24, 20, 59, 0x01},
        {2, 1, 1, 60, 0x80}, {32, 24, 20, 1919, 0x01},
    };
    // clang-format on
    for (const Case& c : cases) {
        glyph::Library library;
        library.set_cell(c.icon, c.column, c.row, true);
        const std::vector<uint8_t> bytes = library.bytes();
        ASSERT_EQ(bytes.size(), 1920u);
        // Checks the whole library, not just the expected byte, so a cell that also sets a bit
        // elsewhere is caught.
        for (size_t k = 0; k < bytes.size(); ++k)
            EXPECT_EQ(bytes[k], k == c.byte ? c.value : 0)
                << "icon " << c.icon << " cell (" << c.column << ", " << c.row << ") byte " << k;
        EXPECT_TRUE(library.cell(c.icon, c.column, c.row));
        // The swapped lookup passes the column as a row, so it must be 20 or less to be in range.
        // With equal numbers the swap names the same cell, which is on.
        if (c.column <= 20 && c.row != c.column) {
            EXPECT_FALSE(library.cell(c.icon, c.row, c.column)) << "column and row swapped";
        }
        // Switching the one cell off must bring back an all-zero library, which shows that
        // set_cell clears a bit as well as setting it.
        library.set_cell(c.icon, c.column, c.row, false);
        EXPECT_EQ(library.bytes(), std::vector<uint8_t>(1920, 0));
    }
}

TEST_F(Face, NumbersOutOfRangeThrowOutOfRange) {
    struct Case {
        int icon, column, row;
    };
    // Each case has one number just past an end of its range (icons 1 to 32, columns 1 to 24, rows
    // 1 to 20) and the other two valid, so the throw can be put down to that number. Icon -1 adds
    // a negative one.
    const Case cases[] = {{0, 1, 1}, {33, 1, 1}, {1, 0, 1}, {1, 25, 1},
                          {1, 1, 0}, {1, 1, 21}, {-1, 1, 1}};
    glyph::Library library;
    for (const Case& c : cases) {
        // Reading and writing are checked apart, since a range check in one would say nothing
        // about the other.
        EXPECT_THROW(library.cell(c.icon, c.column, c.row), std::out_of_range);
        EXPECT_THROW(library.set_cell(c.icon, c.column, c.row, true), std::out_of_range);
    }
    EXPECT_THROW(library.clear(0), std::out_of_range);
    EXPECT_THROW(library.clear(33), std::out_of_range);
}

TEST_F(Face, ClearEmptiesOneIconOnly) {
    glyph::Library library = lopsided();
    // Icon 5 holds bytes 240 to 299. Its neighbours 4 and 6 are compared below because a clear
    // that began too early or ran too far would reach them first.
    library.clear(5);
    for (int icon = 4; icon <= 6; ++icon)
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column)
                ASSERT_EQ(library.cell(icon, column, row), icon != 5 && pattern(icon, column, row));
}

// ---- files

TEST_F(Face, SaveThenLoadGivesTheSameIcons) {
    // The library is const, so this also holds save to being callable on one that may not change.
    const glyph::Library saved = lopsided();
    std::string why;
    ASSERT_TRUE(saved.save(Path("icons.dat"), &why)) << why;
    // 32 icons of 60 bytes, with no header or trailer in the file.
    EXPECT_EQ(file_bytes(Path("icons.dat")).size(), 1920u);
    glyph::Library loaded;
    ASSERT_TRUE(loaded.load(Path("icons.dat"), &why)) << why;
    EXPECT_EQ(loaded.bytes(), saved.bytes());
}

// The length decides, counted in whole records of 60 bytes: 1920 to 1979 bytes hold 32 records and
// a remainder that is ignored, 1919 is one byte short, and 1980 makes a 33rd record and is
// refused.
TEST_F(Face, LoadAcceptsExactly32Records) {
    const std::string good(1920, '\x5a');
    struct Case {
        size_t length;
        bool ok;
    };
    const Case cases[] = {{0, false}, {1919, false}, {1920, true}, {1979, true}, {1980, false}};
    for (const Case& c : cases) {
        // The first 1920 bytes are 0x5a and whatever follows is 0x7e. At 1979 bytes that leaves 59
        // bytes of 0x7e, which would show if the remainder got into the icons.
        std::string bytes = good.substr(0, std::min<size_t>(c.length, 1920));
        bytes.resize(c.length, '\x7e');
        write_bytes(Path("lib.dat"), bytes);
        // Starts from icons that differ from the file's, so both outcomes are visible: an accepted
        // file replaces all of them and a refused one leaves them as they were.
        glyph::Library library = lopsided();
        const std::vector<uint8_t> before = library.bytes();
        std::string why;
        EXPECT_EQ(library.load(Path("lib.dat"), &why), c.ok) << c.length << " bytes";
        if (c.ok) {
            EXPECT_EQ(library.bytes(), std::vector<uint8_t>(1920, 0x5a)) << c.length << " bytes";
        } else {
            EXPECT_EQ(library.bytes(), before) << "a refused file changed the icons";
            EXPECT_NE(why.find(Path("lib.dat")), std::string::npos) << why;
            EXPECT_NE(why.find("not an icon library"), std::string::npos) << why;
        }
        // The same bytes from memory.
        glyph::Library from_memory = lopsided();
        // read must follow the same length rule as load and, like it, leave the icons alone when
        // it refuses.
        EXPECT_EQ(from_memory.read(bytes.data(), bytes.size(), &why), c.ok) << c.length;
        if (!c.ok) {
            EXPECT_EQ(from_memory.bytes(), before);
        }
    }
}

TEST_F(Face, LoadFailuresNameTheFileAndTheReasonAndChangeNothing) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here. A load that
    // simply opened the path could hang the test instead of failing.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"missing.dat", "no such file"},
        {"nowhere/icons.dat", "no such file"},
        {"folder", "is a directory"},
        {"pipe", "not a regular file"},
    };
    for (const Case& c : cases) {
        glyph::Library library = lopsided();
        std::string why;
        EXPECT_FALSE(library.load(Path(c.name), &why)) << c.name;
        // rfind with position 0 can match at the start alone, so this asks that the reason begin
        // with the path and a colon, not merely contain them.
        EXPECT_EQ(why.rfind(Path(c.name) + ": ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // Failing to open must leave the icons as they were, just as a bad length does.
        EXPECT_EQ(library.bytes(), lopsided().bytes()) << c.name;
        EXPECT_FALSE(library.load(Path(c.name), nullptr)) << "a null reason is allowed";
    }
}

// A path a terminal would act on goes into the reason quoted, so a caller may print it.
TEST_F(Face, AReasonShowsAPathWithEscapesQuoted) {
    std::string why;
    glyph::Library library;
    // The name holds an escape, a bell and three bytes above 0x7F. In the quoted form the bell
    // becomes \a and the others three-digit octal, for example 0xE2 as \342, while printable
    // characters stay as they are.
    EXPECT_FALSE(library.load("\x1B]0;pwned\a\xE2\x80\xAE.dat", &why));
    EXPECT_EQ(why, "$'\\033]0;pwned\\a\\342\\200\\256.dat': no such file or directory");
}

TEST_F(Face, AFailedSaveLeavesTheFileAsItWas) {
    // These bytes differ from what lopsided() saves, so a file that was replaced or partly written
    // could not pass for the old one.
    const std::string old_bytes(1920, '\x11');
    write_bytes(Path("icons.dat"), old_bytes);
    // Makes the save fail at writing, with the path itself usable, so the reason must speak of the
    // write. The value -1 further down turns the failure off again.
    glyph::SetRecordWriteFailure(7);
    std::string why;
    EXPECT_FALSE(lopsided().save(Path("icons.dat"), &why));
    EXPECT_EQ(why.rfind(Path("icons.dat") + ": ", 0), 0u) << why;
    EXPECT_NE(why.find("write"), std::string::npos) << why;
    EXPECT_EQ(file_bytes(Path("icons.dat")), old_bytes);
    glyph::SetRecordWriteFailure(-1);
    // With the forced failure off, this save fails for another cause, a folder that does not
    // exist, and the reason must still begin with the path.
    EXPECT_FALSE(lopsided().save(Path("nowhere/icons.dat"), &why));
    EXPECT_EQ(why.rfind(Path("nowhere/icons.dat") + ": ", 0), 0u) << why;
}

TEST_F(Face, AReadOnlyLibraryLoadsForAnotherUser) {
    // Root ignores permissions, so the load runs as nobody, to whom the file is read-only.
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
    ASSERT_TRUE(lopsided().save(Path("icons.dat"), nullptr));
    ASSERT_EQ(chmod(Path("icons.dat").c_str(), 0444), 0);
    // The change of user cannot be taken back once made, so a child process makes it and the test
    // process keeps its own rights. The child reports through its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. The change needs a test run with the right to make it, normally as root;
        // without that the child ends with 3 and the test fails. _exit also keeps the child from
        // returning into the test runner and running the remaining tests a second time.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        glyph::Library library;
        if (!library.load(Path("icons.dat"), nullptr)) _exit(1);
        _exit(library.bytes() == lopsided().bytes() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself, so a child killed by a
    // signal is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: other icons, 3: no change of user";
}

// ---- sessions

TEST_F(Face, ASessionOpensOnceAndItsEndClosesTheWindow) {
    std::string why;
    std::unique_ptr<glyph::Session> session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    EXPECT_TRUE(glyph::GraphicsActive());
    EXPECT_STREQ(glyph::ProgramName(), "facetest");
    // The first session is still held here, so the second open must be refused with a reason and
    // must not disturb the first.
    EXPECT_FALSE(glyph::Session::open("second", &why));
    EXPECT_NE(why.find("already open"), std::string::npos) << why;
    // Destroying the session is what closes it. The open that follows shows that the refusal above
    // came from the live session and not from a limit of one per process.
    session.reset();
    EXPECT_FALSE(glyph::GraphicsActive());
    session = glyph::Session::open("again", &why);
    EXPECT_TRUE(session) << why;
}

// A program that calls the kit with its standard input, output and error closed: the session
// takes none of their numbers for itself (its wake-up pipe once took 0, which the program's next
// read of standard input then read), and leaves them closed.
TEST_F(Face, ASessionTakesNoStandardDescriptorAClosedOneLeftClosed) {
    int kept[3];
    // All three are copied before any is closed. In a single loop, descriptor 0 would be free when
    // 1 is copied, and dup, which takes the lowest free number, would put the copy there.
    for (int fd = 0; fd < 3; ++fd) kept[fd] = dup(fd);
    for (int fd = 0; fd < 3; ++fd) close(fd);
    std::string why;
    std::unique_ptr<glyph::Session> session = glyph::Session::open("facetest", &why);
    bool taken[3];
    // The findings are stored rather than checked here, because a failure message would go to a
    // closed output. F_GETFD fails on a closed descriptor, so success means something has taken
    // the number.
    for (int fd = 0; fd < 3; ++fd) taken[fd] = fcntl(fd, F_GETFD) >= 0;
    // The session ends while the three are still closed, so that restoring them cannot overwrite a
    // descriptor it might be using.
    session.reset();
    for (int fd = 0; fd < 3; ++fd) {
        dup2(kept[fd], fd);
        close(kept[fd]);
    }
    // The session is gone by now, so an empty reason is what tells that the open succeeded.
    ASSERT_TRUE(why.empty()) << why;
    for (int fd = 0; fd < 3; ++fd) EXPECT_FALSE(taken[fd]) << "descriptor " << fd;
}

TEST_F(Face, ASessionThatCannotOpenSaysWhyAndLeavesNothingOpen) {
    struct Case {
        bool display, mouse;
        const char* reason;
    };
    // One thing is missing at a time, so the reason must name that one.
    const Case cases[] = {{false, true, "no graphics display"}, {true, false, "no mouse"}};
    for (const Case& c : cases) {
        // Undoes the previous case's settings before this case makes its own.
        glyph::HeadlessReset();
        glyph::HeadlessSetDisplayAvailable(c.display);
        glyph::HeadlessSetMousePresent(c.mouse);
        std::string why;
        EXPECT_FALSE(glyph::Session::open("facetest", &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_FALSE(glyph::GraphicsActive());
    }
}

TEST_F(Face, ASessionClearsTheScreenAndWritesText) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    session->clear(glyph::Colour::blue);
    // Two opposite corners of the 640 x 350 screen, so a clear that stops short at the right or
    // the bottom shows.
    EXPECT_EQ(glyph::GetPixel(0, 0), glyph::kBlue);
    EXPECT_EQ(glyph::GetPixel(639, 349), glyph::kBlue);
    // 301 is not a multiple of 8 (it is 8 x 37 + 5), so the characters straddle the 8-pixel groups
    // and drawing that works on whole groups alone would miss.
    session->text(301, 97, "Fq", glyph::Colour::light_red);
    for (int glyph_index = 0; glyph_index < 2; ++glyph_index)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const unsigned char ch = "Fq"[glyph_index];
                // The high bit of a font row is its leftmost pixel. The second character starts 8
                // pixels on, at x 309, and pixels whose bit is off must still show the blue of the
                // clear.
                const bool set = (glyph::kFont8x8[ch][row] & (0x80 >> column)) != 0;
                ASSERT_EQ(glyph::GetPixel(301 + 8 * glyph_index + column, 97 + row),
                          set ? glyph::kLightRed : glyph::kBlue)
                    << "'" << ch << "' row " << row << " column " << column;
            }
}

// ---- menus

glyph::ScriptStep at(uint16_t x, uint16_t y, uint16_t buttons) {
    // One pointer reading for a script: a position and the buttons held there. A click takes two
    // of them, first with the button down and then with 0.
    return glyph::ScriptStep{glyph::ScriptStep::kReading, x, y, buttons};
}

TEST_F(Face, AMenuDrawsItsIconsInItsColoursAtItsPlace) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    const glyph::Library library = lopsided();
    struct Case {
        glyph::Layout layout;
        int step_x, step_y;
    };
    // Both layouts start at the same origin and differ in the step between buttons, 25 down or 30
    // to the right, so a menu that mixed them up fails from its second button on.
    for (const Case& c : {Case{glyph::Layout::column, 0, 25}, Case{glyph::Layout::row, 30, 0}}) {
        session->clear(glyph::Colour::black);
        // Icon 7 appears twice: a menu may repeat an icon, and its buttons go in the order of the
        // list, not of the icon numbers.
        glyph::Menu menu(*session, library, {7, 3, 7}, 100, 40, c.layout, glyph::Colour::red,
                         glyph::Colour::yellow);
        // With a close as the script's one step, choose returns 0 without a click, and the pixels
        // can then be read.
        const glyph::ScriptStep close = {glyph::ScriptStep::kClose, 0, 0, 0};
        glyph::HeadlessSetPointerScript(&close, 1);
        EXPECT_EQ(menu.choose(), 0);
        const int icons[] = {7, 3, 7};
        for (int i = 0; i < 3; ++i)
            for (int row = 1; row <= 20; ++row)
                for (int column = 1; column <= 24; ++column) {
                    // Cells count from 1, so cell (1, 1) lies one pixel right of and below the
                    // origin, at (101, 41). In a row, the third button's last column is x 100 + 60
                    // + 24 = 184.
                    const int x = 100 + c.step_x * i + column, y = 40 + c.step_y * i + row;
                    ASSERT_EQ(glyph::GetPixel(x, y),
                              pattern(icons[i], column, row) ? glyph::kRed : glyph::kYellow)
                        << "button " << i + 1 << " cell (" << column << ", " << row << ")";
                }
        EXPECT_EQ(glyph::GetPixel(100, 40), glyph::kBlack) << "the origin is no part of a button";
        // The session remembers the close: a new session is needed for another choice.
        session.reset();
        session = glyph::Session::open("facetest", &why);
        ASSERT_TRUE(session) << why;
    }
}

TEST_F(Face, ChooseReturnsThePositionOfTheIconClicked) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    const glyph::Library library = lopsided();
    // Column from (10, 10): icon i covers y 11 + 25 (i - 1) to 30 + 25 (i - 1). Row from (200, 300):
    // x 201 + 30 (i - 1) to 224 + 30 (i - 1).
    struct Case {
        glyph::Layout layout;
        int x, y;
        // Some clicks sit on an icon's first pixels: y 111 is the top row of icon 5 in the column,
        // and x 231 the left column of icon 2 in the row. An area one pixel off would miss them.
        std::vector<glyph::ScriptStep> steps;
        int chosen;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {glyph::Layout::column, 10, 10, {at(20, 40, 1), at(20, 40, 0)}, 2},
        {glyph::Layout::column, 10, 10, {at(20, 111, 1), at(20, 111, 0)}, 5},
        // A right press, a press beside the menu and one in the gap between icons are no choice.
        {glyph::Layout::column, 10, 10,
         {at(20, 40, 2), at(20, 40, 0), at(300, 40, 1), at(300, 40, 0), at(20, 33, 1), at(20, 33, 0),
          at(20, 11, 1), at(20, 11, 0)}, 1},
        {glyph::Layout::row, 200, 300, {at(262, 310, 1), at(262, 310, 0)}, 3},
        {glyph::Layout::row, 200, 300, {at(225, 310, 1), at(225, 310, 0), at(231, 310, 1), at(231, 310, 0)}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        // All the menus share one session, since a choice does not end it, as the checks after
        // choose confirm.
        glyph::Menu menu(*session, library, {1, 2, 3, 4, 5}, c.x, c.y, c.layout);
        EXPECT_EQ(menu.size(), 5);
        glyph::HeadlessSetPointerScript(c.steps.data(), int(c.steps.size()));
        EXPECT_EQ(menu.choose(), c.chosen);
        EXPECT_FALSE(session->closed());
        EXPECT_EQ(session->ending_signal(), 0);
        EXPECT_EQ(session->exit_code(), 0);
    }
}

TEST_F(Face, ACloseOrAnEndingSignalIsAnAnswerOfNoneAndNoThrow) {
    const glyph::Library library = lopsided();
    struct Case {
        glyph::ScriptStep step;
        bool closed;
        int signal;
    };
    const Case cases[] = {
        {{glyph::ScriptStep::kClose, 0, 0, 0}, true, 0},
        {{glyph::ScriptStep::kSignal, 0, 0, SIGTERM}, false, SIGTERM},
        {{glyph::ScriptStep::kSignal, 0, 0, SIGHUP}, false, SIGHUP},
    };
    for (const Case& c : cases) {
        glyph::HeadlessReset();
        std::string why;
        auto session = glyph::Session::open("facetest", &why);
        ASSERT_TRUE(session) << why;
        glyph::Menu menu(*session, library, {4}, 10, 10);
        // The click at the end would choose icon 4, at position 1. A result of 0 therefore shows
        // that choose stopped at the close or signal and did not read on.
        const glyph::ScriptStep steps[] = {at(400, 200, 0), c.step, at(20, 20, 1), at(20, 20, 0)};
        glyph::HeadlessSetPointerScript(steps, 4);
        // Starts at -1, a value the check below would reject, so the 0 must come from choose.
        int chosen = -1;
        EXPECT_NO_THROW(chosen = menu.choose());
        EXPECT_EQ(chosen, 0);
        EXPECT_EQ(session->closed(), c.closed);
        EXPECT_EQ(session->ending_signal(), c.signal);
        // 128 plus the signal number, as shells report it: SIGTERM is 15 and gives 143, SIGHUP is
        // 1 and gives 129. A close gives 0, an ordinary end.
        EXPECT_EQ(session->exit_code(), c.signal ? 128 + c.signal : 0);
        // Afterwards a choice gives 0 at once, without waiting on the pointer.
        const int taken = glyph::HeadlessStepsTaken();
        EXPECT_EQ(menu.choose(), 0);
        EXPECT_EQ(glyph::HeadlessStepsTaken(), taken);
    }
}

TEST_F(Face, AMenuOutsideItsLimitsThrowsInvalidArgument) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    const glyph::Library library;
    struct Case {
        // A menu takes 1 to 32 icons numbered 1 to 32. An empty list, 33 entries, and the numbers
        // 0, 33 and -2 are refused, the last in second place so that checking the first entry
        // alone would not do.
        std::vector<int> icons;
        // The origin itself must be on the screen: x 0 to 639 and y 0 to 349. The cases use -1,
        // 640 and 350, each one step outside.
        int x, y;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {{}, 10, 10},          {std::vector<int>(33, 1), 10, 10}, {{0}, 10, 10},
        {{33}, 10, 10},        {{1, -2}, 10, 10},                 {{1}, -1, 10},
        {{1}, 640, 10},        {{1}, 10, 350},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_THROW(glyph::Menu(*session, library, c.icons, c.x, c.y), std::invalid_argument)
            << c.icons.size() << " icons at (" << c.x << ", " << c.y << ")";
}

// Every icon of a menu is on the 640 x 350 screen: the last button of a column is 25 pixels a
// button further down, of a row 30 further right, and its icon's far corner 24 right and 20 down.
TEST_F(Face, AMenuWhoseIconsWouldNotAllFitOnTheScreenThrowsSayingSo) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    const glyph::Library library;
    const auto column = glyph::Layout::column, row = glyph::Layout::row;
    // The last bottom row is y + 25 (count - 1) + 20 in a column and the last right column x + 30
    // (count - 1) + 24 in a row. 13 icons from y 29 end at 29 + 300 + 20 = 349 and fit; from y 30
    // they end at 350 and do not. In the other direction the extent is that of a single icon.
    struct Case {
        int count, x, y;
        glyph::Layout layout;
        bool fits;
        const char* said;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {32, 10, 10, column, false, "32 icons in a column at (10, 10) do not fit on the 640 x "
                                    "350 screen: its last icon's bottom row would be y 805"},
        {13, 10, 10, column, true, ""},
        {14, 10, 10, column, false, "bottom row would be y 355"},
        {13, 10, 29, column, true, ""},  // the last icon's bottom row is y 349
        {13, 10, 30, column, false, "bottom row would be y 350"},
        {21, 15, 10, row, true, ""},     // the last icon's right column is x 639
        {21, 16, 10, row, false, "21 icons in a row at (16, 10) do not fit on the 640 x 350 "
                                 "screen: its last icon's right column would be x 640"},
        {1, 615, 329, column, true, ""},
        {1, 616, 329, row, false, "1 icon in a row at (616, 329) does not fit"},
        {1, 615, 330, column, false, "bottom row would be y 350"},
        {32, 620, 340, row, false, "bottom row would be y 360 (the screen's last is 349), and its "
                                   "last icon's right column would be x 1574"},
        {2, 10, 325, row, true, ""},  // a row is 20 pixels tall whatever its length
    };
    // clang-format on
    for (const Case& c : cases) {
        // Round brackets make count copies of icon 5; braces would make a list of two numbers.
        // Since 5 is a valid icon, just the place and the count can cause a refusal.
        const std::vector<int> icons(std::size_t(c.count), 5);
        std::string said;
        try {
            glyph::Menu menu(*session, library, icons, c.x, c.y, c.layout);
            // Reached when the constructor did not throw, so a case that should not fit fails
            // here. The catch below does the reverse check and keeps the message for comparison.
            EXPECT_TRUE(c.fits) << c.count << " icons at (" << c.x << ", " << c.y << ") were taken";
            EXPECT_EQ(menu.size(), c.count);
        } catch (const std::invalid_argument& refused) {
            said = refused.what();
            EXPECT_FALSE(c.fits) << said;
        }
        if (!c.fits) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
}

TEST_F(Face, AMenuKeepsItsOwnCopyOfTheIcons) {
    std::string why;
    auto session = glyph::Session::open("facetest", &why);
    ASSERT_TRUE(session) << why;
    glyph::Library library = lopsided();
    glyph::Menu menu(*session, library, {9}, 10, 10, glyph::Layout::column, glyph::Colour::white,
                     glyph::Colour::black);
    // The icon is emptied after the menu is built and before choose. A menu that looked the icon
    // up in the library at that point would draw the button all black.
    library.clear(9);
    const glyph::ScriptStep close = {glyph::ScriptStep::kClose, 0, 0, 0};
    glyph::HeadlessSetPointerScript(&close, 1);
    menu.choose();
    EXPECT_EQ(glyph::GetPixel(11, 11), glyph::kWhite) << "cell (1, 1) of icon 9 is on";
}

}  // namespace
