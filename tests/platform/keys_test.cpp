// keys_test.cpp -- the terminal's key parser on bytes from a buffer: keys, cursor and function keys
// as 0 and a scan code, the Escape key, and sequences that name no key
// SPDX-License-Identifier: MIT
#include "platform/terminal/keys.h"

#include <gtest/gtest.h>

#include <string>

using namespace glyph;

namespace {

// Every key the parser makes of `bytes`, each as its code and a space.
std::string keys_of(const std::string& bytes) {
    KeyBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    KeyParser parser;
    std::string keys;
    for (int key; (key = ParseKey(parser, buffer)) >= 0;) keys += std::to_string(key) + " ";
    return keys;
}

struct KeyCase {
    const char* what;
    std::string bytes;
    const char* keys;
};

TEST(KeyParser, MakesThePcKeyCodesOfATerminalsBytes) {
    // clang-format off
    const KeyCase cases[] = {
        {"plain keys and Enter",           "aZ\r",                  "97 90 13 "},
        {"cursor keys, both introducers",  "\x1b[A\x1bOB\x1b[C\x1b[D", "0 72 0 80 0 77 0 75 "},
        {"home and end, three ways",       "\x1b[H\x1b[1~\x1b[F\x1b[4~", "0 71 0 71 0 79 0 79 "},
        {"insert, delete, page keys",      "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0 82 0 83 0 73 0 81 "},
        {"F1 and F4, F5 and F12",          "\x1bOP\x1bOS\x1b[15~\x1b[24~", "0 59 0 62 0 63 0 134 "},
        {"a modifier keeps the key",       "\x1b[5;2~\x1b[1;5A",     "0 73 0 72 "},
        {"a lone Escape at the end",       "\x1b",                   "27 "},
        {"Escape, then a key",             "\x1bx",                  "27 120 "},
        {"Escape twice, then a cursor key", "\x1b\x1b[A",            "27 0 72 "},
        {"a sequence naming no key",       "\x1b[99~q\x1b[Zq",       "113 113 "},
        {"a key number past any key",      "\x1b[99999999999~y",     "121 "},
        {"digits past any count",          "\x1b[" + std::string(40, '7') + "~n", "110 "},
        {"parameters we do not use",       "\x1b[?25h\x1b[>1;2c.",   "46 "},
        {"a control byte ends a sequence", "\x1b[12\ry",             "13 121 "},
        {"a cut-off sequence",             "k\x1b[1",                "107 "},
        {"NUL is Ctrl-@, 0 and 3",         std::string("\0z", 2),    "0 3 122 "},
        {"bytes above 127 are keys",       "\xc3\xa9\xff",           "195 169 255 "},
    };
    // clang-format on
    for (const KeyCase& c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << c.what;
}

// A scan code waits for its read even when typed-ahead input is dropped in between; a byte kept
// from a sequence does not.
TEST(KeyParser, DroppingTypedAheadKeepsTheSecondHalfOfAKey) {
    const std::string bytes = "\x1b[A\x1bqr";
    KeyBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    KeyParser parser;
    EXPECT_EQ(ParseKey(parser, buffer), 0);
    DropTypedAhead(parser);
    EXPECT_EQ(ParseKey(parser, buffer), 72);
    EXPECT_EQ(ParseKey(parser, buffer), 27);  // q was read with the Escape and kept
    DropTypedAhead(parser);
    EXPECT_EQ(ParseKey(parser, buffer), 'r');
    EXPECT_EQ(ParseKey(parser, buffer), -1);
}

}  // namespace
