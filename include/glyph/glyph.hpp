// glyph.hpp -- the glyph kit for other programs: icon libraries, a graphics window with a mouse,
// and icon menus in it. Nothing here ends the caller's program: a failure is a false or null
// result with the reason in words, and a closed window or an ending signal is a menu answer of 0.
// The procedures under it (<glyph/common/...>, <glyph/platform/...>) stay as the programs use them.
// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glyph {

// The 16 colours of the screen, the standard EGA palette.
enum class Colour : std::uint8_t {
    black, blue, green, cyan, red, magenta, brown, light_grey,
    dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white,
};

// An icon library: 32 icons of 24 columns x 20 rows of on/off cells, numbered from 1 as the file
// numbers them (icon 1 to 32, column 1 to 24 from the left, row 1 to 20 from the top). A new
// library is 32 blank icons. Its file is the one glyphwr writes and glyphtry reads (glyph(5)).
class Library {
public:
    static constexpr int kIcons = 32;
    static constexpr int kColumns = 24;
    static constexpr int kRows = 20;
    static constexpr std::size_t kFileBytes = 1920;  // 32 records of 60 bytes

    Library();

    // Reads the icon library file at `path` (1,920 to 1,979 bytes; the bytes after the 1,920th
    // are not read). On failure returns false with the reason, naming the file, in *why (when
    // `why` is not null), and the icons are as they were.
    bool load(const std::string& path, std::string* why);
    // The same from the file's content in memory: `size` bytes at `data`.
    bool read(const void* data, std::size_t size, std::string* why);
    // Writes the 32 icons to `path` through a safe replace: the file is replaced whole once every
    // byte is written, and on any failure (a full disk, a folder that may not be written, a
    // signal) it is as it was. A symbolic link is followed and stays, except where the kernel
    // would not follow it (another user's link in a folder all may write to), which is refused.
    // The file keeps its owner, group, permission bits and access list. On failure returns false
    // with the reason in *why (when `why` is not null).
    bool save(const std::string& path, std::string* why) const;
    // The file's content: kFileBytes bytes.
    std::vector<std::uint8_t> bytes() const;

    // Cell (column, row) of an icon. A number out of range throws std::out_of_range.
    bool cell(int icon, int column, int row) const;
    void set_cell(int icon, int column, int row, bool on);
    // Every cell of the icon off.
    void clear(int icon);

private:
    std::uint8_t records_[kIcons][60];
};

// The program's graphics window (640 x 350 pixels, 16 colours) with the mouse, and its terminal
// in the modes the kit needs. At most one is open at a time. Destroying it restores the terminal
// and closes the window, and so does whatever ends the program while it is open: a return or an
// exception out of main, std::exit, a second ending signal, a fault.
//   Opening a session installs the kit's handlers for the ending signals (hang-up, terminate,
// interrupt, quit, the file size limit), a closed output pipe and the faults (segmentation
// fault, abort) in place of the program's own; a signal the program ignores stays ignored.
// Destroying the session gives the program back every action it had for them, its signal stack,
// the action of Ctrl-Z and the terminal's modes, as they were when the session opened.
//   A signal that arrives while a session is open: the first ending signal is kept for its menus
// (the choose under way, or the next one, gives 0, and ending_signal() names it); if no choose
// has reported it when the session is destroyed, it is raised again then, once the program's own
// actions are back, for its own handler (or the default action) to meet. A second ending signal
// ends the program at once with 128 + the signal, the terminal restored, as does a closed output
// pipe (141); a fault restores the terminal and then takes the program's own action.
class Session {
public:
    // Opens the window, titled `program_name`, and finds the mouse. On failure (no display named
    // or none that answers, no mouse, a session already open) returns null with the reason in
    // *why (when `why` is not null), and the terminal and the screen are as they were.
    static std::unique_ptr<Session> open(const std::string& program_name, std::string* why);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Why the last Menu::choose gave 0. The window has been closed (or the display has gone):
    bool closed() const;
    // The ending signal (hang-up, terminate, interrupt, quit) that arrived, or 0. A program that
    // sees one keeps what it must and ends with exit_code().
    int ending_signal() const;
    // The exit code a program ends with after ending_signal(): 128 + the signal; 0 when none came.
    int exit_code() const;

    // Fills the whole screen with one colour.
    void clear(Colour colour);
    // Text in the built-in 8 x 8 font, the first character's top-left corner at (x, y).
    void text(int x, int y, const std::string& text, Colour colour);

private:
    Session() = default;
    friend class Menu;
    bool closed_ = false;
    int signal_ = 0;
};

enum class Layout : std::uint8_t { column, row };

// A menu: a column (top to bottom, 25 pixels apart) or a row (left to right, 30 pixels apart) of
// up to 32 icons of a library, drawn at a place on the screen with the on colour for set cells and
// the off colour for clear ones. The icons are copied: the library may change or go afterwards;
// the session must outlive the menu.
class Menu {
public:
    static constexpr int kMaxIcons = 32;

    // `icons`: icon numbers of the library (1 to 32; one may come more than once), 1 to 32 of
    // them, in menu order. (x, y): the origin of the first button, on the screen (x 0 to 639, y 0
    // to 349); its icon covers x + 1 to x + 24 and y + 1 to y + 20. Anything else throws
    // std::invalid_argument.
    Menu(Session& session, const Library& library, const std::vector<int>& icons, int x = 10,
         int y = 10, Layout layout = Layout::column, Colour on = Colour::blue,
         Colour off = Colour::light_green);

    // Draws the menu and waits, asleep, for a left click on one of its icons (a press elsewhere or
    // with another button is no choice); returns its position in the menu, from 1. Returns 0, and
    // throws nothing, when the window is closed or an ending signal arrives (the session says
    // which), and at once after either.
    int choose();
    int size() const;

private:
    Session& session_;
    int count_;
    int x_, y_;
    Layout layout_;
    Colour on_, off_;
    std::uint8_t records_[kMaxIcons][60];
};

}  // namespace glyph
