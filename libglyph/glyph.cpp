// glyph.cpp -- the kit's face for other programs (glyph.hpp) over the procedures the programs use:
// every end the procedures throw is caught here and turned into a result
// SPDX-License-Identifier: MIT
#include "glyph/glyph.hpp"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/icon_bar.h"
#include "common/icon_data.h"
#include "common/icon_file.h"
#include "common/mouse.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/quote.h"
#include "platform/run.h"
#include "platform/screen.h"

namespace glyph {

static_assert(Library::kIcons == kLibraryIcons && Library::kColumns == kIconColumns &&
                  Library::kRows == kIconRows && Library::kFileBytes == kLibraryFileBytes &&
                  Library::kFileBytes / Library::kIcons == kIconRecordBytes,
              "the face's sizes are the file format's");
static_assert(Menu::kMaxIcons == kBarSlots, "a menu is one icon bar");

#define GLYPH_TEXT_OF(number) #number
#define GLYPH_TEXT(number) GLYPH_TEXT_OF(number)
const char* version() {
    return GLYPH_TEXT(GLYPH_VERSION_MAJOR) "." GLYPH_TEXT(GLYPH_VERSION_MINOR) "." GLYPH_TEXT(
        GLYPH_VERSION_PATCH);
}

// The platform is module state, so one session at a time; its name outlives the session for the
// window title and the reports.
static struct {
    bool open;
    char name[64];
    // An atexit registration cannot be taken back, so this stays true after a session ends and
    // later sessions reuse the one hook.
    bool exit_hook;
} session_state = {false, "", false};

// Callers may pass null when they don't want the reason; on success the text is left untouched.
static void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Runs before any index is computed, because icon, column and row count from 1 and a zero would
// reach in front of the array.
static void check_icon(int icon, int column, int row) {
    if (icon < 1 || icon > Library::kIcons)
        throw std::out_of_range("glyph::Library: icon " + std::to_string(icon) + " is not 1 to 32");
    if (column < 1 || column > Library::kColumns)
        throw std::out_of_range("glyph::Library: column " + std::to_string(column) +
                                " is not 1 to 24");
    if (row < 1 || row > Library::kRows)
        throw std::out_of_range("glyph::Library: row " + std::to_string(row) + " is not 1 to 20");
}

// ---- error codes

namespace {
class ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "glyph"; }
    std::string message(int code) const override {
        switch (errc(code)) {
            case errc::not_a_library:
                return "not an icon library: a library holds exactly 32 records of 60 bytes "
                       "(1,920 to 1,979 bytes)";
            case errc::not_a_regular_file:
                return "not a regular file (a device, a pipe or a socket)";
            case errc::link_not_followed:
                return "a symbolic link of another user in a folder that all may write to is not "
                       "followed";
            case errc::metadata_not_kept:
                return "the file's owner, group, permissions or attributes could not be kept";
        }
        return "unknown glyph error " + std::to_string(code);
    }
};
}  // namespace

const std::error_category& error_category() noexcept {
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(errc code) noexcept {
    return std::error_code(int(code), error_category());
}

// The code of a library file's outcome: the kit's own refusals, else the system's cause.
static std::error_code code_of(const IconFileResult& result) {
    switch (result.status) {
        case kIconFileOk: return std::error_code();
        case kIconFileWrongSize: return make_error_code(errc::not_a_library);
        case kIconFileNotRegular: return make_error_code(errc::not_a_regular_file);
        case kIconFileLinkRefused: return make_error_code(errc::link_not_followed);
        case kIconFileNotKept: return make_error_code(errc::metadata_not_kept);
        case kIconFileMissing:
        case kIconFileRefused:
        case kIconFileFailed: break;
    }
    return std::error_code(result.system_error, std::generic_category());
}

// ---- libraries

// A name with a NUL character in it would reach the system cut short, naming another file: no
// file name holds one, so it is refused as an invalid argument.
static bool names_a_file(const std::string& path) {
    return path.find('\0') == std::string::npos;
}
static const IconFileResult kNulInName = {kIconFileRefused,
                                          kIoPathNotFound,
                                          EINVAL,
                                          "open",
                                          "the name holds a NUL character, which no file name may",
                                          0};

static IconFileResult load_file(const std::string& path, IconRecord (&read)[kLibraryIcons]) {
    return names_a_file(path) ? LoadIconFile(path.c_str(), read) : kNulInName;
}

// A path as a message shows it: quoted where a terminal would act on it.
static std::string shown(const std::string& path) {
    QuotedName quoted;
    return QuoteName(path.c_str(), quoted);
}

Library::Library() {
    std::memset(records_, 0, sizeof records_);
}

// A load's outcome in words, the file named first.
static std::string load_words(const std::string& path, const IconFileResult& result) {
    switch (result.status) {
        case kIconFileWrongSize:
            return shown(path) + ": not an icon library: it holds " +
                   std::to_string(result.records) +
                   " records of 60 bytes, and a library holds exactly " + kLibrarySizeWords;
        case kIconFileNotRegular: return shown(path) + ": not an icon library: not a regular file";
        default: break;
    }
    return shown(path) + ": " + result.reason;
}

// Each load reads into a copy of its own, so that a failure leaves the icons as they were.
bool Library::load(const std::string& path, std::string* why) {
    IconRecord read[kLibraryIcons];
    const IconFileResult result = load_file(path, read);
    if (result.status != kIconFileOk) {
        set_why(why, load_words(path, result));
        return false;
    }
    std::memcpy(records_, read, sizeof records_);
    return true;
}

bool Library::load(const std::string& path, std::error_code& error) {
    IconRecord read[kLibraryIcons];
    const IconFileResult result = load_file(path, read);
    error = code_of(result);
    if (result.status != kIconFileOk) return false;
    std::memcpy(records_, read, sizeof records_);
    return true;
}

static_assert(sizeof(IconRecord[kLibraryIcons]) == kLibraryFileBytes, "records back to back");

bool Library::read(const void* data, std::size_t size, std::string* why) {
    std::error_code error;
    if (read(data, size, error)) return true;
    set_why(why, "not an icon library: it is " + std::to_string(size) +
                     " bytes long, and a library holds exactly 32 records of 60 bytes (1,920 to "
                     "1,979 bytes)");
    return false;
}

bool Library::read(const void* data, std::size_t size, std::error_code& error) {
    IconRecord read[kLibraryIcons];
    const std::int64_t length = size > std::size_t(INT64_MAX) ? INT64_MAX : std::int64_t(size);
    const IconFileResult result = IconFileFromBytes(data, length, read);
    error = code_of(result);
    if (result.status != kIconFileOk) return false;
    std::memcpy(records_, read, sizeof records_);
    return true;
}

// A save's outcome in words, the file named first.
static std::string save_words(const std::string& path, const IconFileResult& result) {
    if (result.status == kIconFileNotRegular)
        return shown(path) +
               ": not a regular file (a device, a pipe or a socket): nothing was written";
    if (result.status == kIconFileRefused && result.system_error == EISDIR)
        return shown(path) + ": is a directory: nothing was written";
    return shown(path) + ": " + result.reason;
}

// The icons as the file holds them, for the save.
static IconFileResult save_file(const std::string& path,
                                const std::uint8_t (&records)[kLibraryIcons][kIconRecordBytes]) {
    if (!names_a_file(path)) return kNulInName;
    IconRecord packed[kLibraryIcons];
    std::memcpy(packed, records, sizeof packed);
    return SaveIconFile(path.c_str(), packed);
}

bool Library::save(const std::string& path, std::string* why) const {
    const IconFileResult result = save_file(path, records_);
    if (result.status != kIconFileOk) {
        set_why(why, save_words(path, result));
        return false;
    }
    return true;
}

bool Library::save(const std::string& path, std::error_code& error) const {
    const IconFileResult result = save_file(path, records_);
    error = code_of(result);
    return result.status == kIconFileOk;
}

std::vector<std::uint8_t> Library::bytes() const {
    const std::uint8_t* first = &records_[0][0];
    return std::vector<std::uint8_t>(first, first + sizeof records_);
}

bool Library::cell(int icon, int column, int row) const {
    check_icon(icon, column, row);
    return RecordCell(records_[icon - 1], column, row);
}

void Library::set_cell(int icon, int column, int row, bool on) {
    check_icon(icon, column, row);
    SetRecordCell(records_[icon - 1], column, row, on);
}

void Library::clear(int icon) {
    // Column and row 1 are always in range, so only the icon number can be refused here.
    check_icon(icon, 1, 1);
    std::memset(records_[icon - 1], 0, sizeof records_[icon - 1]);
}

// Closes the window and gives the program back its signals' actions and its terminal; returns
// the ending signal that came meanwhile and that no menu reported, or 0. The ending signals are
// held meanwhile, so that one coming in between meets the program's own action once it is back.
static int give_back() {
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE})
        sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    if (GraphicsActive()) CloseGraphics();
    PlatformShutdown();
    const int unreported = PlatformGiveBack();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return unreported;
}

// Whatever ends the program with a session open puts the terminal and the window right: a return
// from main or std::exit here, the platform's handlers for signals and faults.
static void shut_down_at_exit() {
    if (!session_state.open) return;
    session_state.open = false;
    give_back();
}

// Leaves the platform as open found it, for a session that could not be opened.
static void undo_open() {
    give_back();
}

std::unique_ptr<Session> Session::open(const std::string& program_name, std::string* why) {
    if (session_state.open) {
        set_why(why, "a glyph session is already open in this program");
        return nullptr;
    }
    // A name longer than 63 bytes is cut to fit, always with its terminating zero.
    std::snprintf(session_state.name, sizeof session_state.name, "%s", program_name.c_str());
    SetProgramName(session_state.name);
    if (!session_state.exit_hook) {
        std::atexit(shut_down_at_exit);
        session_state.exit_hook = true;
    }
    try {
        PlatformStart();
        if (RegisterDriver("EGAVGA") < 0) {
            // The reason is copied before the platform is shut down, so that undoing the start
            // cannot change it.
            const std::string reason = GraphicsUnavailableText();
            undo_open();
            set_why(why, "no graphics display could be opened: " + reason);
            return nullptr;
        }
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        if (MouseReset() == 0) {
            undo_open();
            set_why(why, "no mouse was found");
            return nullptr;
        }
    } catch (const ProgramEnd&) {
        undo_open();
        set_why(why, "the graphics window could not be opened");
        return nullptr;
    } catch (const WindowCloseRequest&) {
        undo_open();
        set_why(why, "the graphics window was closed as it opened");
        return nullptr;
    } catch (const SignalEnd& end) {
        undo_open();
        set_why(why, "stopped by signal " + std::to_string(end.signal_number));
        return nullptr;
    }
    CatchEndingSignals(true);
    // From here on the destructor or the exit hook does the shutting down; until here each failure
    // path calls undo_open itself.
    session_state.open = true;
    return std::unique_ptr<Session>(new Session());
}

// A signal that came while the session was open and that no choose reported is the program's
// again: raised once its own action is back.
Session::~Session() {
    if (!session_state.open) return;
    session_state.open = false;
    if (const int unreported = give_back()) raise(unreported);
}

bool Session::closed() const {
    return closed_;
}

int Session::ending_signal() const {
    return signal_;
}

int Session::exit_code() const {
    // Follows the shell's convention for a program ended by a signal: signal 2 gives 130. A closed
    // window counts as a normal end and gives 0.
    return signal_ != 0 ? 128 + signal_ : 0;
}

void Session::clear(Colour colour) {
    SetFillStyle(kSolidFill, int(colour));
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
}

void Session::text(int x, int y, const std::string& text, Colour colour) {
    SetColour(int(colour));
    OutTextXY(x, y, text.c_str());
}

Menu::Menu(Session& session, const Library& library, const std::vector<int>& icons, int x, int y,
           Layout layout, Colour on, Colour off)
    : session_(session), count_(int(icons.size())), x_(x), y_(y), layout_(layout), on_(on),
      off_(off) {
    if (icons.empty() || icons.size() > std::size_t(kMaxIcons))
        throw std::invalid_argument("glyph::Menu: " + std::to_string(icons.size()) +
                                    " icons; a menu holds 1 to 32");
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight)
        throw std::invalid_argument("glyph::Menu: the place (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ") is off the 640 x 350 screen");
    // Every button's whole icon is on the screen: one cut off could not be seen or chosen.
    const bool row = layout == Layout::row;
    const int last = count_ - 1;
    const int right = x + (row ? 30 * last : 0) + 24;
    const int bottom = y + (row ? 0 : 25 * last) + 20;
    if (right >= kScreenWidth || bottom >= kScreenHeight) {
        std::string beyond;
        if (bottom >= kScreenHeight)
            beyond = "its last icon's bottom row would be y " + std::to_string(bottom) +
                     " (the screen's last is 349)";
        if (right >= kScreenWidth)
            beyond += std::string(beyond.empty() ? "" : ", and ") +
                      "its last icon's right column would be x " + std::to_string(right) +
                      " (the screen's last is 639)";
        throw std::invalid_argument(
            "glyph::Menu: " + std::to_string(count_) + (count_ == 1 ? " icon" : " icons") +
            (row ? " in a row" : " in a column") + " at (" + std::to_string(x) + ", " +
            std::to_string(y) + (count_ == 1 ? ") does" : ") do") +
            " not fit on the 640 x 350 screen: " + beyond);
    }
    if (int(on) > 15 || int(off) > 15)
        throw std::invalid_argument("glyph::Menu: a colour is not one of the 16");
    const std::vector<std::uint8_t> bytes = library.bytes();
    for (int i = 0; i < count_; ++i) {
        const int icon = icons[std::size_t(i)];
        if (icon < 1 || icon > Library::kIcons)
            throw std::invalid_argument("glyph::Menu: icon " + std::to_string(icon) +
                                        " is not 1 to 32");
        std::memcpy(records_[i], bytes.data() + (icon - 1) * kIconRecordBytes, kIconRecordBytes);
    }
}

int Menu::size() const {
    return count_;
}

int Menu::choose() {
    if (!session_state.open || session_.closed_ || session_.signal_ != 0) return 0;
    try {
        // The bar is the icon bar library's one record: this menu becomes it for the wait.
        for (int i = 0; i < count_; ++i)
            std::memcpy(BarIcons[i + 1].bytes, records_[i], kIconRecordBytes);
        uint16_t xs[kBarSlots + 1], ys[kBarSlots + 1];
        const uint8_t horizontal = layout_ == Layout::row ? 1 : 0;
        LayOutBar(uint8_t(count_), uint16_t(x_), uint16_t(y_), horizontal, xs, ys);
        DrawBarButtons(uint8_t(count_), xs, ys, uint8_t(on_), uint8_t(off_));
        IconBar = IconBarRecord{uint8_t(count_), uint16_t(x_), uint16_t(y_), horizontal, 1};
        for (;;) {
            uint8_t choice = 0;
            uint16_t px = 0, py = 0, buttons = 0;
            WaitIconBarSelection(choice, px, py, buttons);
            if (choice >= 1 && choice <= count_) return choice;
        }
    } catch (const WindowCloseRequest&) {
        session_.closed_ = true;
    } catch (const SignalEnd& end) {
        session_.signal_ = end.signal_number;
    } catch (const ProgramEnd&) {
        // Only the test stand-in ends a wait this way (its script used up): no choice.
        session_.closed_ = true;
    }
    return 0;
}

}  // namespace glyph
