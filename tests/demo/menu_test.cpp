// menu_test.cpp -- the icon menu loader: its pixels, what it records, its errors and their order
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/icon_bar.h"
#include "common/icon_menu.h"
#include "demo_fixture.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

using List = std::array<uint8_t, 5>;
constexpr int kReturned = -1;

class MenuTest : public DemoTest {
protected:
    // Starts graphics and loads the menu; kReturned when the loader returned, else the exit code.
    int Load(const std::string& file, const List& list) {
        HeadlessSetInput("k");
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        try {
            LoadIconMenu(file.c_str(), list.data(), kBlue, kLightGreen);
            return kReturned;
        } catch (const ProgramEnd& end) {
            return end.code;
        }
    }
};

struct PixelCase {
    List list;
    std::vector<int> shown;
};

// A case is named by its list (Icons_32_32_1_0_0), in ctest's output and in a failure.
std::string pixel_case_name(const PixelCase& c) {
    std::string name = "Icons";
    for (uint8_t number : c.list) name += "_" + std::to_string(number);
    return name;
}
void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << pixel_case_name(c);
}

class MenuPixels : public MenuTest, public ::testing::WithParamInterface<PixelCase> {};

// Each icon's 480 pixels are at their place, set cells blue and clear cells light green, and
// nothing between or around the icons is touched.
TEST_P(MenuPixels, DrawTheListedIconsAsAColumn) {
    WriteTestLibrary("lib.dat");
    ASSERT_EQ(Load(Path("lib.dat"), GetParam().list), kReturned);
    ExpectMenuPixels(GetParam().shown);
    EXPECT_EQ(IconBar.Count, GetParam().shown.size());
    EXPECT_EQ(IconBar.X, 10);
    EXPECT_EQ(IconBar.Y, 10);
    EXPECT_EQ(IconBar.Horizontal, 0);
    EXPECT_NE(IconBar.HideAfterPick, 0);
    EXPECT_TRUE(GraphicsActive());
    EXPECT_STREQ(HeadlessTranscript(), "");
}

// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, MenuPixels,
    ::testing::Values(PixelCase{{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
                      PixelCase{{32, 32, 1, 0, 0}, {32, 32, 1}},
                      // The numbers after the first 0 are never examined.
                      PixelCase{{3, 0, 40, 0, 0}, {3}},
                      PixelCase{{7, 0, 0, 0, 0}, {7}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return pixel_case_name(info.param); });
// clang-format on

TEST_F(MenuTest, ALibraryOf1979BytesLoads) {
    WriteTestLibrary("lib.dat", 59);
    ASSERT_EQ(Load(Path("lib.dat"), {32, 1, 0, 0, 0}), kReturned);
    ExpectMenuPixels({32, 1});
}

// The name is used whole, however long: a 70-character name never opens the library whose name is
// its first 67 characters, and a name of 200 characters loads its own library.
TEST_F(MenuTest, ANameIsUsedWhole) {
    std::string name = temp_dir_ + "/";
    ASSERT_LT(name.size(), 60u);
    name += std::string(67 - name.size(), 'a');
    WriteTestLibrary(name.substr(temp_dir_.size() + 1));
    EXPECT_EQ(Load(name + "bcd", {2, 0, 0, 0, 0}), kMenuFileNotFound);
    HeadlessReset();
    const std::string long_name = temp_dir_ + "/" + std::string(200, 'b');
    WriteTestLibrary(long_name.substr(temp_dir_.size() + 1));
    ASSERT_EQ(Load(long_name, {2, 0, 0, 0, 0}), kReturned);
    ExpectMenuPixels({2});
}

struct ErrorCase {
    const char* name;
    bool mouse;
    int library_bytes;  // -1: no library file
    List list;
    int code;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuErrors : public MenuTest, public ::testing::WithParamInterface<ErrorCase> {};

// Every error leaves graphics, shows its numbered message on the text console, waits for a key and
// ends with its own code.
TEST_P(MenuErrors, EndTheProgramWithTheirCode) {
    const ErrorCase& c = GetParam();
    HeadlessSetMousePresent(c.mouse);
    if (c.library_bytes >= 0) WriteTestLibrary("lib.dat", c.library_bytes - 1920);
    EXPECT_EQ(Load(Path("lib.dat"), c.list), c.code);
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(std::string(HeadlessTranscript()),
              std::string("Program halted. Error: ") + c.message + "\nPress any key ... ");
}

// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, MenuErrors,
    ::testing::Values(
        // No mouse is found before the file is looked at; a missing file before the list.
        ErrorCase{"NoMouseWinsOverMissingFile", false, -1, {1, 0, 0, 0, 0}, 1, "Mouse not available."},
        ErrorCase{"NoMouse", false, 1920, {1, 0, 0, 0, 0}, 1, "Mouse not available."},
        ErrorCase{"MissingFileWinsOverEmptyList", true, -1, {0, 0, 0, 0, 0}, 5,
                  "Icon data file not found."},
        ErrorCase{"EmptyList", true, 1920, {0, 5, 6, 0, 0}, 2, "Number of icons wrong."},
        ErrorCase{"WrongFormatWinsOverEmptyList", true, 1919, {0, 0, 0, 0, 0}, 6, "Wrong file format."},
        ErrorCase{"OneRecordShort", true, 1919, {1, 0, 0, 0, 0}, 6, "Wrong file format."},
        ErrorCase{"OneRecordOver", true, 1980, {1, 0, 0, 0, 0}, 6, "Wrong file format."},
        ErrorCase{"EmptyFile", true, 0, {1, 0, 0, 0, 0}, 6, "Wrong file format."},
        ErrorCase{"NumberAbove32", true, 1920, {33, 0, 0, 0, 0}, 7, "Icon array data erroneous"},
        ErrorCase{"LastNumberAbove32", true, 1920, {1, 2, 3, 4, 255}, 7, "Icon array data erroneous"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });
// clang-format on

// The records before a bad number are already read when it is met.
TEST_F(MenuTest, RecordsBeforeABadNumberAreRead) {
    WriteTestLibrary("lib.dat");
    std::memset(BarIcons, 0, sizeof BarIcons);
    EXPECT_EQ(Load(Path("lib.dat"), {3, 40, 0, 0, 0}), kMenuBadIconNumber);
    const std::vector<uint8_t> record3 = TestIconRecord(3);
    EXPECT_EQ(std::memcmp(BarIcons[1].bytes, record3.data(), 60), 0);
}

TEST_F(MenuTest, ACodeWithoutAMessagePrintsNothingAfterTheLeadIn) {
    for (uint8_t code : {3, 4, 8, 200}) {
        HeadlessReset();
        HeadlessSetInput("k");
        int ended = kReturned;
        try {
            IconMenuError(code);
        } catch (const ProgramEnd& end) {
            ended = end.code;
        }
        EXPECT_EQ(ended, code);
        EXPECT_STREQ(HeadlessTranscript(), "Program halted. Error: \nPress any key ... ");
    }
}

// A named pipe, a socket or a device is there but holds no icons: the wrong file format, at once.
// A folder cannot be opened as a file: not found, as before. An alarm ends the test if one waits.
TEST_F(MenuTest, OddFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("\x1B]0;pwned\a\x1B[2J").c_str(), 0755), 0);
    alarm(20);
    const struct {
        std::string name;
        int code;
        std::string message;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } cases[] = {
        {Path("fifo"), 6, "Wrong file format."},
        {Path("socket"), 6, "Wrong file format."},
        {"/dev/null", 6, "Wrong file format."},
        {"/dev/zero", 6, "Wrong file format."},
        // A folder is there: not "not found", but named with the reason.
        {Path("folder"), 5, "Icon data file cannot be read: " + Path("folder") + ": is a directory"},
        // A name a terminal would act on (a parameter file's first line may hold any bytes) is
        // shown quoted.
        {Path("\x1B]0;pwned\a\x1B[2J"), 5,
         "Icon data file cannot be read: $'" + Path("") + "\\033]0;pwned\\a\\033[2J': is a directory"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessReset();
        EXPECT_EQ(Load(c.name, {1, 0, 0, 0, 0}), c.code);
        EXPECT_EQ(std::string(HeadlessTranscript()),
                  std::string("Program halted. Error: ") + c.message + "\nPress any key ... ");
    }
    alarm(0);
    close(listener);
}

// The menu only reads its library, so a file that its user may not write still loads. Root may
// write anything, so the load runs in a child process as the unprivileged user nobody.
TEST_F(MenuTest, AReadOnlyLibraryLoads) {
    WriteTestLibrary("lib.dat");
    ASSERT_EQ(chmod(temp_dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("lib.dat").c_str(), 0444), 0);
    const std::string name = Path("lib.dat");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(90);
        // The test proves nothing unless the file really may not be written.
        if (open(name.c_str(), O_RDWR) >= 0) _exit(91);
        const int code = Load(name, {4, 5, 0, 0, 0});
        if (code != kReturned) _exit(code);
        _exit(IconBar.Count == 2 && GetPixel(11, 11) == kBlue ? 0 : 92);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90: could not become nobody, 91: the file is writable, "
                                         "92: wrong menu, else the loader's exit code";
}

}  // namespace
