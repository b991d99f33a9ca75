// session.h -- test helpers for whole editor runs against the headless stand-in: a scratch folder,
// pointer scripts, typed input, and icon library files built byte by byte
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/icon_data.h"
#include "platform/headless/script.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

// 32 records of 60 bytes, built by the file format's own rule, so a swapped row and column or a
// mirrored bit in the editor shows.
struct LibraryBytes {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kLibraryIcons * kIconRecordBytes, 0);
    void Set(int icon, int column, int row, bool on = true);
    bool Get(int icon, int column, int row) const;
};

LibraryBytes TestLibrary();
// The lopsided library most tests load:
//   icon 1: (1,1) (2,1) (1,3) (24,20)      icon 2: column 1 whole, row 20 columns 1..12, (24,1)
//   icon 5: (3,2)                          icon 32: (24,1) (1,20)

IconBitmap LibraryIcon(const LibraryBytes& library, int icon);
// One icon of the library, unpacked.

// The pointer script of one session.
struct PointerScript {
    std::vector<ScriptStep> steps;
    PointerScript& Reading(int x, int y, int buttons);
    PointerScript& Click(int x, int y, int buttons = 1);
    // Press and release at one point.
    PointerScript& Close();
    // An ending signal during this reading's wait.
    PointerScript& Signal(int signal_number);
};

// Screen points of the editor's screen.
int CellX(int column);  // the middle of a grid cell's interior
int CellY(int row);
constexpr int kSaveX = 310, kSaveY = 280;  // on the SAVE button
constexpr int kExitX = 340, kExitY = 280;  // on the EXIT button

// Edits of icon 1 with both buttons, a pick of icon 9 and an edit of it: clicks only, the ones
// window_test.sh makes press by press in the real window. EditedByTwoIconEdits gives what the
// icons then hold.
PointerScript TwoIconEdits();
LibraryBytes EditedByTwoIconEdits(LibraryBytes library);

int RunEditor(const std::string& input, const PointerScript& script = PointerScript());
// Runs the whole editor in process on a fresh headless machine; returns its exit code.

// A fresh scratch folder, made the current directory for the test's life.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return folder_.Path(); }
    std::string File(const std::string& name) const { return folder_.File(name); }

private:
    TempFolder folder_{"glyphwr"};
    TempFolder state_{"glyphwr_state"};
    std::string previous_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);                 // a link counts, even a dangling one
std::vector<std::string> FolderEntries(const std::string& path);
// Names in a folder, sorted, "." and ".." left out.
