// threads_test.cpp -- glyph::Library where a calling program is hard on it: separate libraries
// saved and loaded from many threads at once, and a save past the file size limit
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <glyph/glyph.hpp>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (d != nullptr) {
        const dirent* e = readdir(d);
        if (e == nullptr) break;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    if (d != nullptr) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A library that only thread `t` in round `round` makes, lopsided, so that another thread's icons,
// a swapped row and column or a mirrored bit shows.
glyph::Library library_of(int t, int round) {
    glyph::Library library;
    for (int icon = 1; icon <= 32; ++icon)
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column)
                library.set_cell(icon, column, row,
                                 (column == t + 1 && row == 1) ||
                                     (icon * 7 + column * 3 + row * 5 + t * 11 + round) % 13 == 0);
    return library;
}

// Separate libraries on separate files from many threads at once: each file holds its own
// thread's icons after every save, every load gives them back, and no save says a reason. Half the
// threads also save into a folder that is not there, so that failures run beside the saves: each
// is refused with its own reason. No temporary file is left, beside the files or in the working
// folder.
TEST(Threads, SeparateLibrariesSaveAndLoadFromManyThreadsAtOnce) {
    TempFolder folder{"threads"};
    TempFolder work{"threads_work"};
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::string> failures[kThreads];
    // All start together, so that their saves overlap.
    std::mutex start_lock;
    std::condition_variable start;
    int waiting = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            {
                std::unique_lock<std::mutex> lock(start_lock);
                if (++waiting == kThreads) start.notify_all();
                start.wait(lock, [&] { return waiting == kThreads; });
            }
            std::vector<std::string>& failed = failures[t];
            // Relative and absolute names, in two folders.
            const std::string name = t % 3 == 0 ? folder.File("sub/t" + std::to_string(t) + ".icn")
                                                : folder.File("t" + std::to_string(t) + ".icn");
            for (int round = 0; round < kRounds && failed.size() < 5; ++round) {
                const glyph::Library saved = library_of(t, round);
                std::string why;
                if (!saved.save(name, &why) || !why.empty())
                    failed.push_back("save " + std::to_string(round) + ": " + why);
                glyph::Library loaded;
                if (!loaded.load(name, &why))
                    failed.push_back("load " + std::to_string(round) + ": " + why);
                else if (loaded.bytes() != saved.bytes())
                    failed.push_back("round " + std::to_string(round) + ": other icons");
                if (t % 2 == 1) {
                    const std::string nowhere = folder.File("missing/t" + std::to_string(t));
                    why.clear();
                    if (saved.save(nowhere, &why) || why != nowhere + ": no such file or directory")
                        failed.push_back("the missing folder's save: \"" + why + "\"");
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (const std::string& failure : failures[t])
            ADD_FAILURE() << "thread " << t << ": " << failure;
    EXPECT_EQ(entries(folder.Path()),
              (std::vector<std::string>{"sub", "t1.icn", "t2.icn", "t4.icn", "t5.icn", "t7.icn"}));
    EXPECT_EQ(entries(folder.File("sub")),
              (std::vector<std::string>{"t0.icn", "t3.icn", "t6.icn"}));
    EXPECT_TRUE(entries(work.Path()).empty());
    ASSERT_EQ(chdir(previous), 0);
}

// ---- the file size limit

int size_signal_calls = 0;
void count_size_signal(int) {
    ++size_signal_calls;
}

// Under `ulimit -f 1` a save of 1,920 bytes returns false with the reason, by either way of
// saving, and leaves the file as it was and no temporary file. The SIGXFSZ that the write raises
// ends nothing and reaches nothing of the program's, whatever the program does with the signal:
// the default (which ends a program), ignored, a handler of its own, or blocked with one of its
// own already waiting, raised in the thread or sent to the whole process, which stays waiting for
// it: once unblocked, the program's handler runs once, for its own. Each runs in a child that
// sets the limit.
TEST(SizeLimit, ASavePastTheFileSizeLimitReturnsFalseAndEndsNothing) {
    enum Handling { kDefault, kIgnored, kOwnHandler, kBlockedWithOneRaised, kBlockedWithOneSent };
    for (bool in_place : {false, true}) {
        for (Handling handling :
             {kDefault, kIgnored, kOwnHandler, kBlockedWithOneRaised, kBlockedWithOneSent}) {
            const bool blocked =
                handling == kBlockedWithOneRaised || handling == kBlockedWithOneSent;
            SCOPED_TRACE(std::to_string(int(handling)) + (in_place ? " in place" : " new file"));
            TempFolder folder{"size_limit"};
            const std::string name = folder.File("lib.icn");
            std::ofstream(name, std::ios::binary) << std::string(1920, '\x11');
            if (in_place) {
                ASSERT_EQ(link(name.c_str(), folder.File("hard").c_str()), 0);
            }
            int reason[2];
            ASSERT_EQ(pipe(reason), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(reason[0]);
                const struct rlimit limit = {1024, 1024};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
                if (handling == kIgnored) signal(SIGXFSZ, SIG_IGN);
                if (handling == kOwnHandler || blocked) signal(SIGXFSZ, count_size_signal);
                sigset_t blocking;
                sigemptyset(&blocking);
                if (blocked) {
                    sigaddset(&blocking, SIGXFSZ);
                    sigprocmask(SIG_BLOCK, &blocking, nullptr);
                    if (handling == kBlockedWithOneRaised)
                        raise(SIGXFSZ);
                    else
                        kill(getpid(), SIGXFSZ);
                }
                struct sigaction before;
                sigaction(SIGXFSZ, nullptr, &before);
                std::string why;
                const bool saved = library_of(1, 1).save(name, &why);
                if (write(reason[1], why.data(), why.size()) < 0) _exit(11);
                struct sigaction after;
                sigaction(SIGXFSZ, nullptr, &after);
                sigset_t mask, waiting;
                sigprocmask(SIG_BLOCK, nullptr, &mask);
                sigpending(&waiting);
                if (saved) _exit(1);
                if (after.sa_handler != before.sa_handler) _exit(2);
                if (sigismember(&mask, SIGXFSZ) != blocked) _exit(3);
                if (sigismember(&waiting, SIGXFSZ) != blocked) _exit(4);
                if (size_signal_calls != 0) _exit(5);
                sigprocmask(SIG_UNBLOCK, &blocking, nullptr);
                if (size_signal_calls != (blocked ? 1 : 0)) _exit(6);
                _exit(0);
            }
            close(reason[1]);
            std::string why;
            char chunk[512];
            ssize_t n;
            while ((n = read(reason[0], chunk, sizeof chunk)) > 0) why.append(chunk, size_t(n));
            close(reason[0]);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0)
                << "1: saved, 2: the handling changed, 3: the mask changed, 4: a signal left "
                   "waiting or the program's own one taken, 5: the program's handler ran, 6: "
                   "once unblocked, it ran other than once for the program's own signal";
            EXPECT_EQ(why, name + ": file too large");
            EXPECT_EQ(file_bytes(name), std::string(1920, '\x11'));
            const std::vector<std::string> left = in_place
                                                      ? std::vector<std::string>{"hard", "lib.icn"}
                                                      : std::vector<std::string>{"lib.icn"};
            EXPECT_EQ(entries(folder.Path()), left);
        }
    }
}

}  // namespace
