// main.cpp -- menu: shows three icons of an icon library as a menu and prints the one chosen
//
// Usage: menu [LIBRARY]    (the installed sample library when none is named)
#include <glyph/common/icon_bar.h>
#include <glyph/common/icon_menu.h>
#include <glyph/platform/program.h>
#include <glyph/platform/screen.h>

#include <cstdio>

// The menu, top to bottom: icon numbers in the library, and what the sample library draws there.
static const uint8_t kMenuIcons[kMenuListLength] = {1, 10, 8, 0, 0};
static const char* const kMenuNames[] = {"", "open", "save", "exit"};
constexpr uint8_t kMenuEntries = 3;

// Shows the menu and waits until one of its icons is chosen with the left button; a press
// elsewhere, or with another button, is no choice. Returns the menu position, 1 to 3.
static uint8_t choose_from_menu(const char* library) {
    if (RegisterDriver("EGAVGA") < 0) {
        std::fputs("menu: no graphics display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n",
                   stderr);
        EndProgram(1);
    }
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    // Every failure (no mouse, a missing or malformed library) ends the program with its message.
    LoadIconMenu(library, kMenuIcons, kBlue, kLightGreen);
    uint8_t choice = 0;
    uint16_t x = 0, y = 0, buttons = 0;
    while (choice < 1 || choice > kMenuEntries) WaitIconBarSelection(choice, x, y, buttons);
    CloseGraphics();
    return choice;
}

int main(int argc, char** argv) {
    const char* library = argc > 1 ? argv[1] : GLYPH_SAMPLE_LIBRARY;
    SetProgramName("menu");
    PlatformStart();
    uint8_t choice = 0;
    int code = 0;
    try {
        choice = choose_from_menu(library);
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const WindowCloseRequest&) {
        std::fputs("menu: the window was closed before an icon was chosen\n", stderr);
        code = 1;
    } catch (const SignalEnd& signal) {
        code = 128 + signal.signal_number;
    }
    PlatformShutdown();
    if (choice != 0)
        std::printf("You chose %s (icon %u).\n", kMenuNames[choice],
                    unsigned(kMenuIcons[choice - 1]));
    return code;
}
