// glyph.hpp -- the glyph kit for other programs: icon libraries, a graphics window with a mouse,
// and icon menus in it. Nothing here ends the caller's program: a failure is a false or null
// result with the reason in words (or, for a library's files, as a std::error_code), and a closed
// window or an ending signal is a menu answer of 0.
// The procedures under it (<glyph/common/...>, <glyph/platform/...>) stay as the programs use them.
// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <glyph/version.hpp>

// An installed header: what it declares is exported from libglyph.so.1, all else is hidden.
#pragma GCC visibility push(default)
namespace glyph {

// The kit's own refusals, as error codes beside the system's own (std::errc) in the
// std::error_code forms of Library's calls; compare a code with them as with the system's:
// `error == glyph::errc::not_a_library`, `error == std::errc::no_such_file_or_directory`.
enum class errc {
    not_a_library = 1,   // a length outside 1,920 to 1,979 bytes: not 32 records of 60 bytes
    not_a_regular_file,  // a device, pipe or socket (/dev/full, say) where a library file must be
    link_not_followed,   // a save through another user's symbolic link in a folder that all may
                         // write to (a sticky one, like /tmp), which the kernel would not follow
    metadata_not_kept,   // a save that could give a new file neither the old one's owner, group,
                         // permission bits and attributes nor write the old one in place
};
// The category of glyph::errc: name() is "glyph", message() the refusal in words.
const std::error_category& error_category() noexcept;
std::error_code make_error_code(errc code) noexcept;

// The 16 colours of the screen, the standard EGA palette.
// Kept as written: the sixteen in two lines, as the palette is usually shown.
// clang-format off
enum class Colour : std::uint8_t {
    black, blue, green, cyan, red, magenta, brown, light_grey,
    dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white,
};
// clang-format on

// An icon library: 32 icons of 24 columns x 20 rows of on/off cells, numbered from 1 as the file
// numbers them (icon 1 to 32, column 1 to 24 from the left, row 1 to 20 from the top). A new
// library is 32 blank icons. Its file is the one glyphwr writes and glyphtry reads (glyph(5)).
//   Threads: separate Library objects may load, read and save from any number of threads at once,
// each on its own file (up to 64 saves under way in the program at once; another fails, "too
// many open files"). One Library, and one file, is one thread's at a time.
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
    [[nodiscard]] bool load(const std::string& path, std::string* why);
    // The same with the cause as a code: `error` is cleared on success; on failure it is the
    // system's own where the system refused (std::errc::no_such_file_or_directory,
    // permission_denied, not_a_directory, is_a_directory, too_many_symbolic_link_levels,
    // filename_too_long, io_error, ...; invalid_argument for a name with a NUL character in it),
    // else glyph::errc::not_a_library or not_a_regular_file.
    [[nodiscard]] bool load(const std::string& path, std::error_code& error);
    // The same from the file's content in memory: `size` bytes at `data`.
    [[nodiscard]] bool read(const void* data, std::size_t size, std::string* why);
    // The same with glyph::errc::not_a_library as the one failure.
    [[nodiscard]] bool read(const void* data, std::size_t size, std::error_code& error);
    // Writes the 32 icons to `path` through a safe replace: the file is replaced whole once every
    // byte is written, and on any failure (a full disk, a folder that may not be written, a
    // signal) it is as it was. A symbolic link is followed and stays, except where the kernel
    // would not follow it (another user's link in a folder all may write to), which is refused.
    // The file keeps its owner, group, permission bits and access list. On failure returns false
    // with the reason in *why (when `why` is not null). A save past the file size limit (ulimit
    // -f) is such a failure ("file too large"): the SIGXFSZ it raises is taken in the calling
    // thread, and the program's own handling of the signal is left as it was.
    [[nodiscard]] bool save(const std::string& path, std::string* why) const;
    // The same with the cause as a code: `error` is cleared on success; on failure it is the
    // system's own where the system refused (std::errc::no_such_file_or_directory,
    // permission_denied, read_only_file_system, is_a_directory, no_space_on_device,
    // file_too_large (past a file size limit), invalid_argument (a NUL in the name), ...), else
    // glyph::errc::not_a_regular_file, link_not_followed or metadata_not_kept.
    [[nodiscard]] bool save(const std::string& path, std::error_code& error) const;
    // The file's content: kFileBytes bytes.
    std::vector<std::uint8_t> bytes() const;

    // Cell (column, row) of an icon. A number out of range throws std::out_of_range.
    bool cell(int icon, int column, int row) const;
    void set_cell(int icon, int column, int row, bool on);
    // Every cell of the icon off.
    void clear(int icon);

private:
    std::uint8_t records_[kIcons][kFileBytes / kIcons];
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
//   Threads: a Session and its Menus are one thread's, the one that opened it; Library objects may
// meanwhile be used in other threads, and closing the session leaves their saves under way alone.
// They and the procedures under them (<glyph/common/...>, <glyph/platform/...>) share the
// platform's state.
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
    // to 349); its icon covers x + 1 to x + 24 and y + 1 to y + 20. Every icon of the menu lies
    // on the screen: the last of n reaches down to y + 25(n - 1) + 20 in a column, right to
    // x + 30(n - 1) + 24 in a row (from (10, 10) a column holds 13, a row 21). Anything else
    // throws std::invalid_argument, which says what does not fit.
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
    std::uint8_t records_[kMaxIcons][Library::kFileBytes / Library::kIcons];
};

}  // namespace glyph
#pragma GCC visibility pop

// glyph::errc converts to a std::error_code, as std::errc does.
namespace std {
template <>
struct is_error_code_enum<glyph::errc> : true_type {};
}  // namespace std
