// demo_fixture.cpp -- a fresh headless machine, temp folders and the lopsided test library
// SPDX-License-Identifier: MIT
#include "demo_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "demo/demo.h"
#include "platform/screen.h"

using namespace glyph;

// The order of the tests matters: (1, 1) must return before the corner rule, which would otherwise
// turn it off. The bar in row 2 is icon % 24 + 1 cells long, so icons 8 and 32 both get 9 and only
// the pattern in the other rows tells them apart. In that pattern, icon 1 has cell (11, 3) on,
// since 33 + 15 + 7 = 55 divides by 11.
bool TestIconCell(int icon, int column, int row) {
    if (column == 1 && row == 1) return true;
    if ((column == 24 || column == 1) && (row == 1 || row == 20)) return false;
    if (row == 2) return column <= icon % 24 + 1;  // a bar as long as the icon's number
    return (column * 3 + row * 5 + icon * 7) % 11 == 0 || (column + row * row + icon) % 13 == 0;
}

// Three bytes make a row, with the leftmost cell in the top bit. Cell (10, 2) goes to byte 1 * 3 +
// 9 / 8 = 4 with mask 0x80 >> 1 = 0x40.
std::vector<uint8_t> TestIconRecord(int icon) {
    std::vector<uint8_t> bytes(60, 0);
    for (int row = 1; row <= 20; ++row)
        for (int column = 1; column <= 24; ++column)
            if (TestIconCell(icon, column, row))
                bytes[(row - 1) * 3 + (column - 1) / 8] |= 0x80 >> ((column - 1) % 8);
    return bytes;
}

ScriptStep Reading(uint16_t x, uint16_t y, uint16_t buttons) {
    return ScriptStep{ScriptStep::kReading, x, y, buttons};
}

ScriptStep CloseStep() {
    return ScriptStep{ScriptStep::kClose, 0, 0, 0};
}

// The text stops right after the question, with no line end, so tests append the echoed choice and
// whatever follows it.
const std::string kDialogueHead =
    "Icon menu procedures require data input as follows:\n"
    "    Path & file name of icons created by glyphwr program.\n"
    "    List of icon numbers from file to be used (an array of bytes).\n"
    "       Maximum of 5 can be used.\n"
    "    Icon position in display to be used as exit.\n"
    "       (See details in GLYPHMNU.DOC file.)\n"
    "Source for above data can be:\n"
    "    A: User input    B: Text file    C: Programmed    (A/B/C) ? ";

// Tests may change into the temp folder, so the current folder is kept for TearDown. If getcwd
// fails, old_cwd_ stays empty and TearDown leaves the folder alone.
void DemoTest::SetUp() {
    HeadlessReset();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
}

// This runs before the fixture's members are destroyed, so the process has left the temp folder by
// the time temp_ goes away. The check is an EXPECT so that the machine is still reset when chdir
// fails.
void DemoTest::TearDown() {
    if (!old_cwd_.empty()) {
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    HeadlessReset();
}

std::string DemoTest::Path(const std::string& name) const {
    return temp_dir_ + "/" + name;
}

void DemoTest::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
}

// The full library is 32 * 60 = 1920 bytes. An extra_bytes of -1 gives 1919, cutting into icon
// 32's last row; a cut may not exceed the 1920 bytes there are.
void DemoTest::WriteTestLibrary(const std::string& name, int extra_bytes) const {
    std::string bytes;
    for (int k = 1; k <= 32; ++k) {
        const std::vector<uint8_t> record = TestIconRecord(k);
        bytes.append(record.begin(), record.end());
    }
    if (extra_bytes >= 0)
        bytes.append(static_cast<size_t>(extra_bytes), '\0');
    else
        bytes.resize(bytes.size() - static_cast<size_t>(-extra_bytes));
    WriteFile(name, bytes);
}

// Input and script must both be in place first, because GlyphtryMain runs the whole program before
// it returns.
int DemoTest::RunDemo(const std::string& input, const std::vector<ScriptStep>& script) {
    HeadlessSetInput(input.c_str());
    HeadlessSetPointerScript(script.data(), static_cast<int>(script.size()));
    return GlyphtryMain();
}

// Icons stand 25 pixels apart, and each one's 24 x 20 cells begin one pixel in from its corner.
// The second icon has top 35, so its cell (1, 1) is pixel (11, 36). Five icons end at row 130,
// inside the checked area.
void DemoTest::ExpectMenuPixels(const std::vector<int>& icons) const {
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 48; ++x) {
            int expected = kBlack;
            for (size_t i = 0; i < icons.size(); ++i) {
                const int top = 10 + 25 * static_cast<int>(i);
                if (x >= 11 && x <= 34 && y >= top + 1 && y <= top + 20)
                    expected = TestIconCell(icons[i], x - 10, y - top) ? kBlue : kLightGreen;
            }
            // Only the first five wrong pixels are printed, but all are counted, so a misplaced
            // menu does not flood the log.
            if (GetPixel(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(GetPixel(x, y))
                              << ", expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Columns and rows count from 1: the third character of a text at column 20, row 10 has its corner
// at 8 * (19 + 2) = 168 across and 14 * 9 = 126 down.
void DemoTest::ExpectConsoleText(int column, int row, const std::string& text) const {
    int wrong = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int left = 8 * (column - 1 + static_cast<int>(i));
        const int top = 14 * (row - 1);
        // A plain char may be signed, and a code above 127 would then index the font with a
        // negative number.
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        for (int dy = 0; dy < 14; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                // The top bit of a font row is its leftmost pixel. Unset bits must be black, so
                // leftovers of earlier text inside the cell fail too.
                const int expected = (kFont8x14[ch][dy] & (0x80 >> dx)) ? kLightGrey : kBlack;
                if (GetPixel(left + dx, top + dy) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "cell " << i << " ('" << text[i] << "') pixel (" << left + dx
                                  << ", " << top + dy << ") is "
                                  << int(GetPixel(left + dx, top + dy)) << ", expected "
                                  << expected;
            }
    }
    EXPECT_EQ(wrong, 0);
}
