// window_test.cpp -- the built glyphwr for real: its own Xvfb, its terminal in tmux, clicks from
// xdotool; the saved bytes, the unechoed key reads, and a screenshot against the headless screen
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "tests/editor/screen_image.h"
#include "tests/editor/session.h"
#include "tests/support/ppm.h"

// Last, for the display server's names (None, Bool, Window) would clash with the test library's.
#include <X11/Xlib.h>

using namespace glyph;

namespace {

std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
    return output;
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaitFor(const std::function<bool()>& ready, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        if (ready()) return true;
        Pause(50);
    }
    return ready();
}

class RealEditor : public ::testing::Test {
   protected:
    ScratchFolder folder;
    pid_t xvfb = -1;
    std::string display;
    std::string tmux;
    std::string window_id;
    int window_x = 0, window_y = 0, window_w = 0, window_h = 0;
    // The picture inside the window: the largest 4:3 rectangle that fits, centred.
    int picture_x = 0, picture_y = 0, picture_w = 0, picture_h = 0;

    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            dup2(fds[1], 3);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            // Never reset: a reset when the last client leaves drops connections being set up.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        while (got < sizeof number - 1) {
            const ssize_t n = read(fds[0], number + got, 1);
            if (n <= 0 || number[got] == '\n') break;
            ++got;
        }
        close(fds[0]);
        number[got] = '\0';
        ASSERT_GT(got, 0u) << "Xvfb did not start";
        display = std::string(":") + number;
        tmux = "tmux -L glyphwr_test_" + std::to_string(getpid()) + " ";
    }

    void TearDown() override {
        Shell(tmux + "kill-server");
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    // Starts glyphwr in a detached tmux session, in a UTF-8 locale; its exit code goes to the file
    // "rc", its process number to "pid", the terminal's modes before and after it to "modes.before"
    // and "modes.after", and "END" is written after it, where the shell's prompt would come.
    void StartEditor() {
        // Under the sanitizers, a leak in the system's display libraries is not the editor's.
        const std::string command = "cd " + folder.Path() + " && stty -g > modes.before; DISPLAY=" +
                                    display + " LSAN_OPTIONS=suppressions=" +
                                    GLYPH_LEAK_SUPPRESSIONS + " sh -c \"echo \\$\\$ > pid; exec " +
                                    GLYPHWR_PATH + "\"; echo $? > rc; stty -g > modes.after; " +
                                    "printf END; exec sleep 600";
        ASSERT_EQ(Shell("LC_ALL=C.UTF-8 " + tmux + "new-session -d -s editor -x 100 -y 30 '" +
                        command + "'"),
                  0);
    }
    // Answers the started editor's load prompt with `library`, an existing file, and waits for the
    // editing window.
    void OpenInTheWindow(const std::string& library) {
        ASSERT_TRUE(PaneShows("Enter file name of icons to retrieve :")) << Pane();
        Type(library);
        Enter();
        ASSERT_TRUE(FindWindow()) << Pane();
        Pause(300);
    }
    // Starts the editor and answers its load prompt with a file that is not there.
    void StartAtTheNewFileQuestion() {
        StartEditor();
        ASSERT_TRUE(PaneShows("Enter file name of icons to retrieve :")) << Pane();
        Type("new.icn");
        Enter();
        ASSERT_TRUE(PaneShows("Cannot find file.  Start new file (Y/N) ?")) << Pane();
    }
    void TypeKeys(const std::string& keys) { Shell(tmux + "send-keys -t editor " + keys); }
    std::string FileText(const std::string& name) {
        const std::vector<uint8_t> bytes = ReadBytes(folder.File(name));
        return std::string(bytes.begin(), bytes.end());
    }
    // The terminal's modes as the shell found them after the editor, which it writes just after
    // "rc": waited for, since a reader that has seen "rc" may come before it.
    std::string ModesAfter() {
        WaitFor([&] { return !FileText("modes.after").empty(); });
        return FileText("modes.after");
    }
    std::string Pane() { return Output(tmux + "capture-pane -p -t editor"); }
    void Type(const std::string& keys) { Shell(tmux + "send-keys -t editor -l '" + keys + "'"); }
    void Enter() { Shell(tmux + "send-keys -t editor Enter"); }
    // Trailing blanks of a pane line are not captured, so `text` ends without one.
    bool PaneShows(const std::string& text) {
        return WaitFor([&] { return Pane().find(text) != std::string::npos; });
    }
    int ExitCode() {
        int code = -1;
        WaitFor([&] {
            FILE* file = std::fopen(folder.File("rc").c_str(), "r");
            if (file == nullptr) return false;
            const bool read = std::fscanf(file, "%d", &code) == 1;
            std::fclose(file);
            return read;
        });
        return code;
    }

    // Answers the load prompt with `library`, sets cell (column, row) of icon 1 and chooses SAVE;
    // true once the save prompt shows.
    bool EditOneCellAndSave(const std::string& library, int column, int row) {
        if (!PaneShows("Enter file name of icons to retrieve :")) return false;
        Type(library);
        Enter();
        if (!FindWindow()) return false;
        Pause(300);
        Click(CellX(column), CellY(row));
        Click(kSaveX, kSaveY);
        return PaneShows("Enter path & file name to save (default: " + library + " ) :");
    }

    // Waits for the editor's window and takes its place on the screen.
    bool FindWindow() {
        std::string id;
        if (!WaitFor([&] {
                id = Output("DISPLAY=" + display +
                            " xdotool search --onlyvisible --name '^glyphwr'");
                return !id.empty();
            }))
            return false;
        id = id.substr(0, id.find('\n'));
        window_id = id;
        const std::string geometry =
            Output("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + id);
        std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &window_x);
        std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &window_y);
        std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d", &window_w);
        std::sscanf(geometry.c_str() + geometry.find("HEIGHT="), "HEIGHT=%d", &window_h);
        if (window_w * 3 >= window_h * 4) {
            picture_h = window_h;
            picture_w = window_h * 4 / 3;
        } else {
            picture_w = window_w;
            picture_h = window_w * 3 / 4;
        }
        picture_x = (window_w - picture_w) / 2;
        picture_y = (window_h - picture_h) / 2;
        return picture_w >= kScreenWidth && picture_h >= kScreenHeight;
    }

    // The window pixel at the middle of screen pixel (x, y); the picture shows screen pixel
    // floor(px * 640 / W) at its column px.
    int WindowX(int x) const {
        return picture_x + static_cast<int>(std::floor((x + 0.5) * picture_w / kScreenWidth));
    }
    int WindowY(int y) const {
        return picture_y + static_cast<int>(std::floor((y + 0.5) * picture_h / kScreenHeight));
    }

    void Xdotool(const std::string& arguments) {
        Shell("DISPLAY=" + display + " xdotool " + arguments);
    }
    void MoveTo(int x, int y) {
        Xdotool("mousemove --sync " + std::to_string(window_x + WindowX(x)) + " " +
                std::to_string(window_y + WindowY(y)));
        Pause(80);
    }
    // Press, hold a moment as a hand does, release.
    void Click(int x, int y, int button = 1) {
        const std::string xbutton = button == 2 ? "3" : "1";
        MoveTo(x, y);
        Xdotool("mousedown " + xbutton);
        Pause(150);
        Xdotool("mouseup " + xbutton);
        Pause(150);
    }

    // Takes a screenshot and counts the screen pixels whose centre in the window differs from the
    // framebuffer; -1 when no shot could be taken. `report` adds a failure for the first few.
    int ShotMismatches(const uint8_t* expected, const std::string& shot_name, bool report) {
        const std::string png = folder.File(shot_name + ".png");
        const std::string ppm = folder.File(shot_name + ".ppm");
        if (Shell("DISPLAY=" + display + " import -window root " + png) != 0) return -1;
        if (Shell("convert " + png + " -crop " + std::to_string(window_w) + "x" +
                  std::to_string(window_h) + "+" + std::to_string(window_x) + "+" +
                  std::to_string(window_y) + " +repage " + ppm) != 0)
            return -1;
        Picture shot;
        if (!ReadPpm(ppm, shot) || shot.width != window_w || shot.height != window_h) return -1;
        int mismatches = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const int wx = WindowX(x), wy = WindowY(y);
                const bool maps_back = (wx - picture_x) * kScreenWidth / picture_w == x &&
                                       (wy - picture_y) * kScreenHeight / picture_h == y;
                if (!maps_back || shot.At(wx, wy) != kEgaPalette[expected[y * kScreenWidth + x]]) {
                    if (report && mismatches < 5) {
                        ADD_FAILURE() << "screen pixel (" << x << ", " << y << ") shows "
                                      << std::hex << shot.At(wx, wy) << ", expected colour "
                                      << int{expected[y * kScreenWidth + x]};
                    }
                    ++mismatches;
                }
            }
        }
        return mismatches;
    }

    // Compares the window with the framebuffer, giving a busy machine a few seconds to show the
    // last changes; returns the mismatches of the last shot. GLYPH_KEEP_SCREENSHOTS=folder keeps
    // that shot for a person to look at.
    int ScreenMismatches(const uint8_t* expected, const std::string& shot_name) {
        int mismatches = -1;
        for (int attempt = 0; attempt < 20 && mismatches != 0; ++attempt) {
            if (attempt > 0) Pause(250);
            mismatches = ShotMismatches(expected, shot_name, false);
        }
        if (mismatches != 0) mismatches = ShotMismatches(expected, shot_name, true);
        const char* keep = std::getenv("GLYPH_KEEP_SCREENSHOTS");
        if (keep != nullptr) Shell("cp " + folder.File(shot_name + ".png") + " " + keep + "/");
        return mismatches;
    }
};

// Load a library, edit two icons with both buttons and a pick, SAVE with Enter: the file holds
// exactly the edits, and the window showed what the headless screen shows for the same session.
TEST_F(RealEditor, EditAndSaveAsTheHeadlessRunDoes) {
    LibraryBytes library = TestLibrary();
    WriteBytes(folder.File("lib.icn"), library.bytes);
    PointerScript script;
    script.Click(CellX(5), CellY(6))
        .Click(20, 65)
        .Click(CellX(1), CellY(1), 2)
        .Click(CellX(24), CellY(20));
    ASSERT_EQ(RunEditor("lib.icn\n", script), kScriptEndedCode);
    const std::vector<uint8_t> expected(ScreenPixels(),
                                        ScreenPixels() + kScreenWidth * kScreenHeight);

    StartEditor();
    ASSERT_NO_FATAL_FAILURE(OpenInTheWindow("lib.icn"));
    for (size_t i = 0; i < script.steps.size(); i += 2) {
        const ScriptStep& press = script.steps[i];
        Click(press.x, press.y, press.buttons);
    }
    // The pointer away from the picture, so the shot holds no cursor.
    Xdotool("mousemove --sync 1279 1023");
    Pause(300);
    EXPECT_EQ(ScreenMismatches(expected.data(), "edited"), 0);

    Click(kSaveX, kSaveY);
    ASSERT_TRUE(PaneShows("Enter path & file name to save (default: lib.icn ) :")) << Pane();
    Enter();
    EXPECT_EQ(ExitCode(), 0) << Pane();
    library.Set(1, 5, 6);
    library.Set(2, 1, 1, false);
    library.Set(2, 24, 20);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
}

// The new-file question reads its keys unechoed: neither the ignored key nor the answer shows.
// A new library starts blank, and EXIT leaves without a save prompt.
TEST_F(RealEditor, NewFileKeysAreNotEchoed) {
    StartEditor();
    ASSERT_TRUE(PaneShows("Enter file name of icons to retrieve :")) << Pane();
    Type("new.icn");
    Enter();
    ASSERT_TRUE(PaneShows("Cannot find file.  Start new file (Y/N) ?")) << Pane();
    Type("q");
    Pause(200);
    Type("y");
    ASSERT_TRUE(FindWindow()) << Pane();
    Pause(300);
    const std::string pane = Pane();
    const size_t question = pane.find("(Y/N) ?");  // the pane drops trailing blanks
    ASSERT_NE(question, std::string::npos);
    const std::string after = pane.substr(question + 7);
    EXPECT_EQ(after.find_first_not_of(" \n"), std::string::npos) << pane;

    ASSERT_EQ(RunEditor("new.icn\ny"), kScriptEndedCode);
    const std::vector<uint8_t> expected(ScreenPixels(),
                                        ScreenPixels() + kScreenWidth * kScreenHeight);
    Xdotool("mousemove --sync 1279 1023");
    Pause(300);
    EXPECT_EQ(ScreenMismatches(expected.data(), "new_library"), 0);

    Click(kExitX, kExitY);
    EXPECT_EQ(ExitCode(), 0) << Pane();
    EXPECT_EQ(Pane().find("Enter path"), std::string::npos);
    EXPECT_FALSE(FileExists(folder.File("new.icn")));
}

// The ways a display goes away under a running editor.
enum class Loss { kServerEnds, kClientKilled, kWindowDestroyed };

class LostDisplay : public RealEditor, public ::testing::WithParamInterface<Loss> {
   protected:
    void LoseDisplay() {
        switch (GetParam()) {
        case Loss::kServerEnds:
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
            xvfb = -1;
            break;
        case Loss::kClientKilled:
            Shell("DISPLAY=" + display + " xkill -id " + window_id);
            break;
        case Loss::kWindowDestroyed: {
            // Another client destroys the window, leaving the editor's connection whole.
            Display* other = XOpenDisplay(display.c_str());
            ASSERT_NE(other, nullptr);
            XDestroyWindow(other, static_cast<Window>(std::stoul(window_id)));
            XSync(other, 0);
            XCloseDisplay(other);
            break;
        }
        }
    }
};

// The display goes away in the middle of editing: the editor says so, asks the save prompt on the
// terminal, saves the edits made, ends with 0 and leaves the terminal's modes as it found them.
TEST_P(LostDisplay, TheEditsCanStillBeSaved) {
    LibraryBytes library = TestLibrary();
    WriteBytes(folder.File("lib.icn"), library.bytes);
    StartEditor();
    ASSERT_NO_FATAL_FAILURE(OpenInTheWindow("lib.icn"));
    Click(CellX(7), CellY(3));
    Click(CellX(20), CellY(18));
    LoseDisplay();
    ASSERT_TRUE(PaneShows("glyphwr: the graphics display was lost; the icons can still be saved"))
        << Pane();
    ASSERT_TRUE(PaneShows("Enter path & file name to save (default: lib.icn ) :")) << Pane();
    Enter();
    EXPECT_EQ(ExitCode(), 0) << Pane();
    library.Set(1, 7, 3);
    library.Set(1, 20, 18);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    EXPECT_EQ(ModesAfter(), FileText("modes.before"));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, LostDisplay,
                         ::testing::Values(Loss::kServerEnds, Loss::kClientKilled,
                                           Loss::kWindowDestroyed),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             switch (info.param) {
                             case Loss::kServerEnds: return std::string("ServerEnds");
                             case Loss::kClientKilled: return std::string("ClientKilled");
                             default: return std::string("WindowDestroyed");
                             }
                         });

// SIGKILL in the middle of real saves: strace slows the editor's file calls once it is at the save
// prompt, and the kill comes at a different point of each save. The library is the old or the new
// one, whole; what a killed save leaves is named for it, and the next save removes it.
TEST_F(RealEditor, KillsDuringSavesLeaveTheOldOrTheNewLibrary) {
    LibraryBytes library = TestLibrary();
    WriteBytes(folder.File("lib.icn"), library.bytes);
    const int kill_after_ms[] = {5, 60, 110, 400};
    int round = 0;
    for (int delay : kill_after_ms) {
        SCOPED_TRACE(delay);
        ++round;
        unlink(folder.File("pid").c_str());
        const std::string command = "cd " + folder.Path() + " && DISPLAY=" + display +
                                    " LSAN_OPTIONS=suppressions=" + GLYPH_LEAK_SUPPRESSIONS +
                                    " sh -c \"echo \\$\\$ > pid; exec " + GLYPHWR_PATH +
                                    "\"; exec sleep 600";
        // Later rounds start afresh in the same pane: a server left without a session would end,
        // and a new one could race with its ending.
        const std::string start = round == 1 ? "new-session -d -s editor -x 100 -y 30 '"
                                             : "respawn-pane -k -t editor '";
        ASSERT_EQ(Shell(tmux + start + command + "'"), 0);
        // The new editor has started once it has cleared the last round's save prompt.
        ASSERT_TRUE(WaitFor([&] {
            return FileExists(folder.File("pid")) &&
                   Pane().find("Enter path & file name to save") == std::string::npos;
        })) << Pane();
        ASSERT_TRUE(EditOneCellAndSave("lib.icn", round + 5, round + 5)) << Pane();
        const std::vector<uint8_t> pid_text = ReadBytes(folder.File("pid"));
        const int pid = std::atoi(std::string(pid_text.begin(), pid_text.end()).c_str());
        ASSERT_GT(pid, 0);
        // The editor is no child of ours: a descriptor of the process makes sure that the kill
        // reaches it, and no other process that got its number after it ended.
        const int editor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        ASSERT_GE(editor, 0);
        // Each file call of the save takes 3 ms longer: about 120 ms for the whole save.
        const std::string strace = "strace -qq -o /dev/null -p " + std::to_string(pid) +
                                   " -e trace=openat,fchown,fchmod,write,fsync,rename,unlink" +
                                   " -e inject=openat,fchown,fchmod,write,fsync,rename,unlink:" +
                                   "delay_enter=3000 2>/dev/null & echo $! > " + folder.File("strace");
        ASSERT_EQ(std::system(strace.c_str()), 0);
        ASSERT_TRUE(WaitFor([&] {
            FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
            if (status == nullptr) return false;
            char line[256];
            bool traced = false;
            while (std::fgets(line, sizeof line, status) != nullptr)
                if (std::strncmp(line, "TracerPid:", 10) == 0) traced = std::atoi(line + 10) != 0;
            std::fclose(status);
            return traced;
        })) << "strace could not follow the editor";
        Pause(300);  // it follows every thread of the editor before the delays begin
        Enter();
        Pause(delay);
        syscall(SYS_pidfd_send_signal, editor, SIGKILL, nullptr, 0);
        pollfd ended = {editor, POLLIN, 0};
        ASSERT_EQ(poll(&ended, 1, 10000), 1) << "the editor did not end";
        close(editor);
        const std::vector<uint8_t> strace_pid = ReadBytes(folder.File("strace"));
        WaitFor([&] {
            const int tracer = std::atoi(std::string(strace_pid.begin(), strace_pid.end()).c_str());
            return tracer <= 0 || kill(tracer, 0) != 0;
        });

        LibraryBytes edited = library;
        edited.Set(1, round + 5, round + 5);
        const std::vector<uint8_t> now = ReadBytes(folder.File("lib.icn"));
        EXPECT_TRUE(now == library.bytes || now == edited.bytes) << "neither the old nor the new";
        if (now == edited.bytes) library = edited;
        for (const std::string& name : FolderEntries(folder.Path())) {
            if (name.find(".glyph-save-") != std::string::npos) {
                EXPECT_EQ(name, ".lib.icn.glyph-save-" + std::to_string(pid) + ".tmp");
            }
        }
    }
    // A save that is left alone still works and clears what the killed ones left.
    Shell(tmux + "kill-session -t editor");
    const PointerScript edit_and_save =
        PointerScript().Click(CellX(20), CellY(15)).Click(kSaveX, kSaveY);
    ASSERT_EQ(RunEditor("lib.icn\n\n", edit_and_save), 0);
    library.Set(1, 20, 15);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), library.bytes);
    for (const std::string& name : FolderEntries(folder.Path()))
        EXPECT_EQ(name.find(".glyph-save-"), std::string::npos) << name;
}

// Keys typed ahead answer no later question: "yes" and Enter at the new-file question take only
// the y, and neither the rest nor what is typed while the window is open becomes the save name.
// The save prompt starts its own line, a UTF-8 name is kept whole, and the program leaves the
// terminal at the start of a line and in its own modes.
TEST_F(RealEditor, TypedAheadKeysAnswerNoLaterQuestion) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheNewFileQuestion());
    TypeKeys("y e s Enter");
    ASSERT_TRUE(FindWindow()) << Pane();
    Type("xyz");
    Pause(300);
    Click(kSaveX, kSaveY);
    ASSERT_TRUE(PaneShows("\nEnter path & file name to save (default: new.icn ) :")) << Pane();
    Pause(500);
    EXPECT_FALSE(FileExists(folder.File("rc"))) << "the save prompt did not wait: " << Pane();
    std::string name;
    for (int i = 0; i < 40; ++i) name += "\xc3\xa9";
    Type(name);
    Enter();
    EXPECT_EQ(ExitCode(), 0) << Pane();
    EXPECT_EQ(ReadBytes(folder.File(name)).size(), 1920u) << Pane();
    EXPECT_TRUE(PaneShows("\nEND")) << Pane();
    EXPECT_EQ(ModesAfter(), FileText("modes.before"));
    EXPECT_FALSE(FileExists(folder.File("es")));
    EXPECT_FALSE(FileExists(folder.File("xyz" + name)));
}

// N at the new-file question ends the program with the terminal at the start of a line, so the
// shell's prompt does not follow the question on its line.
TEST_F(RealEditor, NoAtTheQuestionLeavesTheTerminalAtALineStart) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheNewFileQuestion());
    Type("n");
    EXPECT_EQ(ExitCode(), 0) << Pane();
    EXPECT_TRUE(PaneShows("(Y/N) ?\nEND")) << Pane();
    EXPECT_EQ(ModesAfter(), FileText("modes.before"));
}

// Raw mode lasts only while a key is read: after the y the terminal is back in its own modes, so
// even a kill that no handler sees leaves it as it was.
TEST_F(RealEditor, AKillAfterTheNewFileAnswerLeavesTheTerminalAsItWas) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheNewFileQuestion());
    Type("y");
    ASSERT_TRUE(FindWindow()) << Pane();
    ASSERT_EQ(Shell("kill -KILL $(cat " + folder.File("pid") + ")"), 0);
    EXPECT_EQ(ExitCode(), 128 + SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !FileText("modes.after").empty(); }));
    EXPECT_EQ(ModesAfter(), FileText("modes.before"));
}

// ---- ending signals while editing: the unsaved icons go to NAME.save, the library stays

class RealEditorSignal : public RealEditor {
   protected:
    // Starts glyphwr as StartEditor does, its process id in "pid", its standard error in "err",
    // the terminal's modes before and after it in "before" and "after".
    // `limits` goes before it in the shell ("ulimit -f 1; ").
    void StartEditorWatched(const std::string& limits = "") {
        const std::string command = "cd " + folder.Path() + " && stty -g > before; " + limits +
                                    "DISPLAY=" + display +
                                    " LSAN_OPTIONS=suppressions=" + GLYPH_LEAK_SUPPRESSIONS +
                                    " sh -c \"echo \\$\\$ > pid; exec " + GLYPHWR_PATH +
                                    "\" 2> err; echo $? > rc; stty -g > after; exec sleep 600";
        // A server just told to end may still hold its socket for a moment: try again then.
        ASSERT_TRUE(WaitFor([&] {
            return Shell(tmux + "new-session -d -s editor -x 100 -y 30 '" + command + "'") == 0;
        }));
    }
    pid_t EditorPid() {
        const std::vector<uint8_t> text = ReadBytes(folder.File("pid"));
        return static_cast<pid_t>(std::atoi(std::string(text.begin(), text.end()).c_str()));
    }
    bool EditorGone(pid_t pid) {
        return WaitFor([&] { return kill(pid, 0) != 0; });
    }
    // Loads the test library and edits icons 1 and 9 with both buttons; returns what they hold.
    LibraryBytes LoadAndEdit(const std::string& limits = "") {
        LibraryBytes library = TestLibrary();
        WriteBytes(folder.File("lib.icn"), library.bytes);
        StartEditorWatched(limits);
        EXPECT_TRUE(PaneShows("Enter file name of icons to retrieve :")) << Pane();
        Type("lib.icn");
        Enter();
        EXPECT_TRUE(FindWindow()) << Pane();
        Pause(300);
        const PointerScript script = TwoIconEdits();
        for (size_t i = 0; i < script.steps.size(); i += 2)
            Click(script.steps[i].x, script.steps[i].y, script.steps[i].buttons);
        Pause(300);
        return EditedByTwoIconEdits(library);
    }
};

TEST_F(RealEditorSignal, AKillOrCtrlCWhileEditingOrAtTheSavePromptKeepsTheIcons) {
    // clang-format off
    const struct {
        const char* signal_name;
        int signal_number;
        bool at_save_prompt;
        const char* keys;  // typed in the terminal instead of a kill
    } cases[] = {
        {"TERM", SIGTERM, false, nullptr},
        {"HUP",  SIGHUP,  true,  nullptr},
        {"INT",  SIGINT,  false, "C-c"},
        {"QUIT", SIGQUIT, true,  "'C-\\'"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_name);
        const LibraryBytes edited = LoadAndEdit();
        if (c.at_save_prompt) {
            Click(kSaveX, kSaveY);
            ASSERT_TRUE(PaneShows("Enter path & file name to save (default: lib.icn ) :"))
                << Pane();
        }
        if (c.keys != nullptr)
            Shell(tmux + "send-keys -t editor " + c.keys);
        else
            Shell("kill -" + std::string(c.signal_name) + " " + std::to_string(EditorPid()));
        EXPECT_EQ(ExitCode(), 128 + c.signal_number) << Pane();
        EXPECT_EQ(FileText("err"), std::string("glyphwr: stopped (") + strsignal(c.signal_number) +
                                   "); the unsaved icons are in lib.icn.save\n");
        EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), edited.bytes);
        EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
        ASSERT_TRUE(WaitFor([&] { return FileExists(folder.File("after")); }));
        Pause(100);
        EXPECT_EQ(FileText("before"), FileText("after"));
        EXPECT_EQ(FolderEntries(folder.Path()),
                  (std::vector<std::string>{"after", "before", "err", "lib.icn", "lib.icn.save",
                                            "pid", "rc"}));
        Shell(tmux + "kill-server");
        for (const char* name : {"after", "before", "err", "lib.icn.save", "pid", "rc"})
            unlink(folder.File(name).c_str());
    }
}

// Closing the terminal's window hangs the terminal up: the editor gets SIGHUP with its input gone.
TEST_F(RealEditorSignal, ClosingTheTerminalKeepsTheIcons) {
    const LibraryBytes edited = LoadAndEdit();
    const pid_t pid = EditorPid();
    Shell(tmux + "kill-pane -t editor");
    EXPECT_TRUE(EditorGone(pid));
    EXPECT_EQ(ReadBytes(folder.File("lib.icn.save")), edited.bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    EXPECT_EQ(FileText("err"), "glyphwr: stopped (Hangup); the unsaved icons are in lib.icn.save\n");
}

// Under a file size limit of 1,024 bytes the save of 1,920 ends with SIGXFSZ: the write fails
// (error 101), the prompt's wait acts on the signal, and the rescue file, which the limit stops
// too, ends the editor at once. No temporary file is left, and the library is as it was.
TEST_F(RealEditorSignal, AFileSizeLimitLeavesTheLibraryAndNoTemporaryFile) {
    LoadAndEdit("ulimit -f 1; ");
    Click(kSaveX, kSaveY);
    ASSERT_TRUE(PaneShows("Enter path & file name to save (default: lib.icn ) :")) << Pane();
    Enter();
    EXPECT_EQ(ExitCode(), 128 + SIGXFSZ) << Pane();
    EXPECT_TRUE(PaneShows("Runtime error 101 at write lib.icn.")) << Pane();
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    ASSERT_TRUE(WaitFor([&] { return FileExists(folder.File("after")); }));
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"after", "before", "err", "lib.icn", "pid", "rc"}));
}

// Another user has taken every rescue name beside the library (nobody's links, all thousand): a
// hang-up keeps the icons in the user's state folder and says where and why, the links untouched.
TEST_F(RealEditorSignal, EveryRescueNameTakenByAnotherUserSendsTheIconsToTheStateFolder) {
    for (int k = 0; k <= 999; ++k) {
        const std::string name =
            folder.File(k == 0 ? "lib.icn.save" : "lib.icn.save." + std::to_string(k));
        ASSERT_EQ(symlink("planted", name.c_str()), 0);
        ASSERT_EQ(lchown(name.c_str(), 65534, 65534), 0);
    }
    const std::string state = folder.StatePath();
    const LibraryBytes edited = LoadAndEdit("export XDG_STATE_HOME='" + state + "'; ");
    Shell("kill -HUP " + std::to_string(EditorPid()));
    EXPECT_EQ(ExitCode(), 128 + SIGHUP) << Pane();
    EXPECT_EQ(FileText("err"), "glyphwr: stopped (Hangup); not beside lib.icn (lib.icn.save and the "
                               "999 names after it are in use): the unsaved icons are in " +
                                   state + "/glyph/lib.icn.save\n");
    EXPECT_EQ(ReadBytes(state + "/glyph/lib.icn.save"), edited.bytes);
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
    EXPECT_FALSE(FileExists(folder.File("planted")));
}

// Nothing changed, nothing written.
TEST_F(RealEditorSignal, NoEditsNoRescueFile) {
    WriteBytes(folder.File("lib.icn"), TestLibrary().bytes);
    StartEditorWatched();
    ASSERT_NO_FATAL_FAILURE(OpenInTheWindow("lib.icn"));
    Click(CellX(3), CellY(3), 2);  // a cell already clear
    Shell("kill -INT " + std::to_string(EditorPid()));
    EXPECT_EQ(ExitCode(), 128 + SIGINT) << Pane();
    EXPECT_EQ(FileText("err"), "");
    EXPECT_FALSE(FileExists(folder.File("lib.icn.save")));
    EXPECT_EQ(ReadBytes(folder.File("lib.icn")), TestLibrary().bytes);
}

// Without a display the editor says so on standard error and ends with 1, after the load prompt.
TEST(RealEditorWithoutDisplay, SaysWhatIsMissing) {
    ScratchFolder folder;
    // The time limit turns an editor that wrongly goes on, with no window to click in, into a
    // failure rather than a hang.
    const std::string command =
        std::string("cd ") + folder.Path() +
        " && printf 'new.icn\\ny' | env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions=" +
        GLYPH_LEAK_SUPPRESSIONS + " timeout -k 2 10 " + GLYPHWR_PATH +
        " >out.txt 2>err.txt; echo $? >rc";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> rc = ReadBytes(folder.File("rc"));
    EXPECT_EQ(std::string(rc.begin(), rc.end()), "1\n");
    const std::vector<uint8_t> err = ReadBytes(folder.File("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "glyphwr: no graphics display could be opened: neither DISPLAY nor WAYLAND_DISPLAY names a "
              "display\n");
    const std::vector<uint8_t> out = ReadBytes(folder.File("out.txt"));
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "\nEnter file name of icons to retrieve : new.icn\nCannot find file.  Start new file "
              "(Y/N) ? \n");
}

}  // namespace
