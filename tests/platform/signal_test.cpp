// signal_test.cpp -- ending signals and faults in a real process: what is caught is acted on by the
// next wait, a second signal or one nobody waits for ends at once, and no temporary file is left
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

struct Ending {
    bool exited;  // by exit, with `code`; else killed by `code` as a signal
    int code;
    std::string output;
};

// Runs the helper with a standard input that stays open, and sends it `signals`, a moment apart,
// once it has said "ready"; `file_size_limit` bytes, when not 0, is the most it may write to a
// file; the signals in `ignored` it starts with ignored, as nohup or a shell's trap leaves them.
Ending run_helper(const std::vector<std::string>& args, const std::vector<int>& signals,
                  rlim_t file_size_limit = 0, const std::vector<int>& ignored = {}) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return {true, -1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // Under the address sanitizer its own fault handler would take the program's place.
        setenv("ASAN_OPTIONS", "handle_segv=0", 1);
        for (int s : ignored) signal(s, SIG_IGN);
        if (file_size_limit != 0) {
            const struct rlimit size = {file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        close(out[0]);
        close(out[1]);
        close(in[0]);
        close(in[1]);
        std::vector<char*> argv{const_cast<char*>(GLYPH_PLATFORM_HELPER)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    Ending ending{true, -1, ""};
    char chunk[512];
    ssize_t n;
    bool sent = false;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
        ending.output.append(chunk, size_t(n));
        if (!sent && ending.output.find("ready\n") != std::string::npos) {
            sent = true;
            for (int s : signals) {
                kill(pid, s);
                usleep(100 * 1000);
            }
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    ending.exited = WIFEXITED(status);
    ending.code = ending.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return ending;
}

class SignalTest : public ::testing::Test {
protected:
    TempFolder folder{"signals"};
    const std::string dir = folder.Path();
    std::string lib() const { return dir + "/lib"; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ};

// Nothing catches them: the program ends at once, as ever, with 128 + signal.
TEST_F(SignalTest, UncaughtEndingSignalsEndAtOnceAndLeaveNoTemporaryFile) {
    for (int s : kEndingSignals) {
        SCOPED_TRACE(s);
        const Ending e = run_helper({"hold", lib()}, {s});
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, 128 + s);
        EXPECT_EQ(e.output, "ready\n");
        EXPECT_TRUE(entries().empty());
    }
}

// Caught, the signal is acted on by the wait the program is in (a key read here).
TEST_F(SignalTest, ACaughtSignalIsActedOnByTheWait) {
    for (int s : kEndingSignals) {
        SCOPED_TRACE(s);
        const Ending e = run_helper({"catch", lib()}, {s});
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, 128 + s);
        EXPECT_EQ(e.output, "ready\nnoticed " + std::to_string(s) + "\n");
        EXPECT_TRUE(entries().empty());
    }
}

// A save that passes the file size limit (ulimit -f) is a write error with its reason, by either
// way of saving: the limit's signal, which the program's handler would take as an ending one, is
// taken by the write; the old file stays, and no temporary one.
TEST_F(SignalTest, ASavePastTheFileSizeLimitIsAWriteErrorAndLeavesNoTemporaryFile) {
    FILE* old = std::fopen(lib().c_str(), "w");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    Ending e = run_helper({"explain-save", lib(), "65"}, {}, 1024);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.code, 101);
    EXPECT_EQ(e.output, "Runtime error 101 at write " + lib() + ".\nfile too large\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"lib"});
    EXPECT_EQ(std::filesystem::file_size(lib()), 3u);

    ASSERT_EQ(link(lib().c_str(), (dir + "/hard").c_str()), 0);  // written in place
    e = run_helper({"explain-save", lib(), "65"}, {}, 1024);
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.code, 101);
    EXPECT_EQ(e.output, "Runtime error 101 at close " + lib() + ".\nfile too large\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"hard", "lib"}));
    EXPECT_EQ(std::filesystem::file_size(lib()), 3u);
}

// A signal ignored by whoever started the program stays ignored: a hang-up under nohup changes
// nothing, and a save past the file size limit with SIGXFSZ ignored is a write error (101) that
// leaves the old file and no temporary one.
TEST_F(SignalTest, SignalsIgnoredAtStartStayIgnored) {
    const Ending hang_up = run_helper({"hold", lib()}, {SIGHUP, SIGTERM}, 0, {SIGHUP});
    EXPECT_TRUE(hang_up.exited);
    EXPECT_EQ(hang_up.code, 128 + SIGTERM);
    EXPECT_TRUE(entries().empty());

    FILE* old = std::fopen(lib().c_str(), "w");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    const Ending limit = run_helper({"save", lib(), "65"}, {}, 1024, {SIGXFSZ});
    EXPECT_TRUE(limit.exited);
    EXPECT_EQ(limit.code, 101);
    EXPECT_EQ(entries(), std::vector<std::string>{"lib"});
    EXPECT_EQ(std::filesystem::file_size(lib()), 3u);
}

// A program busy where no wait notices: the first signal is noted, the second ends it at once.
TEST_F(SignalTest, ASecondSignalEndsAtOnce) {
    const Ending e = run_helper({"catch-busy", lib()}, {SIGTERM, SIGHUP});
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.code, 128 + SIGHUP);
    EXPECT_EQ(e.output, "ready\n");
    EXPECT_TRUE(entries().empty());
}

// Faults take their default course once the temporary file is gone.
TEST_F(SignalTest, FaultsRemoveTheTemporaryFileAndKeepTheirCourse) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<int> signals;
        int signal_number;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } cases[] = {
        {                "a segmentation fault sent",  {"hold", lib()}, {SIGSEGV}, SIGSEGV},
        {                            "an abort sent",  {"hold", lib()}, {SIGABRT}, SIGABRT},
        {"a write to a page that may not be touched", {"crash", lib()},        {}, SIGSEGV},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending e = run_helper(c.args, c.signals);
        EXPECT_FALSE(e.exited);
        EXPECT_EQ(e.code, c.signal_number);
        EXPECT_TRUE(entries().empty());
    }
}

}  // namespace
