// demo.cpp -- the demonstration loop: graphics, the icon menu, and one report line per mouse press
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "common/icon_bar.h"
#include "common/icon_menu.h"
#include "demo/demo.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/screen.h"

DemoLoopState DemoLoop = {};

constexpr int kReportColumn = 20;
constexpr int kReportRow = 10;

// The report is rewritten in place and never cleared: its three trailing spaces are the only
// erasure of what a longer earlier report left behind.
static void write_report() {
    MoveCursor(kReportColumn, kReportRow);
    WriteText("Selected icon, coordinates, & button : ");
    WriteUInt(DemoLoop.Choice);
    WriteText("  ");
    WriteUInt(DemoLoop.X);
    WriteChar(' ');
    WriteUInt(DemoLoop.Y);
    WriteChar(' ');
    WriteUInt(DemoLoop.Buttons);
    WriteText("   ");
}

static void run_demo() {
    // Console text from here on goes through the character output, so the report line shows on
    // the graphics screen.
    DirectScreenOutput = false;
    ReadDemoParams();

    if (RegisterDriver("EGAVGA") < 0) {
        BeginLine();  // after choice B's "@" echo the message still has a line of its own
        WriteText("Must have EGA or VGA graphics.");
        WriteLineBreak();
        std::fprintf(stderr, "glyphtry: %s\n", GraphicsUnavailableText());  // and why
        EndProgram(1);
    }
    DemoLoop.GraphDriver = kDriverEga;
    DemoLoop.GraphMode = kModeEgaHigh;
    StartGraphics(DemoLoop.GraphDriver, DemoLoop.GraphMode, "");

    LoadIconMenu(DemoParams.IconFileName, DemoParams.IconList, kBlue, kLightGreen);

    do {
        WaitIconBarSelection(DemoLoop.Choice, DemoLoop.X, DemoLoop.Y, DemoLoop.Buttons);
        write_report();
    } while (DemoLoop.Choice != DemoParams.ExitPosition);

    CloseGraphics();
}

int GlyphtryMain() {
    // A name the prompt would cut or could not show is refused before anything is asked: its
    // echo would act on the terminal.
    if (CommandLineParamFile && (!TypableLine(CommandLineParamFile, kDemoFileNameMax) ||
                                 NameNeedsQuoting(CommandLineParamFile))) {
        std::fputs(
            "glyphtry: the file name given cannot answer the parameter file prompt, which "
            "takes at most 255 characters and none that a terminal would act on (control "
            "characters, direction marks, bytes that are no UTF-8)\n",
            stderr);
        return 2;
    }
    std::memset(&DemoParams, 0, sizeof DemoParams);
    std::memset(&DemoLoop, 0, sizeof DemoLoop);
    try {
        run_demo();
        return 0;
    } catch (const ProgramEnd& end) {
        return end.code;
    } catch (const DisplayLost&) {
        std::fputs("glyphtry: the graphics display was lost\n", stderr);
        if (GraphicsActive()) CloseGraphics();
        return 1;
    } catch (const SignalEnd& end) {
        // Nothing of the demonstration's is unsaved: it ends as a signal's default would.
        return 128 + end.signal_number;
    } catch (const WindowCloseRequest&) {
        // An exit position beyond the menu can never be chosen; closing the window is then the
        // way out, and it is an ordinary end.
        if (GraphicsActive()) CloseGraphics();
        return 0;
    }
}
