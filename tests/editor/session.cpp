// session.cpp -- whole editor runs against the headless stand-in, and their scratch files
// SPDX-License-Identifier: MIT
#include "tests/editor/session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/editor.h"

void LibraryBytes::Set(int icon, int column, int row, bool on) {
    // A row takes three bytes, leftmost cell in the top bit: icon 1, column 24, row 20 is byte 57
    // + 2 = 59, bit 0x80 >> 7 = 1.
    uint8_t& byte = bytes[(icon - 1) * kIconRecordBytes + (row - 1) * 3 + (column - 1) / 8];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> ((column - 1) % 8));
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

bool LibraryBytes::Get(int icon, int column, int row) const {
    const uint8_t byte = bytes[(icon - 1) * kIconRecordBytes + (row - 1) * 3 + (column - 1) / 8];
    return (byte & (0x80 >> ((column - 1) % 8))) != 0;
}

LibraryBytes TestLibrary() {
    LibraryBytes library;
    library.Set(1, 1, 1);
    library.Set(1, 2, 1);
    library.Set(1, 1, 3);
    library.Set(1, 24, 20);
    for (int r = 1; r <= 20; ++r) library.Set(2, 1, r);
    for (int c = 1; c <= 12; ++c) library.Set(2, c, 20);
    library.Set(2, 24, 1);
    library.Set(5, 3, 2);
    library.Set(32, 24, 1);
    library.Set(32, 1, 20);
    return library;
}

IconBitmap LibraryIcon(const LibraryBytes& library, int icon) {
    IconBitmap bitmap = {};
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r)
            IconCell(bitmap, c, r) = library.Get(icon, c, r) ? 1 : 0;
    }
    return bitmap;
}

PointerScript& PointerScript::Reading(int x, int y, int buttons) {
    steps.push_back({ScriptStep::kReading, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                     static_cast<uint16_t>(buttons)});
    return *this;
}

// The release at the same point keeps two clicks in a row from reading as one held button.
PointerScript& PointerScript::Click(int x, int y, int buttons) {
    return Reading(x, y, buttons).Reading(x, y, 0);
}

PointerScript& PointerScript::Close() {
    steps.push_back({ScriptStep::kClose, 0, 0, 0});
    return *this;
}

PointerScript& PointerScript::Signal(int signal_number) {
    // The signal number travels in the buttons field.
    steps.push_back({ScriptStep::kSignal, 0, 0, static_cast<uint16_t>(signal_number)});
    return *this;
}

// Aims at the middle of a 13-pixel-wide cell: column 24 gives 280 + 299 + 6 = 585.
int CellX(int column) {
    return 280 + 13 * (column - 1) + 6;
}
int CellY(int row) {
    return 10 + 12 * (row - 1) + 6;
}

// Must stay in step with EditedByTwoIconEdits, which makes the same three cell changes directly in
// the bytes.
PointerScript TwoIconEdits() {
    PointerScript script;
    script.Click(CellX(24), CellY(1))
        .Click(CellX(1), CellY(1), 2)
        .Click(90, 30)  // icon 9
        .Click(CellX(2), CellY(19));
    return script;
}

LibraryBytes EditedByTwoIconEdits(LibraryBytes library) {
    library.Set(1, 24, 1);
    library.Set(1, 1, 1, false);
    library.Set(9, 2, 19);
    return library;
}

int RunEditor(const std::string& input, const PointerScript& script) {
    HeadlessReset();
    HeadlessSetInput(input.c_str());
    HeadlessSetPointerScript(script.steps.data(), static_cast<int>(script.steps.size()));
    return GlyphwrMain();
}

ScratchFolder::ScratchFolder() {
    // A rescue that the library's folder cannot take goes to the user's state folder: here, one
    // of the test's own, so that no test writes into the home folder.
    setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    char here[4096];
    previous_ = getcwd(here, sizeof here) != nullptr ? here : "/";
    if (chdir(Path().c_str()) != 0) std::abort();
}

// The body runs before the members are destroyed, so the process has already left the folder by
// then.
ScratchFolder::~ScratchFolder() {
    if (chdir(previous_.c_str()) != 0) std::abort();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file reads the same as an empty one; FileExists tells them apart.
    if (file == nullptr) return bytes;
    int ch;
    while ((ch = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    std::fclose(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a dangling symlink counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}
