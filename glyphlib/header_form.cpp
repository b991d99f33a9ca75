// header_form.cpp -- icons as a C++ header of IconRecord initialisers, for programs that draw them
// with the icon bar library
// SPDX-License-Identifier: MIT
#include "glyphlib/glyphlib.h"

static void write_records(const IconRecord& record, const char* indent) {
    IconBitmap bitmap;
    UnpackIcon(record, bitmap);
    for (int row = 1; row <= kIconRows; ++row) {
        const uint8_t* bytes = record.bytes + (row - 1) * 3;
        char picture[kIconColumns + 1];
        for (int column = 1; column <= kIconColumns; ++column)
            picture[column - 1] = IconCell(bitmap, column, row) ? '#' : '.';
        picture[kIconColumns] = '\0';
        OutputText("%s0x%02X, 0x%02X, 0x%02X,  // %2d %s\n", indent, bytes[0], bytes[1], bytes[2],
                   row, picture);
    }
}

// The opening comment names the library whole; a character that would end the comment's line
// (or none could print) stands as "?".
static void write_opening(const char* source) {
    OutputText("// Icon records made by glyphlib from ");
    for (const char* c = source; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        const char shown = byte < 32 || byte == 127 ? '?' : *c;
        OutputBytes(&shown, 1);
    }
    OutputText(", for the icon bar library\n");
    // The kit's header where it is installed (only include/ on the path), else the source tree's.
    OutputText(
        "#pragma once\n"
        "#if __has_include(<glyph/common/icon_data.h>)\n"
        "#include <glyph/common/icon_data.h>\n"
        "#else\n"
        "#include \"common/icon_data.h\"\n"
        "#endif\n\n");
}

void WriteHeaderIcon(const IconRecord& record, int number, const char* name, const char* source) {
    write_opening(source);
    // A program that uses glyph.hpp alone puts it into a glyph::Library through the bytes of one.
    OutputText(
        "// Icon %d. With <glyph/glyph.hpp> alone it becomes icon %d of a glyph::Library\n"
        "// `library` through the library's bytes (std::memcpy from <cstring>; `read` is always\n"
        "// true):\n"
        "//     std::vector<std::uint8_t> bytes = library.bytes();\n"
        "//     std::memcpy(&bytes[(%d - 1) * 60], %s.bytes, 60);\n"
        "//     bool read = library.read(bytes.data(), bytes.size(), nullptr);\n",
        number, number, number, name);
    OutputText("const glyph::IconRecord %s = {{\n", name);
    write_records(record, "    ");
    OutputText("}};\n");
}

void WriteHeaderLibrary(const IconLibrary& library, const char* name, const char* source) {
    write_opening(source);
    // The 32 records are the bytes of a library file, which glyph::Library reads.
    OutputText(
        "// Element n is icon n; element 0 is unused. With <glyph/glyph.hpp> alone the icons\n"
        "// are a glyph::Library, read from the bytes of the 32 records (`read` is always true):\n"
        "//     glyph::Library library;\n"
        "//     bool read = library.read(&%s[1], glyph::Library::kFileBytes, nullptr);\n",
        name);
    OutputText("const glyph::IconRecord %s[glyph::kLibraryIcons + 1] = {\n    {},\n", name);
    for (int n = 1; n <= kLibraryIcons; ++n) {
        OutputText("    {{  // icon %d\n", n);
        write_records(library.records[n], "        ");
        OutputText("    }},\n");
    }
    OutputText("};\n");
}
