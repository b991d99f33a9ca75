// glyphlib.h -- the icon library forms of glyphlib: the library itself, its text form, PNG, XBM,
// the C++ header, and the pictures drawn in a terminal; shared by the program and its fuzz targets
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "common/icon_data.h"

using namespace glyph;

// All 32 icons of a library, indexed 1..32 (element 0 unused), as the file holds them.
struct IconLibrary {
    IconRecord records[kLibraryIcons + 1];
};

// A reader's or writer's answer: empty when it worked, else why not, in words for the user
// ("line 12: ..."). Readers fill it and write nothing else that the caller keeps.
constexpr int kReasonMax = 200;
struct Reason {
    char text[kReasonMax];
};

// Bytes on their way to a file or standard output: every writer appends here, and the caller
// writes the whole at once, so a writer that fails leaves nothing behind. The largest outputs are
// some 40 KB (a header of 32 icons; a contact sheet of 32 icons of noise at scale 16, 22 KB), so
// this leaves room for ever more.
constexpr int kOutputMax = 1 << 20;
struct Output {
    int length;
    bool overflow;  // something did not fit: the output is incomplete and must not be written
    char bytes[kOutputMax];
};
extern Output TheOutput;

// Empties TheOutput.
void OutputReset();
// Appends bytes or a formatted text; on overflow sets `overflow` and keeps what fitted.
void OutputBytes(const void* bytes, int length);
void OutputText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- the text form
// For each icon in order a line "icon N" (a name may follow after a blank), then 20 lines of 24
// characters, "#" set and "." clear, top row first. Empty lines and lines starting with ";" are
// skipped anywhere; a line may end in CR LF; a UTF-8 byte-order mark at the start is skipped.

// Reads all 32 icons from `length` bytes of text. False, with the line and the fault in `why`, for
// a wrong row width, a stray character, a wrong header line or a wrong count of icons.
bool ReadTextLibrary(const char* text, int length, IconLibrary& library, Reason& why);
// Appends the library in the text form, which ReadTextLibrary reads back byte for byte.
void WriteTextLibrary(const IconLibrary& library);

// ---- XBM, the X11 bitmap: within a byte the leftmost pixel is the least significant bit

// Whether the bytes start as an XBM file does (a #define).
bool IsXbmImage(const unsigned char* bytes, int length);
// Reads the one bitmap of an XBM file into `record`: of 24 x 20, or of 24K x 20K (K = 2..16, a
// magnified icon) whose blocks of K x K pixels are its cells, a cell set when at least half its
// block is. `scale` 0 takes any such K, else only that one. False, with the line or the reason,
// for a syntax fault, another size, a wrong count of bytes, or more than one bitmap.
bool ReadXbmIcon(const char* text, int length, IconRecord& record, Reason& why, int scale = 0);
// Appends one icon as an XBM bitmap named `name` (name_width, name_height, name_bits).
void WriteXbmIcon(const IconRecord& record, const char* name);

// ---- PNG, through libpng

// Whether the bytes start with PNG's signature.
bool IsPngImage(const unsigned char* bytes, int length);

// Reads a PNG image of 24 x 20 pixels, or of 24K x 20K (K = 2..16, a magnified icon, as
// WritePngIcon makes it) whose blocks of K x K pixels are its cells: a cell darker than
// mid-grey on the whole, after any alpha is put over white, is set. `scale` 0 takes any such K,
// else only that one. False, with the reason, for a truncated or damaged PNG, another size, or
// compressed data that inflates past the rows of its pixels (refused without inflating it all).
bool ReadPngIcon(const unsigned char* bytes, int length, IconRecord& record, Reason& why,
                 int scale = 0);
// Appends one icon as a PNG of 24K x 20K pixels, black set cells on white (K = scale, 1..16).
bool WritePngIcon(const IconRecord& record, int scale, Reason& why);
// Appends all 32 as a contact sheet laid out like the editor's thumbnails: four columns of eight,
// numbered down each column in the 8 x 8 font, black on white, magnified by `scale`.
bool WritePngSheet(const IconLibrary& library, int scale, Reason& why);
// ---- PBM, netpbm's bitmap: raw (P4, eight pixels to a byte, the leftmost the most significant
// bit) or plain (P1, "0" and "1"); a 1 is black, ink

// Whether the bytes start as a PBM image does ("P1" or "P4" and white space).
bool IsPbmImage(const unsigned char* bytes, int length);
// Reads a PBM image, raw or plain, of 24 x 20 pixels, or of 24K x 20K (K = 2..16) whose blocks
// of K x K pixels are its cells, a cell set when at least half its block is black; comments may
// stand wherever netpbm takes them. `scale` 0 takes any such K, else only that one. False, with
// the reason, for a damaged or incomplete image, another size, or more than one image.
bool ReadPbmIcon(const unsigned char* bytes, int length, IconRecord& record, Reason& why,
                 int scale = 0);
// Appends one icon as a PBM of 24K x 20K pixels (K = scale, 1..16), raw or `plain`.
void WritePbmIcon(const IconRecord& record, int scale, bool plain);
// Appends the contact sheet of all 32, as WritePngSheet draws it, magnified `scale` times.
void WritePbmSheet(const IconLibrary& library, int scale, bool plain);

// ---- the pictures the image forms encode (sheet.cpp), at scale 1, row by row, one byte a pixel:
// 1 for ink, 0 for paper; each valid until the next call

// Size in pixels of the contact sheet at scale 1.
constexpr int kSheetWidth = 255;
constexpr int kSheetHeight = 295;
// One icon: kIconColumns x kIconRows pixels.
const uint8_t* IconPixels(const IconRecord& record);
// The contact sheet: kSheetWidth x kSheetHeight pixels, the thumbnails and their numbers where
// the editor draws them, with a margin of 10 all round.
const uint8_t* SheetPixels(const IconLibrary& library);

// Which picture an import file holds, judged by its content.
enum ImageKind { kImageUnknown, kImagePng, kImageXbm, kImagePbm };
inline ImageKind ImageKindOf(const unsigned char* bytes, int length) {
    if (IsPngImage(bytes, length)) return kImagePng;
    if (IsPbmImage(bytes, length)) return kImagePbm;
    return IsXbmImage(bytes, length) ? kImageXbm : kImageUnknown;
}

// ---- the C++ header for the icon bar library

// Appends a header holding icon `number` of the library file `source` (its name as shown: quoted
// where it holds what a terminal or a compiler would act on) as `const IconRecord name`.
void WriteHeaderIcon(const IconRecord& record, int number, const char* name, const char* source);
// Appends a header holding all 32 as `const IconRecord name[kLibraryIcons + 1]`, indexed 1..32.
void WriteHeaderLibrary(const IconLibrary& library, const char* name, const char* source);

// ---- pictures in a terminal

// Icons in one band at most, whatever the width.
constexpr int kIconsPerBandMax = 32;
// How many icons DrawIcons puts side by side in `width` columns: 1 to kIconsPerBandMax.
int IconsPerBand(int width);
// Draws the icons numbers[0..count) side by side, as many to a band as fit in `width` columns,
// each under its number: with Unicode half blocks (two pixel rows to a character) or, when
// `ascii`, one line per pixel row in "#" and ".".
void DrawIcons(const IconLibrary& library, const int* numbers, int count, int width, bool ascii);
// Lists the icons that differ between a and b, each with the two pictures side by side under the
// names of their files (as shown), cut between whole characters. Returns how many differ.
int DrawDifferences(const IconLibrary& a, const IconLibrary& b, const char* name_a,
                    const char* name_b, bool ascii);
