// consumer.cpp -- a program of a stranger's, built against the installed kit with pkg-config and
// nothing of the tree, that calls what glyph.hpp and glyph(3) promise and says what did not hold:
//   consumer files LIBRARY FOLDER VERSION   the version, the library calls, glyphlib's headers
//   consumer session                        a session and its menus, on a display
//   consumer no-display                     Session::open without one
// It includes the two headers `glyphlib export` made of LIBRARY (icons.h, the library; icon7.h,
// its icon 7), the code their comments give (header_code.inc) and the function of glyph(3)'s
// examples (page_function.inc). Quiet when everything held.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <glyph/glyph.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon7.h"
#include "icons.h"

namespace {

int failures = 0;

void failed(const std::string& what) {
    std::fprintf(stderr, "consumer: %s\n", what.c_str());
    ++failures;
}
// The words are made only after the condition, from what its calls left.
#define CHECK(held, what)          \
    do {                           \
        if (!(held)) failed(what); \
    } while (0)

// The code of the headers' comments, as a program that uses glyph.hpp alone writes it.
#include "header_code.inc"

// glyph(3)'s open_library, as the page has it.
#include "page_function.inc"

bool same_icons(const glyph::Library& a, const glyph::Library& b) {
    return a.bytes() == b.bytes();
}

void files(const std::string& sample, const std::string& folder, const std::string& version) {
    CHECK(glyph::version() == version, std::string("glyph::version() is ") + glyph::version());
    CHECK(std::to_string(GLYPH_VERSION_MAJOR) + "." + std::to_string(GLYPH_VERSION_MINOR) + "." +
                  std::to_string(GLYPH_VERSION_PATCH) ==
              version,
          "the GLYPH_VERSION_ macros are not " + version);

    std::string why;
    glyph::Library loaded;
    CHECK(loaded.load(sample, &why), "the sample library does not load: " + why);
    CHECK(loaded.bytes().size() == glyph::Library::kFileBytes, "bytes() is not 1,920 bytes");

    // A library made in code, saved and loaded again; a cell is the file's bit.
    glyph::Library made;
    made.set_cell(3, 1, 20, true);
    made.set_cell(32, 24, 1, true);
    CHECK(made.cell(3, 1, 20) && !made.cell(3, 20, 1) && made.cell(32, 24, 1),
          "set_cell and cell disagree");
    CHECK(made.bytes()[2 * 60 + 57] == 0x80, "cell (1, 20) of icon 3 is not bit 7 of byte 57");
    const std::string path = folder + "/made.dat";
    CHECK(made.save(path, &why), "save failed: " + why);
    glyph::Library again;
    CHECK(again.load(path, &why) && same_icons(again, made), "the saved library loads otherwise");
    made.clear(3);
    CHECK(!made.cell(3, 1, 20) && made.cell(32, 24, 1), "clear(3) cleared another icon too");

    // Failures say why, naming the file, and change nothing.
    const glyph::Library before = again;
    const std::string missing = folder + "/missing.dat";
    why.clear();
    CHECK(!again.load(missing, &why) && why.find(missing + ": ") == 0,
          "a missing file: '" + why + "'");
    const std::vector<std::uint8_t> short_file(1919, 0xFF);
    why.clear();
    CHECK(!again.read(short_file.data(), short_file.size(), &why) &&
              why.find("not an icon library") != std::string::npos,
          "1,919 bytes: '" + why + "'");
    const std::string nowhere = folder + "/no/such/folder/x.dat";
    why.clear();
    CHECK(!again.save(nowhere, &why) && why.find(nowhere + ": ") == 0,
          "a save into a missing folder: '" + why + "'");
    CHECK(same_icons(again, before), "a failed call changed the icons");
    bool threw = false;
    try {
        (void)again.cell(33, 1, 1);
    } catch (const std::out_of_range&) {
        threw = true;
    }
    CHECK(threw, "cell of icon 33 did not throw std::out_of_range");

    // The page's function: a missing file is a new library; a short one and a folder are told
    // apart by their codes.
    glyph::Library opened = loaded;
    std::string said;
    CHECK(open_library(opened, missing, said) && same_icons(opened, glyph::Library()),
          "open_library of a missing file: '" + said + "'");
    const std::string short_path = folder + "/short.dat";
    CHECK(again.save(short_path, &why), "save failed: " + why);
    if (std::FILE* cut = std::fopen(short_path.c_str(), "r+b")) {
        CHECK(ftruncate(fileno(cut), 1919) == 0, "the library could not be cut short");
        std::fclose(cut);
    }
    CHECK(!open_library(opened, short_path, said) && said == short_path + " is not an icon library",
          "open_library of 1,919 bytes: '" + said + "'");
    CHECK(!open_library(opened, folder, said) && said.find(folder + ": ") == 0 &&
              said.size() > folder.size() + 2,
          "open_library of a folder: '" + said + "'");
    std::error_code code = glyph::make_error_code(glyph::errc::not_a_library);
    CHECK(again.load(path, code) && !code, "a load that succeeded left the code set");

    // glyphlib's headers, with glyph.hpp alone, give the library's icons.
    bool read = false;
    const glyph::Library from_header = from_library_form(read);
    CHECK(read && same_icons(from_header, loaded), "the library header does not give the library");
    glyph::Library seven;
    CHECK(into_icon_form(seven), "the icon header's code did not read");
    for (int icon = 1; icon <= glyph::Library::kIcons; ++icon)
        for (int row = 1; row <= glyph::Library::kRows; ++row)
            for (int column = 1; column <= glyph::Library::kColumns; ++column)
                if (seven.cell(icon, column, row) != (icon == 7 && loaded.cell(7, column, row)))
                    return failed("the icon header gives icon 7 otherwise: cell (" +
                                  std::to_string(column) + ", " + std::to_string(row) +
                                  ") of icon " + std::to_string(icon));
}

void session() {
    std::string why;
    std::unique_ptr<glyph::Session> session = glyph::Session::open("consumer", &why);
    CHECK(session != nullptr, "no session: " + why);
    if (!session) return;
    CHECK(!glyph::Session::open("consumer", &why) && why.find("already open") != std::string::npos,
          "a second session: '" + why + "'");
    CHECK(!session->closed() && session->ending_signal() == 0 && session->exit_code() == 0,
          "a new session says it is closed or was signalled");
    session->clear(glyph::Colour::dark_grey);
    session->text(50, 18, "consumer", glyph::Colour::yellow);

    glyph::Library library;
    struct Case {
        int count, x, y;
        glyph::Layout layout;
        const char* refused;  // in the exception's words, or null: taken
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {32,  10, 10, glyph::Layout::column,
         "32 icons in a column at (10, 10) do not fit on the 640 x 350 screen"},
        {13,  10, 10, glyph::Layout::column,                           nullptr},
        {21,  10, 10,    glyph::Layout::row,                           nullptr},
        {22,  10, 10,    glyph::Layout::row,     "right column would be x 664"},
        {33,  10, 10,    glyph::Layout::row,            "a menu holds 1 to 32"},
        { 1, 640, 10,    glyph::Layout::row,        "off the 640 x 350 screen"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string which = std::to_string(c.count) + " icons at (" + std::to_string(c.x) +
                                  ", " + std::to_string(c.y) + ")";
        try {
            glyph::Menu menu(*session, library, std::vector<int>(std::size_t(c.count), 1), c.x, c.y,
                             c.layout);
            CHECK(c.refused == nullptr, which + " were taken");
            CHECK(menu.size() == c.count, which + ": size() is " + std::to_string(menu.size()));
        } catch (const std::invalid_argument& refused) {
            CHECK(c.refused != nullptr && std::strstr(refused.what(), c.refused) != nullptr,
                  which + ": " + refused.what());
        }
    }
    session.reset();
    session = glyph::Session::open("consumer", &why);
    CHECK(session != nullptr, "no session after the first closed: " + why);
}

void no_display() {
    std::string why;
    CHECK(!glyph::Session::open("consumer", &why) &&
              why.find("no graphics display could be opened") == 0,
          "a session without a display: '" + why + "'");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "files" && argc == 5)
        files(argv[2], argv[3], argv[4]);
    else if (mode == "session")
        session();
    else if (mode == "no-display")
        no_display();
    else
        CHECK(false, "usage: consumer files LIBRARY FOLDER VERSION | session | no-display");
    return failures == 0 ? 0 : 1;
}
