// quote_test.cpp -- names made safe to show: which are quoted, how, and that a shell reads each
// quoted name back as the name itself
// SPDX-License-Identifier: MIT
#include "platform/quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace glyph;

namespace {

struct QuoteCase {
    const char* name;
    const char* shown;
};

// clang-format off
const QuoteCase kCases[] = {
    // Plain names, with what a shell would quote but a terminal shows as itself, stay as they are.
    {"lib.icn",                        "lib.icn"},
    {"ICONS.$$$",                      "ICONS.$$$"},
    {"it's a \"name\" \\ with blanks", "it's a \"name\" \\ with blanks"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.icn", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.icn"},
    {"",                               ""},
    // Control characters: the shell's letters where it has them, else three octal digits.
    {"\x1B]0;pwned\a.icn",             "$'\\033]0;pwned\\a.icn'"},
    {"a\nb",                           "$'a\\nb'"},
    {"\x1B[2J\x7F",                    "$'\\033[2J\\177'"},
    {"\x01" "9",                       "$'\\0019'"},
    {"tab\there\r\b\v\f",              "$'tab\\there\\r\\b\\v\\f'"},
    // A quote or a backslash inside the quotes is escaped.
    {"it's\x1B\\",                     "$'it\\'s\\033\\\\'"},
    // C1 controls (U+009B is a CSI to some terminals).
    {"x\xC2\x9B" "2J",                 "$'x\\302\\2332J'"},
    // Bytes that are no UTF-8: a lone continuation, a cut character, overlong, surrogate, past
    // U+10FFFF, F5 and up; the valid characters around them stay.
    {"\x80" "\xC3\xA9",                "$'\\200\xC3\xA9'"},
    {"\xC3",                           "$'\\303'"},
    {"\xC0\xAF",                       "$'\\300\\257'"},
    {"\xED\xA0\x80",                   "$'\\355\\240\\200'"},
    {"\xF4\x90\x80\x80",               "$'\\364\\220\\200\\200'"},
    {"\xFF",                           "$'\\377'"},
    // Characters that turn the direction of the text, or end its line.
    {"evil\xE2\x80\xAEnci.exe",        "$'evil\\342\\200\\256nci.exe'"},
    {"\xE2\x81\xA6x\xE2\x81\xA9",      "$'\\342\\201\\246x\\342\\201\\251'"},
    {"\xE2\x80\x8F\xD8\x9C\xE2\x80\xA8", "$'\\342\\200\\217\\330\\234\\342\\200\\250'"},
};
// clang-format on

TEST(QuoteName, ShowsEachNameAsTheTableSays) {
    static QuotedName quoted;
    for (const QuoteCase& c : kCases) {
        EXPECT_EQ(std::string(QuoteName(c.name, quoted)), c.shown) << "name: " << c.name;
        EXPECT_EQ(NameNeedsQuoting(c.name), std::string(c.shown) != c.name) << c.name;
    }
    EXPECT_STREQ(QuoteName(nullptr, quoted), "");
}

// The shell is the judge: bash, given the quoted word, prints the name byte for byte.
TEST(QuoteName, AShellReadsEveryQuotedNameBackAsTheName) {
    static QuotedName quoted;
    for (const QuoteCase& c : kCases) {
        if (!NameNeedsQuoting(c.name)) continue;
        const std::string command = std::string("printf %s ") + QuoteName(c.name, quoted);
        FILE* shell = popen(("bash -c \"$(cat <<'WORD'\n" + command + "\nWORD\n)\"").c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string back;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, shell)) > 0) back.append(buffer, n);
        EXPECT_EQ(pclose(shell), 0) << command;
        EXPECT_EQ(back, c.name) << command;
    }
}

// A name too long for the room is cut between characters and says so; nothing past the room is
// written.
TEST(QuoteName, ANameTooLongForTheRoomIsCutBetweenWholeEscapes) {
    static QuotedName quoted;
    const std::string name(8000, '\x1B');
    const std::string shown = QuoteName(name.c_str(), quoted);
    ASSERT_LT(shown.size(), sizeof quoted.text);
    EXPECT_EQ(shown.substr(0, 6), "$'\\033");
    EXPECT_EQ(shown.substr(shown.size() - 8), "\\033'...");
    EXPECT_EQ((shown.size() - 2 - 4) % 4, 0u) << "an escape was cut";
}

}  // namespace
