// races_test.cpp -- files changed under the program by other programs and other saves: a reader
// while the library is replaced, leftovers of killed saves whatever pid namespace they ran in
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

namespace {

void write_whole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Another program saving `path` over and over by a new file and a rename, as a careful program
// (and this kit) saves, each time with another byte, until told to stop; it counts its saves.
class Replacer {
public:
    explicit Replacer(const std::string& path)
        : path_(path), thread_([this] {
              const std::string temp = path_ + ".other-program.tmp";
              for (char fill = 'a'; !stop_; fill = fill == 'z' ? 'a' : char(fill + 1)) {
                  write_whole(temp, std::string(1920, fill));
                  if (rename(temp.c_str(), path_.c_str()) == 0) ++saves_;
              }
          }) {}
    ~Replacer() {
        stop_ = true;
        thread_.join();
    }
    int saves() const { return saves_; }

private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> saves_{0};
    std::thread thread_;
};

// A library read while another program replaces it is always read: the file at its name is
// whichever the last rename put there, whole. The look before the open (which keeps a device
// from being opened) and the open may meet two files; the open's is the one read (was: "permission
// denied" for one read in twenty, so a file manager's thumbnail or the editor's load failed while
// another program saved). The same for a text file, as a parameter file or glyphlib's image is
// opened.
TEST(Races, AFileReplacedWhileItIsOpenedIsReadWhole) {
    HeadlessReset();
    TempFolder folder{"races"};
    const std::string lib = folder.File("lib.icn");
    write_whole(lib, std::string(1920, 'a'));
    Replacer other(lib);
    std::vector<std::string> failures;
    // As many tries as the other program makes saves, so that on a loaded machine the two still
    // meet as often.
    for (int tries = 0; (tries < 2000 || other.saves() < 2000) && failures.size() < 5; ++tries) {
        RecordFile file;
        int error = OpenRecordFileRead(file, lib.c_str());
        int32_t count = 0;
        if (error == kIoOk) error = RecordCount(file, count);
        char first[kRecordSize] = {};
        if (error == kIoOk) error = ReadRecord(file, first);
        if (error != kIoOk) {
            failures.push_back(std::string("record file: ") + FileErrorText(error));
            continue;
        }
        CloseRecordFile(file);
        if (count != 32 || first[0] < 'a' || first[0] > 'z' ||
            std::string(first, sizeof first) != std::string(kRecordSize, first[0]))
            failures.push_back("record file: " + std::to_string(count) + " records");
        TextFile text;
        error = OpenTextFile(text, lib.c_str());
        if (error != kIoOk)
            failures.push_back(std::string("text file: ") + FileErrorText(error));
        else
            CloseTextFile(text);
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// A killed save leaves its temporary file, named with its pid; the next save of the library
// removes it once no lock holds it, whatever pid it names: also this process's own, which a save
// in another pid namespace may have had (every program in a container may be pid 1), and names of
// it that this process's saves never try. Run as pid 1 of a namespace of its own, with the
// leftovers of killed pid-1 saves beside the library (was: a name of pid 1 that the save did not
// try itself, "-2" or "-65", stayed for ever, counted live); a name a live save holds stays.
TEST(Races, ASaveRemovesLeftoversNamedWithItsOwnPid) {
    if (std::system("unshare --pid --fork true 2>/dev/null") != 0)
        GTEST_SKIP() << "no pid namespace may be made here";
    TempFolder folder{"races"};
    const std::string lib = folder.File("lib.icn");
    write_whole(lib, std::string(1920, 'a'));
    for (const char* owner : {"1", "1-2", "1-65", "1-129", "1-7"})
        write_whole(folder.File(std::string(".lib.icn.glyph-save-") + owner + ".tmp"), "left");
    const std::string live = folder.File(".lib.icn.glyph-save-1-3.tmp");
    write_whole(live, "live");
    const int held = open(live.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const std::string command =
        std::string("unshare --pid --fork ") + GLYPH_PLATFORM_HELPER + " save '" + lib + "' 66";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(entries(folder.Path()),
              (std::vector<std::string>{".lib.icn.glyph-save-1-3.tmp", "lib.icn"}));
    close(held);
    int fd = open(lib.c_str(), O_RDONLY | O_CLOEXEC);
    char first = 0;
    EXPECT_EQ(read(fd, &first, 1), 1);
    close(fd);
    EXPECT_EQ(first, 'B');
}

// Eight threads save the same library at once, over and over, each its own byte: by a new file,
// and in place for a library with a second name. Every save succeeds, none meets another's
// temporary file, and at the end the library is one thread's whole, under both names, with no
// temporary file left.
TEST(Races, SavesOfOneLibraryFromManyThreadsAtOnceEachLandWhole) {
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "by a new file");
        TempFolder folder{"races"};
        const std::string lib = folder.File("lib.icn");
        write_whole(lib, std::string(1920, '0'));
        if (in_place) {
            ASSERT_EQ(link(lib.c_str(), folder.File("hard.icn").c_str()), 0);
        }
        constexpr int kThreads = 8;
        std::vector<std::string> failures[kThreads];
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                char record[kRecordSize];
                std::memset(record, 'a' + t, sizeof record);
                for (int round = 0; round < 100 && failures[t].size() < 3; ++round) {
                    RecordFile file;
                    int error = OpenRecordFileReplacing(file, lib.c_str());
                    for (int n = 0; error == kIoOk && n < 32; ++n)
                        error = WriteRecord(file, record);
                    if (error == kIoOk)
                        error = CloseRecordFile(file);
                    else
                        AbandonRecordFile(file);
                    if (error != kIoOk) failures[t].push_back(FileErrorText(error));
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t)
            for (const std::string& failure : failures[t])
                ADD_FAILURE() << "thread " << t << ": " << failure;
        std::string bytes(1920, '\0');
        const int fd = open(lib.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(read(fd, bytes.data(), bytes.size() + 1), 1920);
        close(fd);
        EXPECT_TRUE(bytes[0] >= 'a' && bytes[0] < 'a' + kThreads);
        EXPECT_EQ(bytes, std::string(1920, bytes[0]));
        const std::vector<std::string> names = in_place
                                                   ? std::vector<std::string>{"hard.icn", "lib.icn"}
                                                   : std::vector<std::string>{"lib.icn"};
        EXPECT_EQ(entries(folder.Path()), names);
        struct stat one, two;
        if (in_place) {
            ASSERT_EQ(stat(lib.c_str(), &one), 0);
            ASSERT_EQ(stat(folder.File("hard.icn").c_str(), &two), 0);
            EXPECT_EQ(one.st_ino, two.st_ino);
        }
    }
}

// In a folder that all may write to (sticky, 1777), another user (nobody) has taken every name a
// save of the library by this process could foresee for its temporary file, before the save:
// links to a private file of the saving user's, named pipes, or files held by a lock as a live
// save holds its own. Root's save, of a new library and over an old one, passes them by for a name
// none could foresee, follows no link, opens no pipe and leaves nobody's files as they were (was:
// a new library was refused as "file exists"; an old one was written in place).
TEST(Races, ASaveNeverUsesATemporaryNameThatAnotherUserTookFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "the planted names are another user's: run as root";
    TempFolder folder{"races"};
    ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
    const std::string secret = folder.File("private");
    write_whole(secret, "secret");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    enum Planted { kLinks, kPipes, kLockedFiles };
    for (Planted planted : {kLinks, kPipes, kLockedFiles}) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(int(planted)) + (existing ? " over an old library" : ""));
            const std::string lib = folder.File("lib.icn");
            unlink(lib.c_str());
            if (existing) write_whole(lib, std::string(1920, 'o'));
            int told[2];
            ASSERT_EQ(pipe(told), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(told[0]);
                // The names of the first slot's tries: the pid, then the pid and 65, 129, ...
                for (int tried = 0; tried < 8; ++tried) {
                    const std::string owner = std::to_string(getpid()) +
                                              (tried ? "-" + std::to_string(1 + tried * 64) : "");
                    const std::string name = folder.File(".lib.icn.glyph-save-" + owner + ".tmp");
                    bool made = false;
                    if (planted == kLinks) made = symlink(secret.c_str(), name.c_str()) == 0;
                    if (planted == kPipes) made = mkfifo(name.c_str(), 0666) == 0;
                    if (planted == kLockedFiles) {
                        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
                        struct flock lock = {};
                        lock.l_type = F_WRLCK;
                        lock.l_whence = SEEK_SET;
                        made = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;  // held till the end
                        if (made) made = fchown(fd, 65534, 65534) == 0;
                    }
                    if (!made || lchown(name.c_str(), 65534, 65534) != 0) _exit(100);
                }
                RecordFile file;
                int error = OpenRecordFileReplacing(file, lib.c_str());
                const char record[kRecordSize] = {'n'};
                for (int n = 0; error == kIoOk && n < 32; ++n) error = WriteRecord(file, record);
                if (error == kIoOk) error = CloseRecordFile(file);
                const char* words = error == kIoOk ? "" : FileErrorText(error);
                if (write(told[1], words, std::strlen(words)) < 0) _exit(101);
                _exit(error);
            }
            close(told[1]);
            char words[512] = {};
            const ssize_t said = read(told[0], words, sizeof words - 1);
            close(told[0]);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << status << ": " << (said > 0 ? words : "");
            int fd = open(lib.c_str(), O_RDONLY | O_CLOEXEC);
            char first = 0;
            EXPECT_EQ(read(fd, &first, 1), 1);
            close(fd);
            EXPECT_EQ(first, 'n');
            std::vector<std::string> planted_names;
            for (const std::string& name : entries(folder.Path())) {
                if (name.find(".glyph-save-" + std::to_string(child)) == std::string::npos)
                    continue;
                struct stat info;
                ASSERT_EQ(lstat(folder.File(name).c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, 65534u) << name << ": not one that nobody planted";
                planted_names.push_back(name);
                unlink(folder.File(name).c_str());
            }
            EXPECT_EQ(planted_names.size(), 8u);
            EXPECT_EQ(entries(folder.Path()), (std::vector<std::string>{"lib.icn", "private"}));
        }
    }
    int fd = open(secret.c_str(), O_RDONLY | O_CLOEXEC);
    char bytes[16] = {};
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 6);
    close(fd);
    EXPECT_STREQ(bytes, "secret");
}

}  // namespace
