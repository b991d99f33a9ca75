// keys.cpp -- the terminal's key parser: plain bytes are keys, escape sequences become scan codes
// SPDX-License-Identifier: MIT
#include "platform/terminal/keys.h"

namespace glyph {

// A key number has at most two digits; a longer run names no key, and stops growing here so that
// it cannot overflow however many digits come.
constexpr int kNumberCeiling = 1000;

// The PC scan code of a terminal's escape sequence for a key with no character code, or 0 when
// the sequence means nothing here.
// clang-format off
static int scan_code(int kind, int number) {
    switch (kind) {
        case 'A': return 72;  // up
        case 'B': return 80;  // down
        case 'C': return 77;  // right
        case 'D': return 75;  // left
        case 'H': return 71;  // home
        case 'F': return 79;  // end
        case 'P': return 59;  // F1 .. F4
        case 'Q': return 60;
        case 'R': return 61;
        case 'S': return 62;
        case '~':
            switch (number) {
                case 1: case 7: return 71;
                case 2: return 82;   // insert
                case 3: return 83;   // delete
                case 4: case 8: return 79;
                case 5: return 73;   // page up
                case 6: return 81;   // page down
                case 11: return 59; case 12: return 60; case 13: return 61; case 14: return 62;
                case 15: return 63; case 17: return 64; case 18: return 65; case 19: return 66;
                case 20: return 67; case 21: return 68;  // F5 .. F10
                case 23: return 133; case 24: return 134; // F11, F12
                default: return 0;
            }
        default: return 0;
    }
}
// clang-format on

// After an Escape: reads the rest of a cursor or function key's sequence. Returns the key's scan
// code, 0 for a sequence to be dropped, or -1 for the Escape key itself. A byte that cannot belong
// to the sequence ends it and is kept as the next key.
static int read_escape_sequence(KeyParser& parser, KeyBytes& bytes) {
    if (!bytes.MoreFollows()) return -1;
    const int introducer = bytes.Next();
    if (introducer != '[' && introducer != 'O') {
        parser.byte = introducer;  // typed right after a lone Escape
        return -1;
    }
    int number = 0;
    bool first_parameter = true;  // later ones are modifiers, which are not told apart
    for (;;) {
        if (!bytes.MoreFollows()) return 0;
        const int b = bytes.Next();
        if (b < 0) return 0;
        if (b >= '0' && b <= '9') {
            if (first_parameter && number < kNumberCeiling) number = number * 10 + (b - '0');
        } else if (b == ';') {
            first_parameter = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            return scan_code(b, number);
        } else if (b < 0x20 || b > 0x3F) {
            parser.byte = b;
            return 0;
        }
        // Other parameter and intermediate bytes (0x20 .. 0x3F) carry nothing we use.
    }
}

int ParseKey(KeyParser& parser, KeyBytes& bytes) {
    if (parser.scan >= 0) {
        const int code = parser.scan;
        parser.scan = -1;
        return code;
    }
    for (;;) {
        int b = parser.byte;
        if (b >= 0) {
            parser.byte = -1;
        } else {
            b = bytes.Next();
        }
        if (b == 0) {
            parser.scan = 3;  // Ctrl-@, which the PC also gives as 0 and a scan code
            return 0;
        }
        if (b != 27) return b;
        const int code = read_escape_sequence(parser, bytes);
        if (code < 0) return 27;
        if (code > 0) {
            parser.scan = code;  // the key arrives as 0 and then its scan code
            return 0;
        }
        // A sequence with no meaning here is dropped whole.
    }
}

void DropQueuedKey(KeyParser& parser) {
    parser.scan = -1;
    parser.byte = -1;
}

void DropTypedAhead(KeyParser& parser) {
    parser.byte = -1;
}

}  // namespace glyph
