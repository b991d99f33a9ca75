// sample_library_test.cpp -- the sample library glyphtry.dat against its text source, and the
// library maker's refusal of a faulty source
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_fixture.h"

namespace {

std::string read_all(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 32 icons of the text source, each as 20 rows of 24 characters.
std::vector<std::vector<std::string>> source_icons() {
    std::vector<std::vector<std::string>> icons;
    std::istringstream in(read_all(GLYPH_SAMPLE_SOURCE));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        if (line.rfind("icon ", 0) == 0)
            icons.emplace_back();
        else if (!icons.empty())
            icons.back().push_back(line);
    }
    return icons;
}

// Every bit of the library is the cell of the source, row 1 first, leftmost column in the most
// significant bit; and the icons are 32 different, non-blank pictures.
TEST(SampleLibrary, HoldsTheIconsOfItsSource) {
    const std::string library = read_all(GLYPH_SAMPLE_LIBRARY);
    ASSERT_EQ(library.size(), 1920u);
    const auto icons = source_icons();
    ASSERT_EQ(icons.size(), 32u);
    std::set<std::string> records;
    for (int k = 1; k <= 32; ++k) {
        ASSERT_EQ(icons[k - 1].size(), 20u) << "icon " << k;
        const std::string record = library.substr(size_t(k - 1) * 60, 60);
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column) {
                const bool set = static_cast<unsigned char>(record[(row - 1) * 3 + (column - 1) / 8]) &
                                 (0x80 >> ((column - 1) % 8));
                ASSERT_EQ(set, icons[k - 1][row - 1][column - 1] == '#')
                    << "icon " << k << ", column " << column << ", row " << row;
            }
        EXPECT_NE(record, std::string(60, '\0')) << "icon " << k << " is blank";
        records.insert(record);
    }
    EXPECT_EQ(records.size(), 32u);
}

class LibraryMaker : public DemoTest {
protected:
    int Make(const std::string& source) {
        WriteFile("source.txt", source);
        const std::string command = std::string(GLYPH_MKICONLIB) + " " + Path("source.txt") + " " +
                                    Path("out.dat") + " 2>" + Path("err.txt");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A fault in the source is reported with its line, and no library is written.
TEST_F(LibraryMaker, RefusesAFaultySource) {
    const std::string good = read_all(GLYPH_SAMPLE_SOURCE);
    const size_t row = good.find("\n........................\n");
    ASSERT_NE(row, std::string::npos);
    std::string short_row = good, bad_cell = good, missing = good;
    short_row.erase(row + 1, 1);
    bad_cell[row + 1] = 'x';
    missing.resize(good.rfind("icon 32"));
    for (const std::string& source : {short_row, bad_cell, missing, good + "icon 33\n"}) {
        EXPECT_EQ(Make(source), 1);
        EXPECT_NE(read_all(Path("err.txt")).find("source.txt:"), std::string::npos);
        EXPECT_FALSE(std::ifstream(Path("out.dat")).good());
        EXPECT_FALSE(std::ifstream(Path("out.dat.new")).good());
    }
    EXPECT_EQ(Make(good), 0);
    EXPECT_EQ(read_all(Path("out.dat")), read_all(GLYPH_SAMPLE_LIBRARY));
}

}  // namespace
