// mkiconlib.cpp -- makes an icon library file from its text source: 32 icons drawn in "#" and "."
//
// Usage: mkiconlib SOURCE.txt LIBRARY.dat
//
// The source holds, for icons 1 to 32 in order, a line "icon N name..." followed by 20 lines of
// 24 characters, "#" for a set cell and "." for a clear one, the top row first. Empty lines and
// lines starting with ";" are skipped anywhere. Any fault is reported with its line number and
// nothing is written; the library is written whole under a temporary name and then renamed, so a
// failed run never leaves a damaged library behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/icon_data.h"

constexpr int kSourceLineMax = 256;

static struct {
    const char* source_name;
    FILE* source;
    int line_number;
    char line[kSourceLineMax + 2];
    IconBitmap bitmaps[kLibraryIcons + 1];    // icons 1..32
    IconRecord records[kLibraryIcons + 1];
} maker = {};

[[noreturn]] static void fail(const char* message) {
    std::fprintf(stderr, "mkiconlib: %s:%d: %s\n", maker.source_name, maker.line_number, message);
    std::exit(1);
}

// The next line that is neither empty nor a comment, without its line end; false at the end of
// the source.
static bool next_line() {
    for (;;) {
        if (std::fgets(maker.line, sizeof maker.line, maker.source) == nullptr) {
            if (std::ferror(maker.source)) fail(std::strerror(errno));
            return false;
        }
        ++maker.line_number;
        size_t length = std::strlen(maker.line);
        if (length > kSourceLineMax) fail("line too long");
        while (length > 0 && (maker.line[length - 1] == '\n' || maker.line[length - 1] == '\r'))
            maker.line[--length] = '\0';
        if (length > 0 && maker.line[0] != ';') return true;
    }
}

static void read_icon(int number) {
    if (!next_line()) fail("the source ends before icon 32");
    char expected[32];
    std::snprintf(expected, sizeof expected, "icon %d", number);
    const size_t prefix = std::strlen(expected);
    if (std::strncmp(maker.line, expected, prefix) != 0 ||
        (maker.line[prefix] != '\0' && maker.line[prefix] != ' ')) {
        char message[64];
        std::snprintf(message, sizeof message, "expected the line \"%s ...\"", expected);
        fail(message);
    }

    for (int row = 1; row <= kIconRows; ++row) {
        if (!next_line()) fail("the source ends inside an icon");
        if (std::strlen(maker.line) != static_cast<size_t>(kIconColumns))
            fail("an icon row must have exactly 24 characters");
        for (int column = 1; column <= kIconColumns; ++column) {
            const char cell = maker.line[column - 1];
            if (cell != '#' && cell != '.') fail("an icon row holds only \"#\" and \".\"");
            IconCell(maker.bitmaps[number], column, row) = cell == '#' ? 1 : 0;
        }
    }
}

static void write_library(const char* name) {
    char temp_name[4096];
    if (std::snprintf(temp_name, sizeof temp_name, "%s.new", name) >= static_cast<int>(sizeof temp_name)) {
        std::fprintf(stderr, "mkiconlib: %s: name too long\n", name);
        std::exit(1);
    }
    FILE* out = std::fopen(temp_name, "wb");
    bool ok = out != nullptr;
    for (int k = 1; ok && k <= kLibraryIcons; ++k)
        ok = std::fwrite(maker.records[k].bytes, kIconRecordBytes, 1, out) == 1;
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (ok && std::rename(temp_name, name) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "mkiconlib: cannot write %s: %s\n", name, std::strerror(errno));
        std::remove(temp_name);
        std::exit(1);
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkiconlib SOURCE.txt LIBRARY.dat\n");
        return 2;
    }
    maker.source_name = argv[1];
    maker.source = std::fopen(argv[1], "r");
    if (maker.source == nullptr) {
        std::fprintf(stderr, "mkiconlib: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (int k = 1; k <= kLibraryIcons; ++k) read_icon(k);
    if (next_line()) fail("text after icon 32");
    std::fclose(maker.source);

    for (int k = 1; k <= kLibraryIcons; ++k) PackIcon(maker.bitmaps[k], maker.records[k]);
    write_library(argv[2]);
    return 0;
}
