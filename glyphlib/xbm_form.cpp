// xbm_form.cpp -- icons as X11 bitmaps (XBM): C text of width, height and bytes, each byte's
// least significant bit its leftmost pixel, the reverse of an icon record's order
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

// Parses and writes icons as C source text holding 24 x 20 bitmaps, the reading side also taking
// bitmaps magnified by a whole factor. Reading runs in layers over one XbmReader: skip_space moves
// past what carries no meaning, next_token classifies what follows, read_bitmap consumes one
// bitmap, and read_bitmaps repeats that to the end of the text and checks the count. The layers
// share a one-token lookahead: read_bitmap starts with its first token already taken and leaves
// the token after it taken. A failure travels up as false with a message in `why`, and an icon
// reaches ReadXbmIcon's caller only on success. Writing needs none of this and goes straight from
// the unpacked cells to the output.
constexpr int kXbmRowBytes = (kIconColumns + 7) / 8;
constexpr int kXbmBytes = kXbmRowBytes * kIconRows;
static_assert(kXbmBytes == 60, "a 24 x 20 bitmap is 60 bytes");
// A bitmap may be the icon magnified up to 16 times: 384 x 320, 15,360 bytes.
constexpr int kXbmScaleMax = 16;
// Both sides of the bitmap grow with the scale, so the bytes grow with its square: 60 * 16 * 16 =
// 15,360.
constexpr int kXbmBytesMax = kXbmBytes * kXbmScaleMax * kXbmScaleMax;

// Numbers past this are wrong anyway; any larger one reads as it.
constexpr long kNumberBig = 100000;

// The end of the text is a token of its own, so callers need no separate length check. A malformed
// number and an unexpected character both become kTokenBad, which no caller accepts.
enum TokenKind { kTokenEnd, kTokenName, kTokenNumber, kTokenDefine, kTokenPunct, kTokenBad };

// The XBM text being read, one token at a time.
struct XbmReader {
    // Bounded by `length`, not by a NUL, so each look ahead has to be checked against the length
    // first.
    const char* text;
    int length;
    int position;
    // Counted from 1 and advanced as skip_space passes line ends. No token spans a line end, so
    // this is the line of the token last taken.
    int line_number;
    TokenKind kind;        // of the token last taken
    char name[64];         // kTokenName: the name, or its last 63 characters
    long number;           // kTokenNumber: its value, or kNumberBig for any larger
    char number_text[32];  // kTokenNumber: as written (its first 28 characters and "...")
    char punct;            // kTokenPunct, kTokenBad: the character
};

// Plain ASCII ranges, so the answer does not depend on the locale, and bytes above 127 are not
// part of a name.
static bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

static bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips blanks, line ends and C comments.
static void skip_space(XbmReader& reader) {
    while (reader.position < reader.length) {
        const char c = reader.text[reader.position];
        // At the last character there is no next one; 0 stands in, so a final "/" is not taken for
        // the start of a comment.
        const char next =
            reader.position + 1 < reader.length ? reader.text[reader.position + 1] : 0;
        if (c == '\n') {
            ++reader.line_number;
            ++reader.position;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++reader.position;
        } else if (c == '/' && next == '*') {
            reader.position += 2;
            while (reader.position < reader.length &&
                   !(reader.text[reader.position] == '*' && reader.position + 1 < reader.length &&
                     reader.text[reader.position + 1] == '/')) {
                // Lines inside a comment count too, or later messages would name too small a line.
                if (reader.text[reader.position] == '\n') ++reader.line_number;
                ++reader.position;
            }
            reader.position =
                reader.position + 2 < reader.length ? reader.position + 2 : reader.length;
        } else if (c == '/' && next == '/') {
            // Stops at the line end without taking it, so that the outer loop counts the line.
            while (reader.position < reader.length && reader.text[reader.position] != '\n')
                ++reader.position;
        } else {
            return;
        }
    }
}

static void next_token(XbmReader& reader) {
    skip_space(reader);
    if (reader.position >= reader.length) {
        reader.kind = kTokenEnd;
        return;
    }
    const char* at = reader.text + reader.position;
    const int rest = reader.length - reader.position;
    // The character after "#define" must not continue a name: "#defined" fails here and its "#"
    // becomes a kTokenBad.
    if (rest >= 7 && std::memcmp(at, "#define", 7) == 0 && (rest == 7 || !is_name_char(at[7]))) {
        reader.kind = kTokenDefine;
        reader.position += 7;
    } else if (is_name_start(at[0])) {
        int n = 0;
        while (n < rest && is_name_char(at[n])) ++n;
        // A longer name keeps its end, where "_width" and "_height" stand; no keyword is so long.
        const int kept = n < int(sizeof reader.name) - 1 ? n : int(sizeof reader.name) - 1;
        std::memcpy(reader.name, at + n - kept, size_t(kept));
        reader.name[kept] = '\0';
        reader.kind = kTokenName;
        reader.position += n;
    } else if (at[0] >= '0' && at[0] <= '9') {
        // As C writes them: 0x and hexadecimal digits, 0 and octal digits, or decimal.
        int n = 0;
        long value = 0;
        const bool hex = rest >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X');
        const bool octal = !hex && at[0] == '0';
        const int base = hex ? 16 : octal ? 8 : 10;
        if (hex) n = 2;
        // "0x" with no hexadecimal digit after it is no number. The loop below would not notice,
        // as it would have nothing to look at.
        bool bad = hex && (n >= rest || hex_digit(at[n]) < 0);
        // Takes the whole run of name characters, so "12ab" is one bad token rather than the
        // number 12 and a name. Likewise "08" is bad, since 8 is no octal digit.
        for (; n < rest && is_name_char(at[n]); ++n) {
            const int digit = hex_digit(at[n]);
            if (digit < 0 || digit >= base)
                bad = true;
            else if (value < kNumberBig)
                value = value * base + digit;
        }
        reader.kind = bad ? kTokenBad : kTokenNumber;
        reader.punct = at[0];
        // Digits stop being added once the value reaches kNumberBig, so it stays below 1,600,000
        // however long the number is and cannot overflow a long.
        reader.number = value < kNumberBig ? value : kNumberBig;
        if (n <= 28)
            std::snprintf(reader.number_text, sizeof reader.number_text, "%.*s", n, at);
        else
            std::snprintf(reader.number_text, sizeof reader.number_text, "%.28s...", at);
        reader.position += n;
    } else {
        reader.kind = (at[0] == '[' || at[0] == ']' || at[0] == '=' || at[0] == '{' ||
                       at[0] == '}' || at[0] == ',' || at[0] == ';')
                          ? kTokenPunct
                          : kTokenBad;
        reader.punct = at[0];
        ++reader.position;
    }
}

// The lengths are compared first; otherwise a name shorter than the suffix would give a pointer
// before its start.
static bool ends_with(const char* name, const char* suffix) {
    const size_t length = std::strlen(name), suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(name + length - suffix_length, suffix) == 0;
}

// Returns false in every case, so that a caller can report and fail in one return statement.
static bool fail_at(const XbmReader& reader, Reason& why, const char* what) {
    std::snprintf(why.text, sizeof why.text, "line %d: %s", reader.line_number, what);
    return false;
}

// Takes the next token itself, so the caller must not have taken it already.
static bool expect_punct(XbmReader& reader, char punct, Reason& why) {
    next_token(reader);
    if (reader.kind == kTokenPunct && reader.punct == punct) return true;
    char what[48];
    std::snprintf(what, sizeof what, "expected \"%c\" in the bitmap's declaration", punct);
    return fail_at(reader, why, what);
}

// Reads one bitmap: its #define lines, then its array of bytes; of 24 x 20, or of 24K x 20K whose
// K x K blocks are its cells (`scale` 0: any K up to 16; else only that one). The first token, a
// #define, has been taken. Leaves the token after the bitmap taken.
static bool read_bitmap(XbmReader& reader, IconRecord& record, Reason& why, int scale) {
    // -1 marks a size not yet defined, which no number read can be, as the tokens carry no sign.
    long width = -1, height = -1;
    char width_text[32] = "", height_text[32] = "";  // as the file writes them, for the messages
    while (reader.kind == kTokenDefine) {
        next_token(reader);
        if (reader.kind != kTokenName) return fail_at(reader, why, "expected a name after #define");
        char name[64];
        // Copied because taking further tokens may overwrite reader.name, and the name is needed
        // after its number has been read.
        std::snprintf(name, sizeof name, "%s", reader.name);
        next_token(reader);
        if (reader.kind != kTokenNumber)
            return fail_at(reader, why, "expected a number after the name");
        // A number the messages show as the file writes it when it is too large to be read.
        char text[32];
        if (reader.number == kNumberBig)
            std::snprintf(text, sizeof text, "%s", reader.number_text);
        else
            std::snprintf(text, sizeof text, "%ld", reader.number);
        // Other names, such as a hot spot's "_x_hot", pass through without effect. If a size is
        // defined twice, the later one holds.
        if (ends_with(name, "_width") || std::strcmp(name, "width") == 0) {
            width = reader.number;
            std::snprintf(width_text, sizeof width_text, "%s", text);
        }
        if (ends_with(name, "_height") || std::strcmp(name, "height") == 0) {
            height = reader.number;
            std::snprintf(height_text, sizeof height_text, "%s", text);
        }
        next_token(reader);
    }
    // The declaration: [static] [const] [unsigned] char NAME[] = {
    while (reader.kind == kTokenName &&
           (std::strcmp(reader.name, "static") == 0 || std::strcmp(reader.name, "const") == 0 ||
            std::strcmp(reader.name, "unsigned") == 0))
        next_token(reader);
    if (reader.kind == kTokenName && std::strcmp(reader.name, "short") == 0)
        return fail_at(reader, why,
                       "an X10 bitmap (of shorts); only X11 bitmaps (of chars) are read");
    if (reader.kind != kTokenName || std::strcmp(reader.name, "char") != 0)
        return fail_at(reader, why, "expected the bitmap's \"char\" array");
    if (width < 0 || height < 0)
        return fail_at(reader, why, "the bitmap's width or height is not defined before its bytes");
    const long k = width / kIconColumns;
    if (scale != 0 && (width != long(kIconColumns) * scale || height != long(kIconRows) * scale)) {
        std::snprintf(why.text, sizeof why.text,
                      "the bitmap is %s x %s pixels; at scale %d an icon is %d x %d", width_text,
                      height_text, scale, kIconColumns * scale, kIconRows * scale);
        return false;
    }
    // The factor comes from the width and the height must agree: 48 x 40 gives k = 2 and passes,
    // 72 x 40 gives k = 3, which needs a height of 60, and fails. A number capped at 100,000 fails
    // too, as it is not a multiple of 24.
    if (width % kIconColumns != 0 || height != k * kIconRows || k < 1 || k > kXbmScaleMax) {
        std::snprintf(why.text, sizeof why.text,
                      "the bitmap is %s x %s pixels; an icon is 24 x 20, or magnified a whole "
                      "number of times up to 16 (48 x 40, ..., 384 x 320)",
                      width_text, height_text);
        return false;
    }
    const int block = int(k);
    const int row_bytes = (kIconColumns * block + 7) / 8;
    // For 48 x 40 this is 6 bytes a row times 40 rows, 240 in all. With k at most 16 it cannot
    // exceed the size of `bytes`.
    const int expected = row_bytes * kIconRows * block;
    next_token(reader);
    if (reader.kind != kTokenName)
        return fail_at(reader, why, "expected the name of the bitmap's bytes");
    if (!expect_punct(reader, '[', why) || !expect_punct(reader, ']', why) ||
        !expect_punct(reader, '=', why) || !expect_punct(reader, '{', why))
        return false;
    // Shared by all calls, so it may still hold an earlier bitmap's bytes; the count check after
    // the loop ensures that each byte used below was read this time.
    static unsigned char bytes[kXbmBytesMax];
    int count = 0;
    for (;;) {
        next_token(reader);
        // Reached with an empty list or after a trailing comma, both of which C allows; an empty
        // list then fails on the count.
        if (reader.kind == kTokenPunct && reader.punct == '}') break;
        if (reader.kind != kTokenNumber)
            return fail_at(reader, why, "expected a byte of the bitmap");
        if (reader.number > 255) return fail_at(reader, why, "a byte of the bitmap is over 255");
        // Surplus bytes are counted but not stored, so the message can give the true number
        // without writing past the array.
        if (count < expected) bytes[count] = static_cast<unsigned char>(reader.number);
        ++count;
        next_token(reader);
        if (reader.kind == kTokenPunct && reader.punct == '}') break;
        if (reader.kind != kTokenPunct || reader.punct != ',')
            return fail_at(reader, why, "expected \",\" or \"}\" between the bitmap's bytes");
    }
    if (count != expected) {
        std::snprintf(why.text, sizeof why.text,
                      "line %d: the bitmap holds %d bytes; a %s x %s bitmap holds %d",
                      reader.line_number, count, width_text, height_text, expected);
        return false;
    }
    if (!expect_punct(reader, ';', why)) return false;
    // Read_bitmaps relies on this token to tell another bitmap from the end of the text.
    next_token(reader);

    // A cell is set when at least half of its block is (at scale 1, its one pixel).
    IconBitmap bitmap;
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column) {
            int set = 0;
            for (int dy = 0; dy < block; ++dy)
                for (int dx = 0; dx < block; ++dx) {
                    const int x = (column - 1) * block + dx;
                    // At scale 2, column 5 starts at x = 8, which is bit 0 of the row's second
                    // byte.
                    const unsigned char byte = bytes[((row - 1) * block + dy) * row_bytes + x / 8];
                    set += (byte >> (x % 8)) & 1;
                }
            // Doubling avoids a fraction: in a 3 x 3 block 5 set pixels give 10 >= 9 and set the
            // cell, while 4 give 8 and leave it clear.
            IconCell(bitmap, column, row) = 2 * set >= block * block ? 1 : 0;
        }
    PackIcon(bitmap, record);
    return true;
}

// `records` is filled from index 1, so it needs room for count + 1 entries.
static bool read_bitmaps(const char* text, int length, IconRecord* records, int count, int scale,
                         Reason& why) {
    why.text[0] = '\0';
    XbmReader reader = {text, length, 0, 1, kTokenEnd, {}, 0, {}, 0};
    next_token(reader);
    int found = 0;
    while (reader.kind != kTokenEnd) {
        if (reader.kind != kTokenDefine) {
            return fail_at(reader, why,
                           found == 0 ? "not an XBM bitmap: expected \"#define\""
                                      : "expected \"#define\" of the next bitmap");
        }
        IconRecord record;
        if (!read_bitmap(reader, record, why, scale)) return false;
        ++found;
        // Bitmaps past `count` are still parsed and counted, so that the message below can say how
        // many the file holds.
        if (found <= count) records[found] = record;
    }
    if (found != count) {
        std::snprintf(why.text, sizeof why.text, "the file holds %d bitmaps, not %d", found, count);
        return false;
    }
    return true;
}

bool ReadXbmIcon(const char* text, int length, IconRecord& record, Reason& why, int scale) {
    // Two entries for one icon, because read_bitmaps numbers them from 1.
    IconRecord records[2];
    if (!read_bitmaps(text, length, records, 1, scale, why)) return false;
    // Copied only after the whole text has been accepted, so a failure leaves the caller's record
    // as it was.
    record = records[1];
    return true;
}

// `name` goes into the text unchanged as the start of three C names, so it has to be valid as one.
void WriteXbmIcon(const IconRecord& record, const char* name) {
    IconBitmap bitmap;
    UnpackIcon(record, bitmap);
    OutputText("#define %s_width %d\n#define %s_height %d\nstatic unsigned char %s_bits[] = {",
               name, kIconColumns, name, kIconRows, name);
    for (int k = 0; k < kXbmBytes; ++k) {
        const int row = k / kXbmRowBytes + 1;
        // Byte 4, for example, is in row 2 (4 / 3 + 1) and starts at column 9 (1 * 8 + 1).
        const int first_column = (k % kXbmRowBytes) * 8 + 1;
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (IconCell(bitmap, first_column + bit, row)) byte |= 1u << bit;
        // Twelve bytes to a line makes five lines of four icon rows each. The last byte closes the
        // array instead of taking a comma.
        OutputText("%s0x%02x%s", k % 12 == 0 ? "\n   " : " ", byte,
                   k + 1 < kXbmBytes ? "," : "};\n");
    }
}

// Looks at the first token only, after any blanks and comments, so a true answer does not promise
// that ReadXbmIcon will accept the rest. Empty input gives false.
bool IsXbmImage(const unsigned char* bytes, int length) {
    XbmReader reader = {
        reinterpret_cast<const char*>(bytes), length, 0, 1, kTokenEnd, {}, 0, {}, 0};
    next_token(reader);
    return reader.kind == kTokenDefine;
}
