// races_test.cpp -- files changed under the program by other programs and other saves: a reader
// while the library is replaced, leftovers of killed saves whatever pid namespace they ran in
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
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
    const std::string command = std::string("unshare --pid --fork ") + GLYPH_PLATFORM_HELPER +
                                " save '" + lib + "' 66";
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

}  // namespace
