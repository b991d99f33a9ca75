// sample_library_test.cpp -- the sample library glyphtry.dat, as glyphlib builds it, against its
// text source read here on its own
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
                const bool set =
                    static_cast<unsigned char>(record[(row - 1) * 3 + (column - 1) / 8]) &
                    (0x80 >> ((column - 1) % 8));
                ASSERT_EQ(set, icons[k - 1][row - 1][column - 1] == '#')
                    << "icon " << k << ", column " << column << ", row " << row;
            }
        EXPECT_NE(record, std::string(60, '\0')) << "icon " << k << " is blank";
        records.insert(record);
    }
    EXPECT_EQ(records.size(), 32u);
}

}  // namespace
