// codes_test.cpp -- Library's std::error_code forms as another program meets them: the system's
// own code where the system refused, glyph::errc where the kit does, the code cleared on success,
// and the file as it was after every failed save; the cases that need another user, a limit or a
// mount of their own run in a child process
// SPDX-License-Identifier: MIT
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <glyph/glyph.hpp>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotPrepare = 77;  // a child's exit: the machine cannot make the case

// Icons whose bytes differ from record to record and from any blank or constant file.
glyph::Library lopsided() {
    glyph::Library library;
    for (int icon = 1; icon <= 32; ++icon)
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 24; ++column)
                if ((column * 3 + row * 5 + icon * 7) % 11 == 0 ||
                    (row == 1 && column == icon % 24 + 1))
                    library.set_cell(icon, column, row, true);
    return library;
}

// A code as a test message shows it, category and value with the words.
std::string shown(const std::error_code& code) {
    if (!code) return "no error";
    return std::string(code.category().name()) + " " + std::to_string(code.value()) + " (" +
           code.message() + ")";
}

// What a call gave: its result and its code, `shown`.
struct Outcome {
    bool ok;
    std::string code;
};

// A code already set, which a call must replace or clear.
std::error_code stale() {
    return std::make_error_code(std::errc::interrupted);
}

// Runs `call` in a child process once `prepare` has made its case there (another user, a limit,
// a mount of its own); `prepare` returns false where the machine cannot make it, and the result is
// then false with the code "cannot prepare".
Outcome in_child(const std::function<bool()>& prepare,
                 const std::function<bool(std::error_code&)>& call) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {false, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (!prepare()) _exit(kCannotPrepare);
        std::error_code code = stale();
        const bool ok = call(code);
        const std::string line = std::string(ok ? "1" : "0") + shown(code);
        if (write(pipe_fds[1], line.data(), line.size()) != ssize_t(line.size())) _exit(2);
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string line;
    char chunk[256];
    ssize_t n;
    while ((n = read(pipe_fds[0], chunk, sizeof chunk)) > 0) line.append(chunk, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotPrepare)
        return {false, "cannot prepare"};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.empty())
        return {false, "the child ended with status " + std::to_string(status)};
    return {line[0] == '1', line.substr(1)};
}

bool become_nobody() {
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A mount namespace of the child's own, with a tmpfs of `options` over `folder`.
bool own_tmpfs(const std::string& folder, const char* options) {
    return unshare(CLONE_NEWNS) == 0 &&
           mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

// A path, whether the call takes it, and the code it leaves, as `shown` writes it.
struct CodeCase {
    std::string path;
    bool ok;
    std::string code;
};

class Codes : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.File(name); }
    // Lets nobody search the folder, as a user's home usually lets others.
    void OpenForSearch() const { chmod(folder_.Path().c_str(), 0755); }
    // The names a path goes wrong on: "plain" a file, so "plain/x" goes through a file; "folder";
    // "pipe", a named pipe; "loop", a link to itself.
    void MakeOddNames() const {
        write_bytes(Path("plain"), "a file, no folder");
        ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
        ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
    }

    Outcome Load(const std::string& path) {
        glyph::Library library = lopsided();
        std::error_code code = stale();
        const bool ok = library.load(path, code);
        if (!ok) {
            EXPECT_EQ(library.bytes(), lopsided().bytes()) << path << ": the icons changed";
        }
        return {ok, shown(code)};
    }
    Outcome Save(const std::string& path) {
        std::error_code code = stale();
        const bool ok = lopsided().save(path, code);
        return {ok, shown(code)};
    }

    TempFolder folder_{"codes"};
};

std::string shown(std::errc code) {
    return shown(std::make_error_code(code));
}
std::string shown(glyph::errc code) {
    return shown(glyph::make_error_code(code));
}

// ---- the kit's own codes

TEST_F(Codes, TheKitsCodesAreErrorCodesWithWordsOfTheirOwn) {
    const std::error_code code = glyph::errc::not_a_library;  // converts as std::errc does
    EXPECT_TRUE(&code.category() == &glyph::error_category());
    EXPECT_STREQ(code.category().name(), "glyph");
    EXPECT_TRUE(code == glyph::errc::not_a_library);
    EXPECT_FALSE(code == std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::make_error_code(std::errc::invalid_argument) == glyph::errc::not_a_library)
        << "a system code with the same value is another code";
    const glyph::errc all[] = {glyph::errc::not_a_library, glyph::errc::not_a_regular_file,
                               glyph::errc::link_not_followed, glyph::errc::metadata_not_kept};
    const char* const words[] = {"not an icon library", "not a regular file", "link",
                                 "could not be kept"};
    for (size_t k = 0; k < std::size(all); ++k) {
        const std::string message = glyph::make_error_code(all[k]).message();
        EXPECT_NE(message.find(words[k]), std::string::npos) << message;
        EXPECT_TRUE(glyph::make_error_code(all[k])) << "a refusal is no success";
    }
    EXPECT_NE(glyph::error_category().message(99).find("unknown"), std::string::npos);
}

// ---- loads

TEST_F(Codes, ALoadSaysWhyInTheSystemsCodeOrTheKitsAndASuccessClearsIt) {
    ASSERT_TRUE(lopsided().save(Path("good.dat"), nullptr));
    std::string longer = file_bytes(Path("good.dat"));
    longer.resize(1979, '\x7e');
    write_bytes(Path("longer.dat"), longer);
    write_bytes(Path("short.dat"), std::string(1919, '\x11'));
    write_bytes(Path("long.dat"), std::string(1980, '\x11'));
    write_bytes(Path("empty.dat"), "");
    MakeOddNames();
    // clang-format off
    const CodeCase cases[] = {
        {Path("good.dat"), true, "no error"},
        {Path("longer.dat"), true, "no error"},
        {Path("missing.dat"), false, shown(std::errc::no_such_file_or_directory)},
        {Path("nowhere/icons.dat"), false, shown(std::errc::no_such_file_or_directory)},
        {Path("plain/icons.dat"), false, shown(std::errc::not_a_directory)},
        {Path("folder"), false, shown(std::errc::is_a_directory)},
        {Path("loop"), false, shown(std::errc::too_many_symbolic_link_levels)},
        {Path(std::string(5000, 'n')), false, shown(std::errc::filename_too_long)},
        // Cut at its NUL, the name would be good.dat.
        {Path("good.dat") + std::string(1, '\0') + ".x", false, shown(std::errc::invalid_argument)},
        {Path("short.dat"), false, shown(glyph::errc::not_a_library)},
        {Path("long.dat"), false, shown(glyph::errc::not_a_library)},
        {Path("empty.dat"), false, shown(glyph::errc::not_a_library)},
        {Path("pipe"), false, shown(glyph::errc::not_a_regular_file)},  // and not waited on
        {"/dev/null", false, shown(glyph::errc::not_a_regular_file)},
        {"/dev/full", false, shown(glyph::errc::not_a_regular_file)},
    };
    // clang-format on
    for (const CodeCase& c : cases) {
        const Outcome got = Load(c.path);
        EXPECT_EQ(got.ok, c.ok) << c.path.substr(0, 200);
        EXPECT_EQ(got.code, c.code) << c.path.substr(0, 200);
    }
    glyph::Library loaded;
    std::error_code code;
    ASSERT_TRUE(loaded.load(Path("longer.dat"), code)) << shown(code);
    EXPECT_EQ(loaded.bytes(), lopsided().bytes()) << "the bytes after the 1,920th are not read";
}

TEST_F(Codes, ALoadAsAnotherUserTakesAReadOnlyFileAndSaysPermissionDeniedForAHiddenOne) {
    OpenForSearch();
    ASSERT_TRUE(lopsided().save(Path("read_only.dat"), nullptr));
    ASSERT_EQ(chmod(Path("read_only.dat").c_str(), 0444), 0);
    ASSERT_TRUE(lopsided().save(Path("secret.dat"), nullptr));
    ASSERT_EQ(chmod(Path("secret.dat").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("closed").c_str(), 0700), 0);
    ASSERT_TRUE(lopsided().save(Path("closed/icons.dat"), nullptr));
    struct Case {
        const char* name;
        bool ok;
        std::string code;
    };
    // clang-format off
    const Case cases[] = {
        {"read_only.dat", true, "no error"},
        {"secret.dat", false, shown(std::errc::permission_denied)},
        {"closed/icons.dat", false, shown(std::errc::permission_denied)},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string path = Path(c.name);
        const Outcome got = in_child(become_nobody, [&](std::error_code& code) {
            glyph::Library library;
            return library.load(path, code) && library.bytes() == lopsided().bytes();
        });
        EXPECT_EQ(got.ok, c.ok) << c.name << ": " << got.code;
        EXPECT_EQ(got.code, c.code) << c.name;
    }
}

// ---- reads from memory

TEST_F(Codes, AReadFromMemoryRefusesAnyOtherLengthAsNotALibrary) {
    const std::vector<std::uint8_t> bytes = lopsided().bytes();
    struct Case {
        size_t size;
        bool ok;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {   0, false},
        {1919, false},
        {1920,  true},
        {1979,  true},
        {1980, false}
    };
    // clang-format on
    std::vector<std::uint8_t> data(bytes);
    data.resize(2000, 0x7e);
    for (const Case& c : cases) {
        glyph::Library library;
        std::error_code code = stale();
        EXPECT_EQ(library.read(data.data(), c.size, code), c.ok) << c.size;
        EXPECT_EQ(shown(code), c.ok ? "no error" : shown(glyph::errc::not_a_library)) << c.size;
        EXPECT_EQ(library.bytes() == bytes, c.ok) << c.size;
    }
}

// ---- saves

// Each failed save leaves what was at the name as it was.
TEST_F(Codes, ASaveSaysWhyInTheSystemsCodeOrTheKitsAndASuccessClearsIt) {
    const std::string old_bytes(1920, '\x11');
    write_bytes(Path("old.dat"), old_bytes);
    MakeOddNames();
    // clang-format off
    const CodeCase cases[] = {
        {Path("new.dat"), true, "no error"},
        {Path("old.dat"), true, "no error"},
        {Path("nowhere/icons.dat"), false, shown(std::errc::no_such_file_or_directory)},
        {Path("plain/icons.dat"), false, shown(std::errc::not_a_directory)},
        {Path("folder"), false, shown(std::errc::is_a_directory)},
        {Path("loop"), false, shown(std::errc::too_many_symbolic_link_levels)},
        {Path("cut.dat") + std::string(1, '\0') + ".x", false, shown(std::errc::invalid_argument)},
        {Path("pipe"), false, shown(glyph::errc::not_a_regular_file)},  // and not waited on
        {"/dev/full", false, shown(glyph::errc::not_a_regular_file)},
        {"/dev/null", false, shown(glyph::errc::not_a_regular_file)},
    };
    // clang-format on
    for (const CodeCase& c : cases) {
        const Outcome got = Save(c.path);
        EXPECT_EQ(got.ok, c.ok) << c.path;
        EXPECT_EQ(got.code, c.code) << c.path;
    }
    const std::vector<std::uint8_t> saved = lopsided().bytes();
    EXPECT_EQ(file_bytes(Path("old.dat")), std::string(saved.begin(), saved.end()));
    struct stat info;
    ASSERT_EQ(lstat(Path("folder").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ASSERT_EQ(lstat(Path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(Codes, TheWordsOfASaveToADeviceOrAFolderSayWhatItIs) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    std::string why;
    EXPECT_FALSE(lopsided().save("/dev/full", &why));
    EXPECT_EQ(why,
              "/dev/full: not a regular file (a device, a pipe or a socket): nothing was written");
    EXPECT_FALSE(lopsided().save(Path("folder"), &why));
    EXPECT_EQ(why, Path("folder") + ": is a directory: nothing was written");
}

TEST_F(Codes, ASaveAsAnotherUserWhereItMayNotWriteIsPermissionDenied) {
    OpenForSearch();
    const std::string old_bytes(1920, '\x11');
    write_bytes(Path("read_only.dat"), old_bytes);
    ASSERT_EQ(chmod(Path("read_only.dat").c_str(), 0644), 0);  // root's: nobody may only read it
    for (const char* name : {"read_only.dat", "new.dat"}) {
        const std::string path = Path(name);
        const Outcome got = in_child(
            become_nobody, [&](std::error_code& code) { return lopsided().save(path, code); });
        EXPECT_FALSE(got.ok) << name;
        EXPECT_EQ(got.code, shown(std::errc::permission_denied)) << name;
    }
    EXPECT_EQ(file_bytes(Path("read_only.dat")), old_bytes);
    EXPECT_NE(access(Path("new.dat").c_str(), F_OK), 0);
}

// A folder that all may write to, sticky as /tmp is: nobody's link there to a file of root's would
// turn root's save onto that file, so it is refused, as the kernel refuses to follow it.
TEST_F(Codes, ASaveThroughAnotherUsersLinkInASharedFolderIsRefused) {
    OpenForSearch();
    const std::string old_bytes(1920, '\x11');
    write_bytes(Path("roots.dat"), old_bytes);
    ASSERT_EQ(mkdir(Path("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
    const std::string link = Path("shared/icons.dat");
    const std::string target = Path("roots.dat");
    const Outcome planted = in_child(become_nobody, [&](std::error_code& code) {
        code.clear();
        return symlink(target.c_str(), link.c_str()) == 0;
    });
    ASSERT_TRUE(planted.ok) << planted.code;
    const Outcome got = Save(link);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.code, shown(glyph::errc::link_not_followed));
    EXPECT_EQ(file_bytes(target), old_bytes);
    // Root's own link there is followed.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(Save(link).code, "no error");
}

TEST_F(Codes, ASaveUnderAFileSizeLimitIsFileTooLargeAndLeavesTheFile) {
    const std::string old_bytes(1920, '\x11');
    write_bytes(Path("icons.dat"), old_bytes);
    const std::string path = Path("icons.dat");
    const Outcome got = in_child(
        [] {
            // A program that ignores the signal sees the limit as the write's error.
            const rlimit limit = {1024, 1024};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&](std::error_code& code) { return lopsided().save(path, code); });
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.code, shown(std::errc::file_too_large));
    EXPECT_EQ(file_bytes(path), old_bytes);
}

TEST_F(Codes, ASaveToAFullOrReadOnlyFileSystemSaysSo) {
    ASSERT_EQ(mkdir(Path("mount").c_str(), 0755), 0);
    const std::string mount_point = Path("mount");
    const std::string path = Path("mount/icons.dat");
    const std::string old_bytes(1920, '\x11');
    // A file system of one page, filled by the old library and a file beside it.
    const Outcome full = in_child(
        [&] {
            if (!own_tmpfs(mount_point, "size=8k")) return false;
            write_bytes(path, old_bytes);
            write_bytes(mount_point + "/filler", std::string(8192, 'f'));
            return file_bytes(path) == old_bytes;
        },
        [&](std::error_code& code) {
            const bool ok = lopsided().save(path, code);
            return ok || file_bytes(path) != old_bytes;  // true: saved, or the old file spoilt
        });
    const Outcome read_only = in_child(
        [&] {
            if (!own_tmpfs(mount_point, "size=64k")) return false;
            write_bytes(path, old_bytes);
            return mount("tmpfs", mount_point.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) ==
                   0;
        },
        [&](std::error_code& code) { return lopsided().save(path, code); });
    if (full.code == "cannot prepare" || read_only.code == "cannot prepare")
        GTEST_SKIP() << "no mount of a file system of our own can be made here";
    EXPECT_FALSE(full.ok) << "saved to a full disk, or spoilt the old file: " << full.code;
    EXPECT_EQ(full.code, shown(std::errc::no_space_on_device));
    EXPECT_FALSE(read_only.ok);
    EXPECT_EQ(read_only.code, shown(std::errc::read_only_file_system));
}

}  // namespace
