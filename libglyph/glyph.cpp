// glyph.cpp -- the kit's face for other programs (glyph.hpp) over the procedures the programs use:
// every end the procedures throw is caught here and turned into a result
// SPDX-License-Identifier: MIT
#include "glyph/glyph.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/icon_bar.h"
#include "common/icon_data.h"
#include "common/mouse.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run.h"
#include "platform/screen.h"

namespace glyph {

static_assert(Library::kIcons == kLibraryIcons && Library::kColumns == kIconColumns &&
                  Library::kRows == kIconRows && Library::kFileBytes == kLibraryFileBytes,
              "the face's sizes are the file format's");
static_assert(Menu::kMaxIcons == kBarSlots, "a menu is one icon bar");

// The platform is module state, so one session at a time; its name outlives the session for the
// window title and the reports.
static struct {
    bool open;
    char name[64];
    bool exit_hook;
} session_state = {false, "", false};

static void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

static void check_icon(int icon, int column, int row) {
    if (icon < 1 || icon > Library::kIcons)
        throw std::out_of_range("glyph::Library: icon " + std::to_string(icon) + " is not 1 to 32");
    if (column < 1 || column > Library::kColumns)
        throw std::out_of_range("glyph::Library: column " + std::to_string(column) +
                                " is not 1 to 24");
    if (row < 1 || row > Library::kRows)
        throw std::out_of_range("glyph::Library: row " + std::to_string(row) + " is not 1 to 20");
}

static std::string size_reason(long long bytes) {
    return "not an icon library: it is " + std::to_string(bytes) +
           " bytes long, and a library holds exactly 32 records of 60 bytes (1,920 to 1,979 bytes)";
}

Library::Library() {
    std::memset(records_, 0, sizeof records_);
}

bool Library::load(const std::string& path, std::string* why) {
    // A folder is refused by the open without a reason of its own.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        set_why(why, path + ": is a folder, not an icon library");
        return false;
    }
    RecordFile file;
    int error = OpenRecordFileRead(file, path.c_str());
    if (error != kIoOk) {
        set_why(why, path + ": " + FileErrorText(error));
        return false;
    }
    if (!file.holds_records) {
        AbandonRecordFile(file);
        set_why(why, path + ": not an icon library: not a regular file");
        return false;
    }
    int32_t count = 0;
    error = RecordCount(file, count);
    if (error == kIoOk && count != kLibraryIcons) {
        CloseRecordFile(file);
        set_why(why, path + ": not an icon library: it holds " + std::to_string(count) +
                         " records of 60 bytes, and a library holds exactly 32 (1,920 to "
                         "1,979 bytes)");
        return false;
    }
    std::uint8_t read[kIcons][60];
    for (int k = 0; error == kIoOk && k < kIcons; ++k) error = ReadRecord(file, read[k]);
    if (error != kIoOk) {
        const std::string reason = FileErrorText(error);
        AbandonRecordFile(file);
        set_why(why, path + ": " + reason);
        return false;
    }
    CloseRecordFile(file);
    std::memcpy(records_, read, sizeof records_);
    return true;
}

bool Library::read(const void* data, std::size_t size, std::string* why) {
    if (size / 60 != std::size_t(kIcons)) {
        set_why(why, size_reason(static_cast<long long>(size)));
        return false;
    }
    std::memcpy(records_, data, sizeof records_);
    return true;
}

bool Library::save(const std::string& path, std::string* why) const {
    RecordFile file;
    int error = OpenRecordFileReplacing(file, path.c_str());
    if (error != kIoOk) {
        set_why(why, path + ": " + FileErrorText(error));
        return false;
    }
    for (int k = 0; error == kIoOk && k < kIcons; ++k) error = WriteRecord(file, records_[k]);
    if (error == kIoOk) error = CloseRecordFile(file);
    else AbandonRecordFile(file);
    if (error != kIoOk) {
        set_why(why, path + ": " + FileErrorText(error));
        return false;
    }
    return true;
}

std::vector<std::uint8_t> Library::bytes() const {
    const std::uint8_t* first = &records_[0][0];
    return std::vector<std::uint8_t>(first, first + sizeof records_);
}

bool Library::cell(int icon, int column, int row) const {
    check_icon(icon, column, row);
    const std::uint8_t byte = records_[icon - 1][(row - 1) * 3 + (column - 1) / 8];
    return (byte & (0x80 >> ((column - 1) % 8))) != 0;
}

void Library::set_cell(int icon, int column, int row, bool on) {
    check_icon(icon, column, row);
    std::uint8_t& byte = records_[icon - 1][(row - 1) * 3 + (column - 1) / 8];
    const std::uint8_t bit = std::uint8_t(0x80 >> ((column - 1) % 8));
    byte = on ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

void Library::clear(int icon) {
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
    std::snprintf(session_state.name, sizeof session_state.name, "%s", program_name.c_str());
    SetProgramName(session_state.name);
    if (!session_state.exit_hook) {
        std::atexit(shut_down_at_exit);
        session_state.exit_hook = true;
    }
    try {
        PlatformStart();
        if (RegisterDriver("EGAVGA") < 0) {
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
    if (int(on) > 15 || int(off) > 15)
        throw std::invalid_argument("glyph::Menu: a colour is not one of the 16");
    const std::vector<std::uint8_t> bytes = library.bytes();
    for (int i = 0; i < count_; ++i) {
        const int icon = icons[std::size_t(i)];
        if (icon < 1 || icon > Library::kIcons)
            throw std::invalid_argument("glyph::Menu: icon " + std::to_string(icon) +
                                        " is not 1 to 32");
        std::memcpy(records_[i], bytes.data() + (icon - 1) * 60, 60);
    }
}

int Menu::size() const {
    return count_;
}

int Menu::choose() {
    if (!session_state.open || session_.closed_ || session_.signal_ != 0) return 0;
    try {
        // The bar is the icon bar library's one record: this menu becomes it for the wait.
        for (int i = 0; i < count_; ++i) std::memcpy(BarIcons[i + 1].bytes, records_[i], 60);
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
