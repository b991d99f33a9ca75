// editor.h -- the icon editor glyphwr: its program-wide state, the layout tables of its screen, and
// the operations of its main sequence, screen and editing loop
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "common/icon_data.h"
#include "platform/console.h"
#include "platform/files.h"

using namespace glyph;

constexpr int kNameAnswerMax = 67;  // characters of a typed file name that are kept
constexpr int kNameAnswerBytes = kNameAnswerMax * kCharBytesMax + 1;  // room for them
constexpr char kDefaultLibraryName[] = "ICONS.$$$";

// ---- program-wide state: the library's name and icons (library.cpp), the rescue file (rescue.cpp),
// the editing's two flags (edit_loop.cpp, which sets them)

// The current icon library file name: the typed answer or the default; after a save, the name
// saved to.
extern char LibraryFileName[kNameAnswerBytes];
// The library named on the command line (glyphwr FILE), which answers the load prompt as if it
// had been typed; null: the prompt waits for the user's answer. Set by main, kept across runs.
extern const char* CommandLineLibrary;
// The packed icons as loaded and as saved (index 1..32); not kept in step with the edits.
extern IconRecord IconRecords[kLibraryIcons + 1];
// The icons being edited (index 1..32); unpacked once from IconRecords when the screen is drawn.
extern IconBitmap IconBitmaps[kLibraryIcons + 1];
// The records as the library file holds them: as loaded (blank for a new library), and as saved
// after each save that succeeded. Compared with the icons when a signal ends the editing.
extern IconRecord LibraryRecords[kLibraryIcons + 1];
// The rescue file of the last signal that ended the editing with unsaved work, "" if none.
extern char RescueFileName[kFileNameBytes];
// Set by the editing loop when a bar button is chosen; the loop runs until it is true.
extern bool QuitRequested;
// Set with QuitRequested: true for SAVE (and for a closed window), false for EXIT.
extern bool SaveOnExit;

// ---- screen layout tables (screen.cpp), filled by DrawEditGrid, constant afterwards

// x of the left and right edge line of grid column c = 1..24; y of the top and bottom edge line of
// grid row r = 1..20. Neighbouring cells share their edge lines.
extern uint16_t GridLeft[kIconColumns + 1];
extern uint16_t GridRight[kIconColumns + 1];
extern uint16_t GridTop[kIconRows + 1];
extern uint16_t GridBottom[kIconRows + 1];
// Origin of thumbnail n = 1..32 (one pixel left of and above its first pixel), and the y of the
// number under it.
extern uint16_t ThumbX[kLibraryIcons + 1];
extern uint16_t ThumbY[kLibraryIcons + 1];
extern uint16_t NumberY[kLibraryIcons + 1];

// ---- editing loop state (edit_loop.cpp)

// The icon being edited, 1..32; marked on the screen by the working dot.
extern uint16_t WorkingIcon;

// ---- the main sequence (lifecycle.cpp)

// Runs the whole editor: load prompt, graphics, editing, save prompt. Returns the exit code: 0 for
// the normal ends and the user's N at the new-file question; 1 for a wrong file format, no usable
// display or no mouse; 2 for a CommandLineLibrary that the load prompt could not take (longer than
// 67 characters, or holding a control character), told on standard error before anything else;
// 128 + signal for an ending signal (after SaveRescueFile, once editing has started, unless the
// user had chosen EXIT); the error number of the run-time report otherwise. Resets the editor's
// own state first, so it may run several times in one process.
int GlyphwrMain();

// Registers the display drivers and fonts, then starts the 640 x 350 graphics screen.
void StartEditorGraphics();

// Registers CGA, EGAVGA, HERC, then the four stroked fonts. A refusal ends the program at once
// with exit code 1 and one line on standard error saying what is missing.
void RegisterDriversAndFonts();

// ---- the library file (library.cpp)

// No library named or read yet: LibraryFileName empty, nothing known of the file.
void ForgetLibrary();

// Makes all 32 IconRecords and IconBitmaps blank.
void ClearAllIcons();

// Asks for the library file in text mode (answered by CommandLineLibrary when it is set) and loads
// it (read access is enough), or starts a blank library after Y at the new-file question. Returns
// only when the editor is to go on; otherwise ends the program.
void LoadIconLibrary();

// Asks for the file name to save to (Enter: LibraryFileName) and writes all 32 icons to it. A
// library that another program has changed since it was loaded or saved is overwritten only when
// the user says so. A failed save leaves any existing file as it was, prints the run-time report
// and asks again. When the input ends at the prompt with icons unsaved, throws SignalEnd for a
// hang-up, so that they go to a rescue file; with nothing unsaved, a failure after the end of
// input ends the program with its error number.
void SaveIconLibrary();

// True when some icon, packed, differs from its record in LibraryRecords.
bool IconsDifferFromLibrary();

// ---- the rescue (rescue.cpp)

// Called when an ending signal stops the editing. When some icon differs from the library, writes
// all 32 icons to LibraryFileName + ".save" beside it (".save.1", ".save.2", ... when that name is
// in use) through the safe replace, never touching the library itself, and says on standard error,
// in one line, where they are (or that they could not be written). Writes nothing otherwise.
void SaveRescueFile(int signal_number);

// ---- screen (screen.cpp)

// Fills the four grid tables, draws the grid lines in green, then PlaceThumbnails and
// DrawIconNumbers.
void DrawEditGrid();

// Fills ThumbX, ThumbY and NumberY: four columns of eight, numbered down each column.
void PlaceThumbnails();

// Draws the numbers 1..32 in green under the thumbnails.
void DrawIconNumbers();

// Draws the title line (which is blank) and the three help lines in light green.
void DrawTitleAndHelp();

// Draws the bitmap 1:1 at thumbnail n's place: every one of its 480 pixels, on cells yellow, off
// cells black.
void DrawThumbnail(uint16_t n, const IconBitmap& bitmap);

// Unpacks IconRecords[n] into IconBitmaps[n] and draws thumbnail n, for n = 1..32.
void DrawAllThumbnails();

// Draws the 3 x 3 working dot left of icon n's number: colour 12 shows it, 0 erases it.
void DrawWorkingDot(uint8_t n, uint8_t colour);

// Decimal digits of a value, NUL-terminated.
struct NumberText {
    char text[12];
};

// The value's decimal digits in the shortest form, no field width.
NumberText IntToText(int32_t value);

// ---- editing loop (edit_loop.cpp)

// Draws the SAVE/EXIT bar and handles mouse clicks until a bar button is chosen; returns with
// QuitRequested true and SaveOnExit telling which, the pointer still shown. A closed window
// arrives as WindowCloseRequest from the mouse call that sees it.
void EditLoop();

// Sets (fill) or clears the cell of `bitmap` under screen point (x, y) and repaints its interior,
// then puts the pointer back on (x, y). A point on a grid line or outside the grid changes nothing.
void EditCell(uint16_t x, uint16_t y, bool fill, IconBitmap& bitmap);

// Paints all 480 grid cells from the bitmap and puts the pointer on the home point (281, 11).
void RestoreIcon(const IconBitmap& bitmap);

// Clears every cell of the bitmap, paints the grid empty and puts the pointer on the home point.
void ClearIcon(IconBitmap& bitmap);

// The icon whose thumbnail hit box holds (x, y) (its 23 left pixel columns, the blank row under
// it and its number), or 0 when none does.
uint8_t ThumbnailAt(uint16_t x, uint16_t y);
