// quote.cpp -- names made safe to show: a name a terminal would act on, as a shell word in $'...'
// SPDX-License-Identifier: MIT
#include "platform/quote.h"

#include <cstdint>
#include <cstring>

namespace glyph {

// The code point of the UTF-8 character at `at` (`rest` bytes remain, at least 1) and its length
// in bytes; false, with length 1, for a byte that is no whole character in its shortest form.
static bool decode(const unsigned char* at, int rest, uint32_t& code, int& length) {
    length = 1;
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    int more;
    uint32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return false;  // a continuation byte, C0, C1 or F5 to FF
    }
    if (rest < 1 + more) return false;
    for (int i = 1; i <= more; ++i) {
        if ((at[i] & 0xC0) != 0x80) return false;
        code = code << 6 | (at[i] & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    length = 1 + more;
    return true;
}

// Whether a terminal shows the character as itself, acting on nothing.
static bool shows_as_itself(uint32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;  // C0, DEL, C1
    switch (code) {
        case 0x061C:  // arabic letter mark
        case 0x200E:  // left-to-right mark
        case 0x200F:  // right-to-left mark
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            return false;
        default: break;
    }
    if (code >= 0x202A && code <= 0x202E) return false;  // embeddings and overrides
    if (code >= 0x2066 && code <= 0x2069) return false;  // isolates
    return true;
}

bool NameNeedsQuoting(const char* name) {
    if (!name) return false;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(name);
    int rest = int(std::strlen(name));
    while (rest > 0) {
        uint32_t code = 0;
        int length = 1;
        if (!decode(at, rest, code, length) || !shows_as_itself(code)) return true;
        at += length;
        rest -= length;
    }
    return false;
}

// Appends the escape of one byte: \a and its kind where the shell has one, else three octal
// digits, so that a digit after it is never taken into it.
static int escape_byte(unsigned char byte, char* to) {
    static const char kLetters[] = "abtnvfr";  // 7 to 13
    to[0] = '\\';
    if (byte >= 7 && byte <= 13) {
        to[1] = kLetters[byte - 7];
        return 2;
    }
    to[1] = char('0' + (byte >> 6));
    to[2] = char('0' + ((byte >> 3) & 7));
    to[3] = char('0' + (byte & 7));
    return 4;
}

const char* QuoteName(const char* name, QuotedName& quoted) {
    if (!name) return "";
    if (!NameNeedsQuoting(name)) return name;
    char* out = quoted.text;
    // Room kept at the end for the closing quote, or for "'..." and the NUL.
    char* const last = quoted.text + sizeof quoted.text - 5;
    *out++ = '$';
    *out++ = '\'';
    const unsigned char* at = reinterpret_cast<const unsigned char*>(name);
    int rest = int(std::strlen(name));
    while (rest > 0) {
        uint32_t code = 0;
        int length = 1;
        const bool whole = decode(at, rest, code, length);
        char piece[4 * 4];
        int made = 0;
        if (!whole || !shows_as_itself(code)) {
            for (int i = 0; i < length; ++i) made += escape_byte(at[i], piece + made);
        } else if (code == '\\' || code == '\'') {
            piece[made++] = '\\';
            piece[made++] = char(code);
        } else {
            std::memcpy(piece, at, size_t(length));
            made = length;
        }
        if (out + made > last) {
            std::memcpy(out, "'...", 5);
            return quoted.text;
        }
        std::memcpy(out, piece, size_t(made));
        out += made;
        at += length;
        rest -= length;
    }
    *out++ = '\'';
    *out = '\0';
    return quoted.text;
}

}  // namespace glyph
