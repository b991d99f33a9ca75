// resets.h -- the headless stand-in's own fresh start, beside the platform modules' resets in
// platform/internal.h (HeadlessReset in script.h calls them all)
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// The headless window: closed, no pointer script, no warp yet, a display and a mouse present.
void HeadlessWindowReset();
// The headless terminal: no typed input, empty transcript, no signal at its end.
void HeadlessTerminalReset();
// A signal arriving during a headless wait: noted and acted on (SignalEnd) while the program
// catches ending signals, else the program's immediate end (ProgramEnd with 128 + signal).
void HeadlessSignal(int signal_number);

}  // namespace glyph
