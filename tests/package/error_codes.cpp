// error_codes.cpp -- a program of another project's, built against the installed kit alone: loads
// or saves a library with the std::error_code forms and prints the code by the name it compares
// equal to, as such a program would tell its causes apart
//
// Usage: error_codes load|save PATH
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <glyph/glyph.hpp>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "save") != 0)) {
        std::fputs("usage: error_codes load|save PATH\n", stderr);
        return 2;
    }
    glyph::Library library;
    library.set_cell(1, 1, 1, true);
    std::error_code error = std::make_error_code(std::errc::interrupted);  // to be replaced
    const bool ok = std::strcmp(argv[1], "load") == 0 ? library.load(argv[2], error)
                                                      : library.save(argv[2], error);
    const char* name = error ? "another code" : "no error";
    const struct {
        glyph::errc code;
        const char* name;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } kits[] = {
        {     glyph::errc::not_a_library,      "glyph::errc::not_a_library"},
        {glyph::errc::not_a_regular_file, "glyph::errc::not_a_regular_file"},
        { glyph::errc::link_not_followed,  "glyph::errc::link_not_followed"},
        { glyph::errc::metadata_not_kept,  "glyph::errc::metadata_not_kept"},
    };
    // clang-format on
    for (const auto& kit : kits)
        if (error == kit.code) name = kit.name;
    const struct {
        std::errc code;
        const char* name;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } systems[] = {
        {std::errc::no_such_file_or_directory, "no_such_file_or_directory"},
        {        std::errc::permission_denied,         "permission_denied"},
        {          std::errc::not_a_directory,           "not_a_directory"},
        {           std::errc::is_a_directory,            "is_a_directory"},
        {       std::errc::no_space_on_device,        "no_space_on_device"},
        {           std::errc::file_too_large,            "file_too_large"},
        {    std::errc::read_only_file_system,     "read_only_file_system"},
    };
    // clang-format on
    for (const auto& system : systems)
        if (error == system.code) name = system.name;
    std::printf("%s %s (%s)\n", ok ? "ok" : "failed", name, error.message().c_str());
    return ok ? 0 : 1;
}
