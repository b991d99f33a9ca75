// demo.h -- the icon menu demonstration glyphtry: its parameters, its loop state and its run
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "common/icon_menu.h"
#include "platform/console.h"

using namespace glyph;

constexpr int kDemoFileNameMax = 255;  // characters of a file name that are kept
// Room for them: a file's line keeps 255 bytes, a typed line as many characters as the console holds.
constexpr int kDemoFileNameBytes = kDemoFileNameMax * kCharBytesMax + 1;

// What the demonstration needs: where the icons come from, which of them form the menu, and which
// menu position ends it. Filled once per run by ReadDemoParams.
struct DemoParamsRecord {
    char IconFileName[kDemoFileNameBytes];
    uint8_t IconList[kMenuListLength];  // positions 1..5 at index 0..4; a 0 ends the list early
    uint8_t ExitPosition;               // menu position whose selection ends the demonstration
};
extern DemoParamsRecord DemoParams;

// The parameter file named on the command line (glyphtry FILE): it answers the A/B/C question
// with B and the file name prompt with itself, as if they had been typed; null: both are asked.
// Set by main, kept across runs.
extern const char* CommandLineParamFile;

// Explains the parameters on the text console, asks "(A/B/C) ?" (CommandLineParamFile answers B
// and the file name prompt) and fills DemoParams: A from typed input, B from a demo parameter file
// (line 1 the library name, then one to five icon numbers and the exit position), C from the
// built-in set ("glyphtry.dat"; 8, 1, 10, 20; exit at 1). Every number is stored modulo 256; a
// number that is not one ends the program with the run-time report of error 106. A parameter file
// that cannot be opened ends the program with exit code 1 after its message and a key press.
void ReadDemoParams();

// The demonstration's graphics start-up values and the results of the last selection wait.
struct DemoLoopState {
    int16_t GraphDriver;
    int16_t GraphMode;
    uint8_t Choice;    // menu position chosen, 0 for none
    uint16_t X, Y;     // pointer position of the press
    uint16_t Buttons;  // button state of the press
};
extern DemoLoopState DemoLoop;

// The whole program: parameters, graphics, the menu, then one report line at text column 20,
// row 10 of the graphics screen for every mouse press until the menu position ExitPosition is
// chosen. Returns the exit code: 0 for the normal end and for a closed window; 1 when the
// parameter file is missing or the display cannot show the graphics screen; 2 for a
// CommandLineParamFile longer than 255 characters or holding a control character, told on
// standard error before anything else; an icon menu error's
// own code; a run-time report's error number. Starts from fresh state on every call.
int GlyphtryMain();
