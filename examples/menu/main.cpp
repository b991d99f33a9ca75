// main.cpp -- menu: shows three icons of an icon library as a menu and prints the one chosen
//
// Usage: menu [LIBRARY]    (the installed sample library when none is named)
// SPDX-License-Identifier: MIT
#include <glyph/glyph.hpp>

#include <cstdio>
#include <string>

// The menu, top to bottom: icon numbers in the library, and what the sample library draws there.
static const int kMenuIcons[] = {1, 10, 8};
static const char* const kMenuNames[] = {"open", "save", "exit"};

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : GLYPH_SAMPLE_LIBRARY;
    std::string why;
    glyph::Library library;
    if (!library.load(path, &why)) {
        std::fprintf(stderr, "menu: %s\n", why.c_str());
        return 1;
    }
    int choice = 0;
    {
        // The window is open for this block only: its end restores the terminal and closes it.
        std::unique_ptr<glyph::Session> session = glyph::Session::open("menu", &why);
        if (!session) {
            std::fprintf(stderr, "menu: %s\n", why.c_str());
            return 1;
        }
        glyph::Menu menu(*session, library, {kMenuIcons[0], kMenuIcons[1], kMenuIcons[2]});
        choice = menu.choose();
        if (choice == 0 && session->ending_signal() != 0) return session->exit_code();
        if (choice == 0) {
            std::fputs("menu: the window was closed before an icon was chosen\n", stderr);
            return 1;
        }
    }
    std::printf("You chose %s (icon %d).\n", kMenuNames[choice - 1], kMenuIcons[choice - 1]);
    return 0;
}
