// text_form.cpp -- the library as text: "icon N" and 20 rows of 24 "#"/"." cells per icon
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"

// The text being read, one line at a time.
struct TextReader {
    const char* text;
    int length;
    int position;      // start of the next line
    int line_number;   // of the line last taken
    const char* line;  // the line last taken, without its line end (not NUL-terminated)
    int line_length;
};

// Takes the next line that is neither empty nor a comment; false at the end of the text.
static bool next_line(TextReader& reader) {
    while (reader.position < reader.length) {
        const char* start = reader.text + reader.position;
        const int rest = reader.length - reader.position;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', size_t(rest)));
        int length = end ? int(end - start) : rest;
        reader.position += end ? length + 1 : length;
        ++reader.line_number;
        if (length > 0 && start[length - 1] == '\r') --length;
        if (length == 0 || start[0] == ';') continue;
        reader.line = start;
        reader.line_length = length;
        return true;
    }
    return false;
}

// A character as the user would want it named in a message.
static void name_character(char ch, char (&name)[8]) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c > 32 && c < 127)
        std::snprintf(name, sizeof name, "\"%c\"", ch);
    else if (c == ' ')
        std::snprintf(name, sizeof name, "a blank");
    else
        std::snprintf(name, sizeof name, "byte %02X", c);
}

// True when the line is "icon N", alone or followed by a blank and a name.
static bool is_header(const TextReader& reader, int number) {
    char expected[16];
    const int length = std::snprintf(expected, sizeof expected, "icon %d", number);
    if (reader.line_length < length || std::memcmp(reader.line, expected, size_t(length)) != 0)
        return false;
    return reader.line_length == length || reader.line[length] == ' ' ||
           reader.line[length] == '\t';
}

// The start of the line, cut and made printable, for a message.
static void quote_line(const TextReader& reader, char (&quoted)[40]) {
    int out = 0;
    for (int i = 0; i < reader.line_length && out < int(sizeof quoted) - 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(reader.line[i]);
        quoted[out++] = c >= 32 && c < 127 ? char(c) : '?';
    }
    if (out < reader.line_length) {
        quoted[out++] = '.';
        quoted[out++] = '.';
        quoted[out++] = '.';
    }
    quoted[out] = '\0';
}

static bool read_icon(TextReader& reader, int number, IconBitmap& bitmap, Reason& why) {
    if (!next_line(reader)) {
        std::snprintf(why.text, sizeof why.text,
                      "the text holds %d icon%s; a library holds exactly 32", number - 1,
                      number - 1 == 1 ? "" : "s");
        return false;
    }
    if (!is_header(reader, number)) {
        char quoted[40];
        quote_line(reader, quoted);
        std::snprintf(why.text, sizeof why.text, "line %d: expected \"icon %d\", found \"%s\"",
                      reader.line_number, number, quoted);
        return false;
    }
    for (int row = 1; row <= kIconRows; ++row) {
        if (!next_line(reader)) {
            std::snprintf(why.text, sizeof why.text,
                          "the text ends inside icon %d, after %d of its 20 rows", number, row - 1);
            return false;
        }
        for (int column = 1; column <= reader.line_length; ++column) {
            const char cell = reader.line[column - 1];
            if (cell != '#' && cell != '.') {
                char name[8];
                name_character(cell, name);
                std::snprintf(why.text, sizeof why.text,
                              "line %d: %s in column %d; an icon row holds only \"#\" and \".\"",
                              reader.line_number, name, column);
                return false;
            }
            if (column <= kIconColumns) IconCell(bitmap, column, row) = cell == '#' ? 1 : 0;
        }
        if (reader.line_length != kIconColumns) {
            std::snprintf(why.text, sizeof why.text,
                          "line %d: row %d of icon %d has %d cells; an icon row has 24",
                          reader.line_number, row, number, reader.line_length);
            return false;
        }
    }
    return true;
}

bool ReadTextLibrary(const char* text, int length, IconLibrary& library, Reason& why) {
    why.text[0] = '\0';
    TextReader reader = {text, length, 0, 0, nullptr, 0};
    // A byte-order mark, which some editors put at the start of a UTF-8 text, is no part of it.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) reader.position = 3;
    static IconBitmap bitmaps[kLibraryIcons + 1];
    for (int k = 1; k <= kLibraryIcons; ++k)
        if (!read_icon(reader, k, bitmaps[k], why)) return false;
    if (next_line(reader)) {
        std::snprintf(why.text, sizeof why.text,
                      "line %d: text after icon 32; a library holds exactly 32",
                      reader.line_number);
        return false;
    }
    for (int k = 1; k <= kLibraryIcons; ++k) PackIcon(bitmaps[k], library.records[k]);
    return true;
}

void WriteTextLibrary(const IconLibrary& library) {
    IconBitmap bitmap;
    for (int k = 1; k <= kLibraryIcons; ++k) {
        UnpackIcon(library.records[k], bitmap);
        OutputText("%sicon %d\n", k > 1 ? "\n" : "", k);
        for (int row = 1; row <= kIconRows; ++row) {
            char line[kIconColumns + 1];
            for (int column = 1; column <= kIconColumns; ++column)
                line[column - 1] = IconCell(bitmap, column, row) ? '#' : '.';
            line[kIconColumns] = '\n';
            OutputBytes(line, kIconColumns + 1);
        }
    }
}
