// screen.h -- the 640 x 350, 16-colour graphics screen: an indexed framebuffer with its drawing operations
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;

// Palette indices of the standard 16-colour EGA palette.
// Kept as written: the sixteen in two lines, as the palette is usually shown.
// clang-format off
enum EgaColour : uint8_t {
    kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
    kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
    kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};
// clang-format on

// 0xRRGGBB of each palette index.
extern const uint32_t kEgaPalette[16];

constexpr int kDriverEga = 3;    // start graphics: driver number
constexpr int kModeEgaHigh = 1;  // start graphics: 640 x 350, 16 colours
constexpr int kSolidFill = 1;    // the only fill pattern in use

// Registers a display driver ("EGAVGA", "CGA", "HERC") held in the program image. Returns >= 0
// when accepted: exactly when a window can be opened on this display; < 0 when refused.
int RegisterDriver(const char* name);
// After a refused RegisterDriver: which display could not be reached and why, in the user's words.
const char* GraphicsUnavailableText();

// Registers a stroked font held in the program image. Always accepted (>= 0); never drawn.
int RegisterFont(const char* name);

// Opens the window titled with the program's name, clears the picture to colour 0 and resets the
// drawing state (colour 15, solid fill in colour 15). The arguments are those of the EGA start
// (driver 3, mode 1, empty path) and are not otherwise examined.
void StartGraphics(int driver, int mode, const char* driver_path);

// Closes the window; the console's text goes to the terminal again.
void CloseGraphics();

// True between StartGraphics and CloseGraphics.
bool GraphicsActive();

void SetColour(int colour);                  // later outlines and text use it
void SetFillStyle(int pattern, int colour);  // later filled bars use it
void PutPixel(int x, int y, int colour);     // clipped to the screen
// Outline one pixel wide in the current colour, corners included; corners in any order.
void Rectangle(int x1, int y1, int x2, int y2);
// Every pixel from (x1, y1) to (x2, y2), both included, takes the fill colour; no outline.
void Bar(int x1, int y1, int x2, int y2);
// Text in the current colour, built-in 8 x 8 font, first character's top-left at (x, y);
// only the glyphs' set pixels are drawn.
void OutTextXY(int x, int y, const char* text);

// Draws one 8 x 14 console cell whole at pixel (x, y): set pixels in `fg`, the others in `bg`.
void DrawConsoleCell(int x, int y, unsigned char ch, int fg, int bg);

// The picture: kScreenHeight rows of kScreenWidth palette indices, row 0 at the top. Never holds
// the mouse cursor.
const uint8_t* ScreenPixels();
uint8_t GetPixel(int x, int y);  // 0 outside the screen

// Counts every change of the picture, so a presenter knows when to redraw.
uint32_t ScreenGeneration();

// The band of rows y0 <= y < y1 that holds every row changed since the picture's generation was
// `generation` (y0 == y1 when none was), so a presenter need look at no other row.
void ScreenRowsChangedSince(uint32_t generation, int& y0, int& y1);

// Font glyphs built into the image: rows top to bottom, bit 7 the leftmost pixel.
extern const uint8_t kFont8x8[256][8];
extern const uint8_t kFont8x14[256][14];

}  // namespace glyph
#pragma GCC visibility pop
