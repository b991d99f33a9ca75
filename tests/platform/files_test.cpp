// files_test.cpp -- record and text files: counts, line ends, numbers, error numbers, the safe replace
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "platform/run.h"
#include "tests/support/program_end.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

namespace {

// A fresh folder per test, open to the unprivileged user the permission tests run as.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        folder.OpenToAll();
    }
    void TearDown() override { HeadlessReset(); }
    TempFolder folder{"files"};
    const std::string dir = folder.Path();

    std::string path(const std::string& name) const { return dir + "/" + name; }

    void write_file(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
        const std::string p = path(name);
        unlink(p.c_str());
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        chmod(p.c_str(), mode);
    }

    static std::string read_file(const std::string& p) {
        std::string bytes;
        const int fd = open(p.c_str(), O_RDONLY);
        if (fd < 0) return "<missing>";
        char chunk[4096];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, size_t(n));
        close(fd);
        return bytes;
    }

    // The names in a folder, so that a temporary file left behind shows.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        DIR* d = opendir(folder.c_str());
        if (!d) return names;
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    static mode_t mode_of(const std::string& p) {
        struct stat info;
        return stat(p.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }
};

// Writes 32 records of `fill` through the safe replace; returns the first error.
int save_library(const std::string& name, char fill) {
    RecordFile file;
    int error = OpenRecordFileReplacing(file, name.c_str());
    if (error) return error;
    char record[kRecordSize];
    std::memset(record, fill, sizeof record);
    for (int n = 1; n <= 32; ++n) {
        error = WriteRecord(file, record);
        if (error) {
            AbandonRecordFile(file);
            return error;
        }
    }
    return CloseRecordFile(file);
}

TEST_F(FilesTest, RecordCountIsTheLengthDiv60) {
    const struct {
        int bytes;
        int32_t records;
    } cases[] = {{0, 0}, {59, 0}, {60, 1}, {1919, 31}, {1920, 32}, {1979, 32}, {1980, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        write_file("lib", std::string(size_t(c.bytes), '\x5a'));
        RecordFile file;
        ASSERT_EQ(OpenRecordFileRead(file, path("lib").c_str()), kIoOk);
        int32_t count = -1;
        EXPECT_EQ(RecordCount(file, count), kIoOk);
        EXPECT_EQ(count, c.records);
        EXPECT_EQ(CloseRecordFile(file), kIoOk);
    }
}

TEST_F(FilesTest, RecordsAreWrittenReadAndSoughtByNumberFromZero) {
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, path("lib").c_str()), kIoOk);
    unsigned char records[3][kRecordSize];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < kRecordSize; ++i)
            records[k][i] = static_cast<unsigned char>(k * 61 + i * 3 + 1);
        ASSERT_EQ(WriteRecord(file, records[k]), kIoOk);
    }
    ASSERT_EQ(CloseRecordFile(file), kIoOk);
    EXPECT_EQ(CloseRecordFile(file), kIoFileNotOpen);

    ASSERT_EQ(OpenRecordFileRead(file, path("lib").c_str()), kIoOk);
    unsigned char got[kRecordSize];
    ASSERT_EQ(SeekRecord(file, 2), kIoOk);
    ASSERT_EQ(ReadRecord(file, got), kIoOk);
    EXPECT_EQ(std::memcmp(got, records[2], kRecordSize), 0);
    ASSERT_EQ(SeekRecord(file, 1), kIoOk);
    ASSERT_EQ(ReadRecord(file, got), kIoOk);
    EXPECT_EQ(std::memcmp(got, records[1], kRecordSize), 0);
    ASSERT_EQ(ReadRecord(file, got), kIoOk);
    EXPECT_EQ(ReadRecord(file, got), kIoReadError) << "a read past the last record";
    EXPECT_EQ(WriteRecord(file, got), kIoAccessDenied) << "a file opened for reading only";
    ASSERT_EQ(CloseRecordFile(file), kIoOk);
    EXPECT_EQ(ReadRecord(file, got), kIoFileNotOpen);
    EXPECT_EQ(WriteRecord(file, got), kIoFileNotOpen);
    int32_t count;
    EXPECT_EQ(RecordCount(file, count), kIoFileNotOpen);

    // A short last record is a read error.
    write_file("short", std::string(90, 'x'));
    ASSERT_EQ(OpenRecordFile(file, path("short").c_str()), kIoOk);
    EXPECT_EQ(ReadRecord(file, got), kIoOk);
    EXPECT_EQ(ReadRecord(file, got), kIoReadError);
    CloseRecordFile(file);
}

TEST_F(FilesTest, FailedOpensGiveTheOperatingSystemsErrorNumbers) {
    write_file("plain", "x");
    mkdir(path("folder").c_str(), 0755);
    enum Op { kRead, kReadWrite, kReplace, kText };
    const struct {
        const char* name;
        Op op;
        int error;
        // Kept as written: a table in columns, which the formatter would break apart.
        // clang-format off
    } cases[] = {
        {"missing", kRead, kIoFileNotFound},          {"missing", kReadWrite, kIoFileNotFound},
        {"missing", kText, kIoFileNotFound},          {"no/such/x", kRead, kIoPathNotFound},
        {"no/such/x", kReplace, kIoPathNotFound},     {"no/such/x", kText, kIoPathNotFound},
        {"plain/x", kRead, kIoPathNotFound},          {"plain/x", kReplace, kIoPathNotFound},
        {"folder", kRead, kIoAccessDenied},           {"folder", kReadWrite, kIoAccessDenied},
        {"folder", kReplace, kIoAccessDenied},        {"folder", kText, kIoAccessDenied},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(int(c.op)));
        const std::string p = path(c.name);
        RecordFile record_file;
        TextFile text_file;
        int error = -1;
        switch (c.op) {
            case kRead: error = OpenRecordFileRead(record_file, p.c_str()); break;
            case kReadWrite: error = OpenRecordFile(record_file, p.c_str()); break;
            case kReplace: error = OpenRecordFileReplacing(record_file, p.c_str()); break;
            case kText: error = OpenTextFile(text_file, p.c_str()); break;
        }
        EXPECT_EQ(error, c.error);
        if (error == kIoOk) {
            if (c.op == kText)
                CloseTextFile(text_file);
            else
                AbandonRecordFile(record_file);
        }
    }
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"folder", "plain"}));
}

// A name is used whole: one that shares its first 79 characters with another file is its own file,
// and a name past the kernel's limits is refused with the kernel's reason, never cut.
TEST_F(FilesTest, NamesAreUsedWholeAndTooLongOnesAreRefused) {
    const std::string first = path(std::string(100, 'n'));
    const std::string second = first + ".bak";
    write_file(first.substr(dir.size() + 1), std::string(1920, 'o'), 0644);
    ASSERT_EQ(save_library(second, 'n'), kIoOk);
    EXPECT_EQ(read_file(second), std::string(1920, 'n'));
    EXPECT_EQ(read_file(first), std::string(1920, 'o'));
    RecordFile file;
    EXPECT_EQ(entries(dir), (std::vector<std::string>{first.substr(dir.size() + 1),
                                                      second.substr(dir.size() + 1)}));
    const std::string long_entry = path(std::string(300, 'x'));  // one entry past 255 bytes
    const std::string long_path = path(std::string(5000, 'y'));  // a path past 4095 bytes
    for (const std::string& name : {long_entry, long_path}) {
        EXPECT_NE(OpenRecordFileRead(file, name.c_str()), kIoOk);
        EXPECT_STREQ(FileErrorText(kIoPathNotFound), "file name too long");
        EXPECT_NE(OpenRecordFileReplacing(file, name.c_str()), kIoOk);
        TextFile text;
        EXPECT_NE(OpenTextFile(text, name.c_str()), kIoOk);
        EXPECT_STREQ(FileErrorText(kIoPathNotFound), "file name too long");
    }
    EXPECT_EQ(entries(dir).size(), 2u);
}

TEST_F(FilesTest, TheRunTimeReportNamesTheErrorAndThePlace) {
    const std::string missing = path("ICONS.$$$");
    RecordFile file;
    EXPECT_EQ(end_code([&] {
                  CheckIo(OpenRecordFileRead(file, missing.c_str()), "open", missing.c_str());
              }),
              2);
    EXPECT_EQ(std::string(HeadlessTranscript()), "Runtime error 002 at open " + missing + ".\n");
    HeadlessClearTranscript();
    EXPECT_EQ(end_code([] { CheckIo(kIoOk, "open", "x"); }), -1);
    EXPECT_EQ(end_code([] { RunTimeError(kIoFileNotOpen, "close", nullptr); }), 103);
    WriteRunTimeReport(kIoAccessDenied, "create", "");
    EXPECT_STREQ(HeadlessTranscript(),
                 "Runtime error 103 at close.\nRuntime error 005 at create.\n");
}

TEST_F(FilesTest, SafeReplaceKeepsPermissionBitsAndLeavesNoTemporaryFile) {
    write_file("lib", std::string(1920, 'o'), 0640);
    EXPECT_EQ(save_library(path("lib"), 'n'), kIoOk);
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'n'));
    EXPECT_EQ(mode_of(path("lib")), 0640u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
    // A new file is made too.
    EXPECT_EQ(save_library(path("new"), 'w'), kIoOk);
    EXPECT_EQ(read_file(path("new")), std::string(1920, 'w'));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"lib", "new"}));
}

TEST_F(FilesTest, SafeReplaceFollowsAChainOfLinksAndKeepsTheLinks) {
    write_file("real", std::string(1979, 'o'), 0604);
    mkdir(path("sub").c_str(), 0755);
    ASSERT_EQ(symlink("real", path("link1").c_str()), 0);
    ASSERT_EQ(symlink("../link1", path("sub/link2").c_str()), 0);
    ASSERT_EQ(symlink("fresh", path("dangling").c_str()), 0);

    EXPECT_EQ(save_library(path("sub/link2"), 'n'), kIoOk);
    EXPECT_EQ(read_file(path("real")), std::string(1920, 'n'));
    EXPECT_EQ(mode_of(path("real")), 0604u);
    char target[64] = {};
    ASSERT_GT(readlink(path("link1").c_str(), target, sizeof target - 1), 0)
        << "link1 is still a link";
    EXPECT_STREQ(target, "real");
    std::memset(target, 0, sizeof target);
    ASSERT_GT(readlink(path("sub/link2").c_str(), target, sizeof target - 1), 0)
        << "link2 is still a link";
    EXPECT_STREQ(target, "../link1");

    // A link to a file that does not exist yet makes that file.
    EXPECT_EQ(save_library(path("dangling"), 'd'), kIoOk);
    EXPECT_EQ(read_file(path("fresh")), std::string(1920, 'd'));
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{"dangling", "fresh", "link1", "real", "sub"}));
    EXPECT_EQ(entries(path("sub")), std::vector<std::string>{"link2"});
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old_content(1920, 'o');
    write_file("lib", old_content);
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, path("lib").c_str()), kIoOk);
    EXPECT_EQ(entries(dir).size(), 2u) << "the new file stands beside the old one";
    SetRecordWriteFailure(5);
    char record[kRecordSize];
    std::memset(record, 'n', sizeof record);
    for (int n = 0; n < 5; ++n) ASSERT_EQ(WriteRecord(file, record), kIoOk) << n;
    EXPECT_EQ(WriteRecord(file, record), kIoWriteError);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"})
        << "the failed write removed the new file";
    EXPECT_EQ(WriteRecord(file, record), kIoWriteError) << "a full disk stays full";
    EXPECT_EQ(CloseRecordFile(file), kIoWriteError)
        << "closing does not put the half file in place";
    AbandonRecordFile(file);
    EXPECT_EQ(read_file(path("lib")), old_content);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
}

TEST_F(FilesTest, AFullDiskEndsWithTheWriteErrorReport) {
    const std::string name = path("ICONS.$$$");
    write_file("ICONS.$$$", "old");
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, name.c_str()), kIoOk);
    SetRecordWriteFailure(0);
    char record[kRecordSize] = {};
    EXPECT_EQ(end_code([&] { CheckIo(WriteRecord(file, record), "write", name.c_str()); }), 101);
    EXPECT_EQ(std::string(HeadlessTranscript()), "Runtime error 101 at write " + name + ".\n");
    AbandonRecordFile(file);
    EXPECT_EQ(read_file(name), "old");
    SetRecordWriteFailure(-1);
    ASSERT_EQ(OpenRecordFile(file, name.c_str()), kIoOk);
    EXPECT_EQ(WriteRecord(file, record), kIoOk) << "-1 switches the failure off";
    CloseRecordFile(file);
}

TEST_F(FilesTest, ShutDownRemovesTheTemporaryFileOfAnUnfinishedSave) {
    write_file("lib", "old");
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, path("lib").c_str()), kIoOk);
    char record[kRecordSize] = {};
    ASSERT_EQ(WriteRecord(file, record), kIoOk);
    ASSERT_EQ(entries(dir).size(), 2u);
    PlatformShutdown();
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
    EXPECT_EQ(read_file(path("lib")), "old");
    AbandonRecordFile(file);
}

// ---- the helper program: real processes, real exit codes, another user

struct HelperRun {
    int exit_code;  // or 128 + signal
    std::string output;
};

// Runs the helper (as the unprivileged user when `unprivileged`), optionally stopping it with
// `stop_signal` once it has said "ready". `launcher`, when given, is a command that runs the
// helper after it (a shell that sets limits, strace).
HelperRun run_helper(const std::vector<std::string>& args, bool unprivileged, int stop_signal = 0,
                     const std::vector<std::string>& launcher = {}) {
    std::vector<std::string> argv;
    if (unprivileged) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), launcher.begin(), launcher.end());
    argv.push_back(GLYPH_PLATFORM_HELPER);
    argv.insert(argv.end(), args.begin(), args.end());
    int out[2];
    if (pipe(out) != 0) return {-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> c_args;
        for (auto& a : argv) c_args.push_back(const_cast<char*>(a.c_str()));
        c_args.push_back(nullptr);
        execvp(c_args[0], c_args.data());
        _exit(127);
    }
    close(out[1]);
    HelperRun run{-1, ""};
    char chunk[512];
    ssize_t n;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
        run.output.append(chunk, size_t(n));
        if (stop_signal && run.output.find("ready\n") != std::string::npos) {
            kill(pid, stop_signal);
            stop_signal = 0;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST_F(FilesTest, TheProgramEndsWithTheErrorNumberAsItsExitCode) {
    const std::string missing = path("missing.$$$");
    const HelperRun run = run_helper({"open", missing}, false);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "Runtime error 002 at open " + missing + ".\n");
    const HelperRun bad_folder = run_helper({"save", path("no/such/x"), "65"}, false);
    EXPECT_EQ(bad_folder.exit_code, 3);
    EXPECT_EQ(bad_folder.output, "Runtime error 003 at create " + path("no/such/x") + ".\n");
}

TEST_F(FilesTest, AnUnprivilegedUserGetsAccessDeniedAndKeepsTheOldFile) {
    // As a control, the same user may save where writing is allowed.
    write_file("open.lib", "old", 0666);
    ASSERT_EQ(run_helper({"save", path("open.lib"), "65"}, true).exit_code, 0);
    EXPECT_EQ(read_file(path("open.lib")), std::string(1920, 'A'));

    write_file("readonly.lib", "old", 0444);
    const HelperRun target = run_helper({"save", path("readonly.lib"), "65"}, true);
    EXPECT_EQ(target.exit_code, 5);
    EXPECT_EQ(target.output, "Runtime error 005 at create " + path("readonly.lib") + ".\n");
    EXPECT_EQ(read_file(path("readonly.lib")), "old");
    EXPECT_EQ(run_helper({"open", path("readonly.lib")}, true).exit_code, 5);

    // In a folder that may not take a new file, a file that may not be written stays refused.
    mkdir(path("locked").c_str(), 0755);
    write_file("locked/readonly.lib", "old", 0444);
    chmod(path("locked").c_str(), 0555);
    EXPECT_EQ(run_helper({"save", path("locked/readonly.lib"), "65"}, true).exit_code, 5);
    EXPECT_EQ(read_file(path("locked/readonly.lib")), "old");
    EXPECT_EQ(run_helper({"save", path("locked/new"), "65"}, true).exit_code, 5);
    EXPECT_EQ(entries(path("locked")), std::vector<std::string>{"readonly.lib"});

    EXPECT_EQ(entries(dir), (std::vector<std::string>{"locked", "open.lib", "readonly.lib"}));
}

// When the new file cannot be given the old one's permission bits (strace makes every fchmod
// fail), the save writes the old file in place, which keeps them.
TEST_F(FilesTest, ASaveKeepsTheBitsEvenWhereANewFileCannotHaveThem) {
    // The leak check of the sanitizer build cannot work under a tracer.
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const std::vector<std::string> refused_bits = {
        "env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq", "-o", "/dev/null", "-e",
        "trace=fchmod", "-e", "inject=fchmod:error=EPERM"};
    for (mode_t bits : {0644, 0}) {
        SCOPED_TRACE(bits);
        write_file("lib", "old", bits);
        struct stat before;
        ASSERT_EQ(stat(path("lib").c_str(), &before), 0);
        EXPECT_EQ(run_helper({"save", path("lib"), "65"}, false, 0, refused_bits).exit_code, 0);
        EXPECT_EQ(read_file(path("lib")), std::string(1920, 'A'));
        struct stat after;
        ASSERT_EQ(stat(path("lib").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(after.st_mode & 07777, bits);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
    }
    // clang-format on
}

// A folder the user may not write, holding a library the user may write: the save writes the file
// in place, and says nothing about it.
TEST_F(FilesTest, AWritableFileInAReadOnlyFolderIsSavedInPlace) {
    mkdir(path("locked").c_str(), 0755);
    write_file("locked/lib", std::string(1979, 'o'), 0666);
    struct stat before;
    ASSERT_EQ(stat(path("locked/lib").c_str(), &before), 0);
    chmod(path("locked").c_str(), 0555);
    const HelperRun run = run_helper({"save", path("locked/lib"), "65"}, true);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file(path("locked/lib")), std::string(1920, 'A')) << "cut to the new length";
    struct stat after;
    ASSERT_EQ(stat(path("locked/lib").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(entries(path("locked")), std::vector<std::string>{"lib"});
}

// With SIGXFSZ ignored, a write past the file size limit fails with EFBIG: a write error, and the
// old library stays, by either way of saving.
TEST_F(FilesTest, TheFileSizeLimitIsAWriteErrorThatKeepsTheOldLibrary) {
    const std::vector<std::string> limit = {"sh", "-c",
                                            "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    write_file("lib", std::string(1920, 'o'));
    HelperRun run = run_helper({"save", path("lib"), "65"}, false, 0, limit);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.output, "Runtime error 101 at write " + path("lib") + ".\n");
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'o'));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});

    ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
    run = run_helper({"save", path("lib"), "65"}, false, 0, limit);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.output, "Runtime error 101 at close " + path("lib") + ".\n");
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'o'));
    EXPECT_EQ(read_file(path("hard")), std::string(1920, 'o'));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"hard", "lib"}));
}

TEST_F(FilesTest, ASignalRemovesTheTemporaryFileAndEndsWith128PlusTheSignal) {
    for (int stop_signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop_signal);
        write_file("lib", "old");
        const HelperRun run = run_helper({"hold", path("lib")}, false, stop_signal);
        EXPECT_EQ(run.output, "ready\n");
        EXPECT_EQ(run.exit_code, 128 + stop_signal);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
        EXPECT_EQ(read_file(path("lib")), "old");
    }
    // An in-place save that a signal ends leaves the file as it was.
    write_file("lib", "old");
    ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
    const HelperRun run = run_helper({"hold", path("lib")}, false, SIGTERM);
    EXPECT_EQ(run.exit_code, 128 + SIGTERM);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"hard", "lib"}));
    EXPECT_EQ(read_file(path("hard")), "old");
}

// A signal the moment the temporary file has been made, before the save goes on: strace holds
// the helper in the return from the create while the signal arrives, and the handler that runs
// on that return must already know the file.
TEST_F(FilesTest, ASignalRightAfterTheTemporaryFileIsMadeRemovesIt) {
    write_file("lib", "old");
    // The pipes' ends above the standard descriptors, which may be closed when the test starts.
    int to_helper[2], from_helper[2];
    ASSERT_EQ(pipe2(to_helper, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_helper, O_CLOEXEC), 0);
    for (int* end : {&to_helper[0], &to_helper[1], &from_helper[0], &from_helper[1]}) {
        const int moved = fcntl(*end, F_DUPFD_CLOEXEC, 3);
        close(*end);
        *end = moved;
    }
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        dup2(to_helper[0], STDIN_FILENO);
        dup2(from_helper[1], STDOUT_FILENO);
        execl(GLYPH_PLATFORM_HELPER, GLYPH_PLATFORM_HELPER, "hold-on-cue", path("lib").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // A failed check must not leave the helper waiting (strace ends with it).
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{helper};
    close(to_helper[0]);
    close(from_helper[1]);
    char ready[6];
    ASSERT_EQ(read(from_helper[0], ready, sizeof ready), 6);
    const std::string temp = path(".lib.glyph-save-" + std::to_string(helper) + ".tmp");
    const std::string strace = "strace -qq -o /dev/null -p " + std::to_string(helper) + " -P " +
                               temp + " -e trace=openat -e inject=openat:delay_exit=300000" +
                               " 2>/dev/null & echo $!";
    FILE* tracer = popen(strace.c_str(), "r");
    ASSERT_NE(tracer, nullptr);
    pclose(tracer);
    // Followed once the helper's status names a tracer.
    bool traced = false;
    for (int wait = 0; wait < 200 && !traced; ++wait) {
        FILE* status = std::fopen(("/proc/" + std::to_string(helper) + "/status").c_str(), "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "TracerPid:", 10) == 0) traced = std::atoi(line + 10) != 0;
        if (status) std::fclose(status);
        if (!traced) usleep(10000);
    }
    ASSERT_TRUE(traced) << "strace could not follow the helper";
    ASSERT_EQ(write(to_helper[1], "go", 1), 1);
    // Within the delayed return from the create.
    bool made = false;
    for (int wait = 0; wait < 100 && !made; ++wait) {
        made = access(temp.c_str(), F_OK) == 0;
        if (!made) usleep(2000);
    }
    ASSERT_TRUE(made) << "the temporary file was not made";
    kill(helper, SIGTERM);
    int status = 0;
    waitpid(helper, &status, 0);
    reaper.pid = 0;
    close(to_helper[1]);
    close(from_helper[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
    EXPECT_EQ(read_file(path("lib")), "old");
}

// ---- text files

struct LineCase {
    const char* what;
    std::string content;
    std::vector<std::string> lines;  // then the file has ended
};

// `text` `count` times over.
std::string repeat(const std::string& text, int count) {
    std::string whole;
    for (int i = 0; i < count; ++i) whole += text;
    return whole;
}

TEST_F(FilesTest, TextLinesEndAtCarriageReturnsAndTheFileAtCtrlZ) {
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const LineCase cases[] = {
        {"CR LF, lone CR, lone LF", "one\r\ntwo\rthree\nfour\r\n", {"one", "two", "three", "four"}},
        {"LF CR is two line ends", "a\n\rb\n\nc", {"a", "", "b", "", "c"}},
        {"LF across the read buffer", std::string(4095, 'a') + "\nnext", {std::string(255, 'a'), "next"}},
        {"no line end at the end", "last", {"last"}},
        {"empty lines", "\r\n\r\nx", {"", "", "x"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"Ctrl-Z mid-line", std::string("ab\x1a" "cd\r\nef"), {"ab"}},
        {"300 characters", std::string(300, 'x') + "\r\nnext", {std::string(255, 'x'), "next"}},
        // Characters, not bytes: 255 of "é" are 510 bytes; a byte that is no UTF-8 is one.
        {"300 characters of two bytes", repeat("\xC3\xA9", 300) + "\nnext", {repeat("\xC3\xA9", 255), "next"}},
        {"no UTF-8", repeat("\xE9", 300) + "\nnext", {repeat("\xE9", 255), "next"}},
        {"four bytes and stray continuations", repeat("\xF0\x9F\x98\x80\x80", 200),
         {repeat("\xF0\x9F\x98\x80\x80", 127) + "\xF0\x9F\x98\x80"}},
        {"CR LF across the read buffer", std::string(4095, 'a') + "\r\nnext\r\n",
         {std::string(255, 'a'), "next"}},
        {"empty file", "", {}},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("text", c.content);
        TextFile file;
        ASSERT_EQ(OpenTextFile(file, path("text").c_str()), kIoOk);
        char line[kTextLineBytes];
        for (const std::string& expected : c.lines) {
            ASSERT_EQ(ReadTextLine(file, line), kIoOk);
            EXPECT_EQ(std::string(line), expected);
            ASSERT_EQ(SkipToNextLine(file), kIoOk);
        }
        for (int more = 0; more < 2; ++more) {
            ASSERT_EQ(ReadTextLine(file, line), kIoOk);
            EXPECT_STREQ(line, "") << "after the end";
            EXPECT_EQ(SkipToNextLine(file), kIoOk);
        }
        EXPECT_EQ(CloseTextFile(file), kIoOk);
        EXPECT_EQ(CloseTextFile(file), kIoFileNotOpen);
        EXPECT_EQ(ReadTextLine(file, line), kIoFileNotOpen);
    }
}

struct TextNumberCase {
    const char* what;
    std::string content;
    std::vector<int32_t> numbers;  // read in turn, each without error
    int error;                     // then this from one more read (0: it reads 0 at the end)
};

TEST_F(FilesTest, TextNumbersAreSeparatedByBlanksAndReadAsZeroAtTheEnd) {
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const TextNumberCase cases[] = {
        {"across lines", "8 1\t10\r\n20\n0\r\n1 junk\r\n", {8, 1, 10, 20, 0, 1}, kIoInvalidNumber},
        {"signs and hexadecimal", "+300 -1 $FF $7fffffff -2147483648", {300, -1, 255, INT32_MAX, INT32_MIN}, 0},
        {"Ctrl-Z ends the numbers", std::string("7\x1a" " 99"), {7, 0, 0}, 0},
        {"an empty file", "", {0, 0}, 0},
        {"letters after digits", "12x", {}, kIoInvalidNumber},
        {"too big", "2147483648", {}, kIoInvalidNumber},
        {"very long", std::string(100, '1'), {}, kIoInvalidNumber},
        {"very long but small", std::string(70, '0') + "8 -" + std::string(90, '0') + "2147483648",
         {8, INT32_MIN}, 0},
    };
    // clang-format on
    for (const TextNumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("numbers", c.content);
        TextFile file;
        ASSERT_EQ(OpenTextFile(file, path("numbers").c_str()), kIoOk);
        for (int32_t expected : c.numbers) {
            int32_t value = -99;
            ASSERT_EQ(ReadTextNumber(file, value), kIoOk);
            EXPECT_EQ(value, expected);
        }
        int32_t value = -99;
        EXPECT_EQ(ReadTextNumber(file, value), c.error);
        EXPECT_EQ(value, 0);
        CloseTextFile(file);
    }
}

TEST_F(FilesTest, AParameterFileReadsAsNameLineThenNumbers) {
    write_file("params", "my icons.dat \t\r\n8 1 10\n 20 0\r\n1 rest of line\nnot read");
    TextFile file;
    ASSERT_EQ(OpenTextFile(file, path("params").c_str()), kIoOk);
    char line[kTextLineBytes];
    ASSERT_EQ(ReadTextLine(file, line), kIoOk);
    EXPECT_STREQ(line, "my icons.dat \t") << "kept unchanged, blanks included";
    ASSERT_EQ(SkipToNextLine(file), kIoOk);
    int32_t value;
    for (int32_t expected : {8, 1, 10, 20, 0, 1}) {
        ASSERT_EQ(ReadTextNumber(file, value), kIoOk);
        EXPECT_EQ(value, expected);
    }
    ASSERT_EQ(SkipToNextLine(file), kIoOk);
    ASSERT_EQ(ReadTextLine(file, line), kIoOk);
    EXPECT_STREQ(line, "not read");
    CloseTextFile(file);
}

// Numbers read the same from a text file and from the console, whatever their length.
TEST_F(FilesTest, TextFileAndConsoleReadEveryNumberAlike) {
    const std::string zeros(70, '0');
    const struct {
        std::string token;
        bool valid;
        int32_t value;
    } cases[] = {
        {zeros + "8", true, 8},
        {"+" + zeros + "2147483647", true, INT32_MAX},
        {"-" + zeros + "2147483648", true, INT32_MIN},
        {"$" + zeros + "FfFfFfFf", true, -1},
        {"-$" + zeros + "10", true, -16},
        {zeros + "2147483648", false, 0},
        {zeros + "9x", false, 0},
        {"$" + zeros + "100000000", false, 0},
        {"+-1", false, 0},
        {"1$", false, 0},
        {"$", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        write_file("number", c.token + "\r\n");
        TextFile file;
        ASSERT_EQ(OpenTextFile(file, path("number").c_str()), kIoOk);
        int32_t from_file = -99;
        EXPECT_EQ(ReadTextNumber(file, from_file), c.valid ? kIoOk : kIoInvalidNumber);
        CloseTextFile(file);

        HeadlessReset();
        HeadlessSetInput((c.token + "\n").c_str());
        int32_t from_console = -99;
        const int code = end_code([&] { from_console = ReadNumber(); });
        EXPECT_EQ(code, c.valid ? -1 : kIoInvalidNumber);
        if (c.valid) {
            EXPECT_EQ(from_file, c.value);
            EXPECT_EQ(from_console, c.value);
        }
    }
}

// ---- odd files: pipes, sockets, devices, folders

// Every kind of file that is not a regular one, made in the test folder. Nothing may wait on any
// of them: an alarm ends the test if something does.
class OddFiles : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
        socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket").c_str());
        ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(socket_fd, 1), 0);
        ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
        // A block device node of a loop device: it is never opened, so which one does not matter.
        has_block = mknod(path("block").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
        mkdir(path("folder").c_str(), 0755);
        alarm(20);
    }
    void TearDown() override {
        alarm(0);
        close(socket_fd);
        FilesTest::TearDown();
    }
    std::vector<std::string> odd_names() const {
        std::vector<std::string> names = {"fifo", "socket", "null"};
        if (has_block) names.push_back("block");
        return names;
    }
    int socket_fd = -1;
    bool has_block = false;
};

TEST_F(OddFiles, OpenAtOnceAsFilesWithoutRecordsAndAreNeverWritten) {
    for (const std::string& name : odd_names()) {
        SCOPED_TRACE(name);
        const std::string p = path(name);
        for (bool read_write : {false, true}) {
            RecordFile file;
            ASSERT_EQ(
                read_write ? OpenRecordFile(file, p.c_str()) : OpenRecordFileRead(file, p.c_str()),
                kIoOk);
            int32_t count = -1;
            EXPECT_EQ(RecordCount(file, count), kIoOk);
            EXPECT_EQ(count, 0);
            char record[kRecordSize] = {};
            EXPECT_EQ(SeekRecord(file, 0), kIoReadError);
            EXPECT_EQ(ReadRecord(file, record), kIoReadError);
            EXPECT_EQ(WriteRecord(file, record), kIoWriteError);
            EXPECT_EQ(CloseRecordFile(file), kIoOk);
        }
        RecordFile file;
        EXPECT_EQ(OpenRecordFileReplacing(file, p.c_str()), kIoAccessDenied);
        EXPECT_EQ(save_library(p, 'n'), kIoAccessDenied);
        TextFile text;
        const int text_error = OpenTextFile(text, p.c_str());
        EXPECT_EQ(text_error, name == "fifo" ? kIoOk : kIoAccessDenied);
        if (text_error == kIoOk) CloseTextFile(text);
    }
    // A folder is refused by every open, as before.
    RecordFile file;
    TextFile text;
    EXPECT_EQ(OpenRecordFileRead(file, path("folder").c_str()), kIoAccessDenied);
    EXPECT_EQ(OpenRecordFileReplacing(file, path("folder").c_str()), kIoAccessDenied);
    EXPECT_EQ(OpenTextFile(text, path("folder").c_str()), kIoAccessDenied);
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct stat info;
    ASSERT_EQ(lstat(path("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link to the device stays";
}

// A named pipe with no writer reads as an empty text file; one whose writer takes its time is read
// whole, waiting for each part.
TEST_F(OddFiles, APipeIsATextFile) {
    TextFile file;
    ASSERT_EQ(OpenTextFile(file, path("fifo").c_str()), kIoOk);
    char line[kTextLineBytes];
    EXPECT_EQ(ReadTextLine(file, line), kIoOk);
    EXPECT_STREQ(line, "");
    int32_t value = -1;
    EXPECT_EQ(ReadTextNumber(file, value), kIoOk);
    EXPECT_EQ(value, 0);
    CloseTextFile(file);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(fds[0]);
        const struct timespec pause_time = {0, 50 * 1000 * 1000};
        ssize_t put = write(fds[1], "glyphtry.dat\n8 1", 16);
        nanosleep(&pause_time, nullptr);
        put += write(fds[1], "0 0\n2\n", 6);
        _exit(put == 22 ? 0 : 1);
    }
    close(fds[1]);
    const std::string name = "/dev/fd/" + std::to_string(fds[0]);
    ASSERT_EQ(OpenTextFile(file, name.c_str()), kIoOk);
    ASSERT_EQ(ReadTextLine(file, line), kIoOk);
    EXPECT_STREQ(line, "glyphtry.dat");
    ASSERT_EQ(SkipToNextLine(file), kIoOk);
    for (int32_t expected : {8, 10, 0, 2, 0}) {
        ASSERT_EQ(ReadTextNumber(file, value), kIoOk);
        EXPECT_EQ(value, expected);
    }
    CloseTextFile(file);
    close(fds[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
}

// ---- temporary names, leftovers, in-place saves

// The name of the save's temporary file while it is under way.
std::vector<std::string> temp_entries(const std::vector<std::string>& names) {
    std::vector<std::string> temps;
    for (const std::string& name : names)
        if (name.find(".glyph-save-") != std::string::npos) temps.push_back(name);
    return temps;
}

TEST_F(FilesTest, TemporaryNamesSayWhatTheyAreAndStayWithinTheNameLimit) {
    const std::string pid = std::to_string(getpid());
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "\xc3\xa9";  // 240 bytes of two-byte characters
    const struct {
        std::string target;
        std::string temp;
    } cases[] = {
        {"lib.ico", ".lib.ico.glyph-save-" + pid + ".tmp"},
        {std::string(240, 'x'), "." + std::string(254 - 16 - pid.size(), 'x') + ".glyph-save-" + pid + ".tmp"},
        {accents, "." + accents.substr(0, (254 - 16 - pid.size()) & ~size_t(1)) + ".glyph-save-" + pid + ".tmp"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.size());
        write_file(c.target, "old");
        unlink(path("s.ico").c_str());
        ASSERT_EQ(symlink(c.target.c_str(), path("s.ico").c_str()), 0);
        RecordFile file;
        ASSERT_EQ(OpenRecordFileReplacing(file, path("s.ico").c_str()), kIoOk);
        const std::vector<std::string> temps = temp_entries(entries(dir));
        ASSERT_EQ(temps.size(), 1u);
        EXPECT_EQ(temps[0], c.temp);
        EXPECT_LE(temps[0].size(), 255u);
        AbandonRecordFile(file);
        EXPECT_EQ(save_library(path("s.ico"), 'n'), kIoOk);
        EXPECT_EQ(read_file(path(c.target)), std::string(1920, 'n'));
        EXPECT_TRUE(temp_entries(entries(dir)).empty());
        unlink(path(c.target).c_str());
    }
}

// A pid that no process has now.
long gone_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

// A live save holds a lock on its temporary file for its whole life; the pid in the name tells
// nothing (a save in another pid namespace may have any), so a file no lock holds is a leftover
// whatever pid it names.
TEST_F(FilesTest, ASaveRemovesTheLeftoversOfKilledSavesOfItsLibraryOnly) {
    const std::string gone = std::to_string(gone_pid());
    const std::string alive = std::to_string(getppid());
    write_file("lib", "old");
    write_file("other", "old");
    const std::string long_name(240, 'x');
    write_file(long_name, "old");
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const std::vector<std::string> removed = {
        ".lib.glyph-save-" + gone + ".tmp",
        ".lib.glyph-save-" + gone + "-2.tmp",
        "." + std::string(254 - 16 - gone.size(), 'x') + ".glyph-save-" + gone + ".tmp",
        ".new.glyph-save-" + gone + ".tmp",  // a killed first save of a library
        ".lib.glyph-save-" + alive + "-3.tmp",  // a live pid here, but no live save holds it
    };
    // clang-format on
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const std::vector<std::string> kept = {
        ".lib.glyph-save-" + alive + ".tmp",        // a live save's: it holds its lock
        ".other.glyph-save-" + gone + ".tmp",       // another library's
        ".li.glyph-save-" + gone + ".tmp",          // a library whose name starts the same
        ".lib.glyph-save-" + gone + ".tmp~",        // not our name
        "lib.glyph-save-" + gone + ".tmp",
        ".lib.glyph-save-x" + gone + ".tmp",
    };
    // clang-format on
    for (const std::string& name : removed) write_file(name, "left");
    for (const std::string& name : kept) write_file(name, "left");
    const int live = open(path(kept[0]).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(live, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(save_library(path("lib"), 'n'), kIoOk);
    ASSERT_EQ(symlink(long_name.c_str(), path("s.ico").c_str()), 0);  // names are cut at 79
    EXPECT_EQ(save_library(path("s.ico"), 'n'), kIoOk);
    EXPECT_EQ(save_library(path("new"), 'n'), kIoOk);
    std::vector<std::string> expected = kept;
    for (const char* name : {"lib", "new", "other", "s.ico"}) expected.push_back(name);
    expected.push_back(long_name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(dir), expected);
    close(live);
}

// A save in another pid namespace (a container, `unshare --pid`) names its temporary file with a
// pid that means nothing elsewhere. A second save of the same library, in a namespace where that
// pid is no process, must not take the live file for a killed save's: the first save's lock says
// that it lives, and both saves succeed, the later close last.
TEST_F(FilesTest, ASaveInAnotherPidNamespaceKeepsItsTemporaryFile) {
    if (std::system("unshare --pid --fork true 2>/dev/null") != 0)
        GTEST_SKIP() << "no pid namespace may be made here";
    write_file("lib", "old");
    int to_first[2], from_first[2];
    ASSERT_EQ(pipe2(to_first, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_first, O_CLOEXEC), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        dup2(to_first[0], STDIN_FILENO);
        dup2(from_first[1], STDOUT_FILENO);
        // The shell is pid 1 of the namespace, the helper that it starts pid 2.
        execlp("unshare", "unshare", "--pid", "--fork", "sh", "-c", "\"$0\" \"$@\"; exit $?",
               GLYPH_PLATFORM_HELPER, "save-on-cue", path("lib").c_str(), "65",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_first[0]);
    close(from_first[1]);
    std::string said;
    char chunk[64];
    ssize_t n;
    while (said.find("ready\n") == std::string::npos &&
           (n = read(from_first[0], chunk, sizeof chunk)) > 0)
        said.append(chunk, size_t(n));
    EXPECT_EQ(said, "ready\n");
    EXPECT_EQ(temp_entries(entries(dir)), std::vector<std::string>{".lib.glyph-save-2.tmp"});

    // The second: pid 1 of a namespace of its own, where no process 2 is.
    const HelperRun second =
        run_helper({"save", path("lib"), "66"}, false, 0, {"unshare", "--pid", "--fork"});
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'B'));
    EXPECT_EQ(temp_entries(entries(dir)), std::vector<std::string>{".lib.glyph-save-2.tmp"});

    ASSERT_EQ(write(to_first[1], "c", 1), 1);
    while ((n = read(from_first[0], chunk, sizeof chunk)) > 0) said.append(chunk, size_t(n));
    int status = 0;
    waitpid(first, &status, 0);
    close(to_first[1]);
    close(from_first[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << said;
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'A'));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
}

TEST_F(FilesTest, AHardLinkedLibraryIsSavedInPlaceUnderBothNames) {
    write_file("lib", std::string(1979, 'o'), 0640);
    ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
    EXPECT_EQ(save_library(path("lib"), 'n'), kIoOk);
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'n'));
    EXPECT_EQ(read_file(path("hard")), std::string(1920, 'n'));
    struct stat lib, hard;
    ASSERT_EQ(stat(path("lib").c_str(), &lib), 0);
    ASSERT_EQ(stat(path("hard").c_str(), &hard), 0);
    EXPECT_EQ(lib.st_ino, hard.st_ino);
    EXPECT_EQ(lib.st_nlink, 2u);
    EXPECT_EQ(lib.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"hard", "lib"}));
}

// A save whose end is no whole record (a text, an image), by either way of saving.
TEST_F(FilesTest, ASaveMayEndWithAPartRecord) {
    write_file("lib", std::string(3000, 'o'));
    for (bool hard_linked : {false, true}) {
        SCOPED_TRACE(hard_linked);
        if (hard_linked) {
            ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
        }
        RecordFile file;
        ASSERT_EQ(OpenRecordFileReplacing(file, path("lib").c_str()), kIoOk);
        char record[kRecordSize];
        std::memset(record, 'r', sizeof record);
        ASSERT_EQ(WriteRecord(file, record), kIoOk);
        ASSERT_EQ(WriteBytes(file, "tail", 4), kIoOk);
        ASSERT_EQ(CloseRecordFile(file), kIoOk);
        EXPECT_EQ(read_file(path("lib")), std::string(60, 'r') + "tail");
        if (hard_linked) {
            EXPECT_EQ(read_file(path("hard")), std::string(60, 'r') + "tail");
        }
    }
}

TEST_F(FilesTest, AFailingInPlaceWriteLeavesTheOldBytes) {
    std::string old_content;
    for (int i = 0; i < 1979; ++i) old_content += char('a' + i % 26);
    write_file("lib", old_content);
    ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
    for (int failing : {0, 1, 17, 31}) {
        SCOPED_TRACE(failing);
        SetRecordWriteFailure(failing);
        RecordFile file;
        ASSERT_EQ(OpenRecordFileReplacing(file, path("hard").c_str()), kIoOk);
        char record[kRecordSize];
        std::memset(record, 'n', sizeof record);
        for (int n = 0; n < 32; ++n)
            ASSERT_EQ(WriteRecord(file, record), kIoOk) << "kept for the close";
        EXPECT_EQ(CloseRecordFile(file), kIoWriteError);
        AbandonRecordFile(file);
        EXPECT_EQ(read_file(path("lib")), old_content);
        EXPECT_EQ(read_file(path("hard")), old_content);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"hard", "lib"}));
        SetRecordWriteFailure(-1);
    }
    // An abandoned in-place save never touched the file.
    RecordFile file;
    ASSERT_EQ(OpenRecordFileReplacing(file, path("lib").c_str()), kIoOk);
    char record[kRecordSize] = {};
    ASSERT_EQ(WriteRecord(file, record), kIoOk);
    AbandonRecordFile(file);
    EXPECT_EQ(read_file(path("lib")), old_content);
    EXPECT_EQ(save_library(path("lib"), 'n'), kIoOk);
    EXPECT_EQ(read_file(path("hard")), std::string(1920, 'n'));
}

// The steps of the helper's slowed save: "r", "o", 32 times ".", "c", then its end.
constexpr int kSaveSteps = 35;

// Starts a slowed save by the helper and lets it run past `steps` of its steps; returns its pid, or
// -1. With kSaveSteps the save runs to its end and the helper is gone: it returns 0. `marks` is
// the read end of the helper's output, left open so that its next mark does not end it.
pid_t run_slow_save_to(const std::string& name, char byte, int micros, int steps, int& marks) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string byte_text = std::to_string(int(byte));
        const std::string micros_text = std::to_string(micros);
        execl(GLYPH_PLATFORM_HELPER, GLYPH_PLATFORM_HELPER, "slow-save", name.c_str(),
              byte_text.c_str(), micros_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char mark;
    int seen = 0;
    while ((steps >= kSaveSteps || seen < steps) && read(out[0], &mark, 1) == 1) ++seen;
    marks = out[0];
    if (steps < kSaveSteps) return pid;
    waitpid(pid, nullptr, 0);
    return 0;
}

// SIGKILL at every step of saves that a helper slows down, a random moment after the step: the
// library is the old content or the new, whole, every time; a killed save's temporary file names
// itself, and the next save removes it. Run by both ways of saving.
TEST_F(FilesTest, KillsDuringSavesLeaveTheOldOrTheNewLibraryWhole) {
    std::mt19937 random(12345);
    const int micros = 30;  // after each step
    std::uniform_int_distribution<int> step_of_kill(1, kSaveSteps - 1);
    std::uniform_int_distribution<long> kill_after(0, 2 * micros);
    const struct {
        bool hard_linked;
        int rounds;
    } ways[] = {{false, 200}, {true, 50}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.hard_linked ? "in place" : "by a new file");
        char content = 'a';
        write_file("lib", std::string(1920, content));
        if (way.hard_linked) {
            ASSERT_EQ(link(path("lib").c_str(), path("hard").c_str()), 0);
        }
        int old_kept = 0, new_saved = 0, left_behind = 0;
        for (int round = 0; round < way.rounds; ++round) {
            const char next = char('a' + (content - 'a' + 1) % 26);
            // Now and then a save that runs to its end, so that the new content shows too.
            const int steps = round % 12 == 11 ? kSaveSteps : step_of_kill(random);
            int marks = -1;
            const pid_t pid = run_slow_save_to(path("lib"), next, micros, steps, marks);
            ASSERT_GE(pid, 0);
            if (pid > 0) {
                const long wait_micros = kill_after(random);
                const struct timespec pause_time = {0, wait_micros * 1000};
                nanosleep(&pause_time, nullptr);
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            close(marks);

            const std::string now = read_file(path("lib"));
            if (now == std::string(1920, content)) {
                ++old_kept;
            } else {
                ASSERT_EQ(now, std::string(1920, next))
                    << "round " << round << ": neither old nor new";
                ++new_saved;
                content = next;
            }
            if (way.hard_linked) {
                ASSERT_EQ(read_file(path("hard")), now);
            }
            const std::vector<std::string> temps = temp_entries(entries(dir));
            if (!temps.empty()) {
                ++left_behind;
                ASSERT_EQ(temps, std::vector<std::string>{".lib.glyph-save-" + std::to_string(pid) +
                                                          ".tmp"});
            }
            // The next save still works, and clears what the killed one left.
            if (round % 10 == 9 || !temps.empty()) {
                content = next;
                ASSERT_EQ(save_library(path("lib"), content), kIoOk);
                ASSERT_EQ(read_file(path("lib")), std::string(1920, content));
                ASSERT_TRUE(temp_entries(entries(dir)).empty());
            }
        }
        const std::string counts = std::to_string(old_kept) + " old, " + std::to_string(new_saved) +
                                   " new, " + std::to_string(left_behind) + " left behind";
        RecordProperty(way.hard_linked ? "in_place" : "by_new_file", counts);
        EXPECT_GT(old_kept, 0) << counts;
        EXPECT_GT(new_saved, 0) << counts;
        if (!way.hard_linked) {
            EXPECT_GT(left_behind, 0) << "no kill landed in the middle of a save: " << counts;
        }
        unlink(path("hard").c_str());
    }
}

// ---- shared folders, other users, what a file carries, mounts

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 4242;  // a second user and group, with no entry of their own
constexpr gid_t kOtherGroup = 4243;

// What an outside program prints about a file, its first line (the file's name) left out.
std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "<no output>";
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    pclose(pipe);
    return output;
}

// The access list and the extended attributes of a file, as getfacl and getfattr show them.
std::string carried(const std::string& p) {
    return command_output("getfacl -cp '" + p + "'") +
           command_output("getfattr --absolute-names -d -m - '" + p + "' | tail -n +2");
}

// A symbolic link `name` to `to` that `owner` planted (a link's owner is who made it).
void plant_link(const std::string& to, const std::string& name, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), name.c_str()), 0) << name;
    ASSERT_EQ(lchown(name.c_str(), owner, owner), 0);
}

// A link is followed as the kernel's protected-symlinks rule would (this machine runs with it
// off, so the program's own rule is what is tried): in a folder that is sticky and writable by
// others, only a link of the saving user's or of the folder's owner; anything else is refused,
// naming the link, and the file it leads to is untouched.
TEST_F(FilesTest, ALinkInASharedFolderIsFollowedOnlyWhereTheKernelWouldFollowIt) {
    // The save reads its links itself, so the kernel's own rule never applies to them; its setting
    // is kept with the results all the same.
    RecordProperty("fs_protected_symlinks",
                   command_output("cat /proc/sys/fs/protected_symlinks | tr -d '\\n'"));
    const struct {
        const char* what;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool as_nobody;
        bool followed;
    } cases[] = {
        {"another user's link, saved by root", 01777, 0, kNobody, false, false},
        {"root's own link", 01777, 0, 0, false, true},
        {"the folder owner's link", 01777, kNobody, kNobody, false, true},
        {"the user's own link", 01777, 0, kNobody, true, true},
        {"the folder owner's link, saved by nobody", 01777, 0, 0, true, true},
        {"a third user's link, saved by nobody", 01777, 0, kOther, true, false},
        {"a folder that is not sticky", 00777, 0, kNobody, false, true},
        {"a sticky folder others may not write", 01775, 0, kNobody, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("target", std::string(1920, 'o'), 0666);
        mkdir(path("shared").c_str(), 0700);
        ASSERT_EQ(chown(path("shared").c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(path("shared").c_str(), c.folder_mode), 0);
        plant_link("../target", path("shared/new.icn"), c.link_owner);
        const HelperRun run =
            run_helper({"explain-save", path("shared/new.icn"), "65"}, c.as_nobody);
        if (c.followed) {
            EXPECT_EQ(run.exit_code, 0) << run.output;
            EXPECT_EQ(read_file(path("target")), std::string(1920, 'A'));
        } else {
            EXPECT_EQ(run.exit_code, 5);
            EXPECT_EQ(run.output, "Runtime error 005 at create " + path("shared/new.icn") +
                                      ".\nthe symbolic link " + path("shared/new.icn") +
                                      " is another user's, in a folder that all may write to: "
                                      "it is not followed, and nothing was written\n");
            EXPECT_EQ(read_file(path("target")), std::string(1920, 'o'));
        }
        EXPECT_EQ(entries(path("shared")), std::vector<std::string>{"new.icn"}) << "the link stays";
        std::filesystem::remove_all(path("shared"));
    }
}

// The issue as it was met: nobody plants a link to root's private file in a folder open to all;
// root's save there is refused, in the process and in its words, and the private file keeps its
// bytes. A chain is judged link by link: root's own link to nobody's is refused at nobody's.
TEST_F(FilesTest, ALinkPlantedInAStickyFolderNeverTurnsASaveOntoAnotherFile) {
    write_file("secret.conf", "password=1", 0600);
    ASSERT_EQ(mkdir(path("sticky").c_str(), 01777), 0);
    ASSERT_EQ(chmod(path("sticky").c_str(), 01777), 0);
    const std::string planted =
        "ln -s '" + path("secret.conf") + "' '" + path("sticky/new.icn") + "'";
    ASSERT_EQ(
        std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups " + planted).c_str()), 0);
    EXPECT_EQ(save_library(path("sticky/new.icn"), 'n'), kIoAccessDenied);
    EXPECT_NE(std::string(FileErrorText(kIoAccessDenied)).find(path("sticky/new.icn")),
              std::string::npos);
    ASSERT_EQ(symlink("new.icn", path("sticky/mine.icn").c_str()), 0);
    EXPECT_EQ(save_library(path("sticky/mine.icn"), 'n'), kIoAccessDenied);
    EXPECT_NE(
        std::string(FileErrorText(kIoAccessDenied)).find("link " + path("sticky/new.icn") + " is"),
        std::string::npos)
        << FileErrorText(kIoAccessDenied);
    EXPECT_EQ(read_file(path("secret.conf")), "password=1");
    EXPECT_EQ(mode_of(path("secret.conf")), 0600u);
    EXPECT_EQ(entries(path("sticky")), (std::vector<std::string>{"mine.icn", "new.icn"}));
}

// A replace keeps what the file carries: root's save of another user's library gives the new file
// its owner, group, set-group-ID bit, access list and attributes (getfacl and getfattr judge).
TEST_F(FilesTest, AReplaceKeepsOwnerGroupModeAccessListAndAttributes) {
    write_file("lib", std::string(1920, 'o'), 0660);
    ASSERT_EQ(chown(path("lib").c_str(), kOther, kOtherGroup), 0);
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g:daemon:r '" + path("lib") +
                           "' && setfattr -n "
                           "user.note -v 'blue pencil' '" +
                           path("lib") + "' && chmod 2660 '" + path("lib") + "'")
                              .c_str()),
              0);
    const std::string before = carried(path("lib"));
    ASSERT_NE(before.find("user:nobody:rw-"), std::string::npos) << before;
    ASSERT_NE(before.find("user.note=\"blue pencil\""), std::string::npos) << before;
    struct stat old_info;
    ASSERT_EQ(stat(path("lib").c_str(), &old_info), 0);
    EXPECT_EQ(run_helper({"save", path("lib"), "65"}, false).exit_code, 0);
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    struct stat info;
    ASSERT_EQ(stat(path("lib").c_str(), &info), 0);
    EXPECT_NE(info.st_ino, old_info.st_ino) << "replaced by a new file";
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    EXPECT_EQ(info.st_mode & 07777, old_info.st_mode & 07777);
    EXPECT_EQ(carried(path("lib")), before);
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'A'));
    // nobody's access through the list is kept: nobody can save it too, and a folder's default
    // list does not add to what the file allowed.
    EXPECT_EQ(run_helper({"save", path("lib"), "66"}, true).exit_code, 0);
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'B'));
    EXPECT_EQ(carried(path("lib")), before);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
}

// What the saving user cannot give a new file, the save keeps by writing in place: the same
// inode, so owner, group, bits, list and attributes stay; where all can be given it replaces.
TEST_F(FilesTest, WhatANewFileCannotCarryIsKeptByWritingInPlace) {
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t folder_mode;
        gid_t folder_group;
        const char* attribute;  // set by root, or null
        bool in_place;
    } cases[] = {
        {"another user's library", 0, 0, 0777, 0, "user.note", true},
        {"a second user's library in a set-group-ID folder", kOther, kOther, 02777, kOtherGroup, nullptr, true},
        {"the user's own library, a group the user is not in", kNobody, kOtherGroup, 0777, 0, nullptr, true},
        {"the user's own in a set-group-ID folder: its group is the user's to give", kNobody, kNobody, 02777, kOtherGroup, nullptr, false},
        {"the user's own, an attribute only a privileged user may set", kNobody, kNobody, 0777, 0, "security.glyph", true},
        {"the user's own, with a user attribute", kNobody, kNobody, 0777, 0, "user.note", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mkdir(path("f").c_str(), 0700);
        ASSERT_EQ(chown(path("f").c_str(), 0, c.folder_group), 0);
        ASSERT_EQ(chmod(path("f").c_str(), c.folder_mode), 0);
        write_file("f/lib", std::string(1920, 'o'), 0666);
        ASSERT_EQ(chown(path("f/lib").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path("f/lib").c_str(), 0666), 0);
        if (c.attribute) {
            ASSERT_EQ(std::system(("setfattr -n " + std::string(c.attribute) + " -v kept '" +
                                   path("f/lib") + "'")
                                      .c_str()),
                      0);
        }
        const std::string before = carried(path("f/lib"));
        struct stat old_info;
        ASSERT_EQ(stat(path("f/lib").c_str(), &old_info), 0);
        const HelperRun run = run_helper({"save", path("f/lib"), "65"}, true);
        EXPECT_EQ(run.exit_code, 0) << run.output;
        struct stat info;
        ASSERT_EQ(stat(path("f/lib").c_str(), &info), 0);
        EXPECT_EQ(info.st_ino == old_info.st_ino, c.in_place);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, 0666u);
        EXPECT_EQ(carried(path("f/lib")), before);
        EXPECT_EQ(read_file(path("f/lib")), std::string(1920, 'A'));
        EXPECT_EQ(entries(path("f")), std::vector<std::string>{"lib"});
        std::filesystem::remove_all(path("f"));
    }
}

// True when this process may make mounts in a mount namespace of its own (root may, here).
bool private_mounts_work(const std::string& where) {
    const std::string probe =
        "unshare --mount --propagation private sh -c 'mount -t tmpfs tmpfs \"$0\"' '" + where +
        "' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// A rename cannot replace a file that a bind mount puts over the library (EBUSY), nor one across
// file systems (EXDEV, made by strace here): the save writes in place instead.
TEST_F(FilesTest, ABindMountedLibraryAndACrossDeviceRenameAreSavedInPlace) {
    write_file("lib", std::string(1920, 'o'));
    write_file("mounted", std::string(1979, 'm'));
    // In a mount namespace of its own, so that nothing stays mounted whatever happens.
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const std::vector<std::string> bind = {
        "unshare", "--mount", "--propagation", "private", "sh", "-c",
        "mount --bind \"$1\" \"$2\" || exit 90; shift 2; exec \"$@\"", "sh", path("mounted"), path("lib")};
    if (!private_mounts_work(dir)) GTEST_SKIP() << "no mounts may be made here";
    const HelperRun run = run_helper({"explain-save", path("lib"), "65"}, false, 0, bind);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(path("mounted")), std::string(1920, 'A')) << "the file the user saw as lib";
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'o')) << "the file under the mount";
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"lib", "mounted"}));
    // nobody's own private library, saved by nobody.
    write_file("mounted", std::string(1979, 'm'), 0600);
    ASSERT_EQ(chown(path("mounted").c_str(), kNobody, kNobody), 0);
    std::vector<std::string> bind_for_nobody = bind;
    for (const char* word : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
        bind_for_nobody.push_back(word);
    const HelperRun nobody_run = run_helper({"save", path("lib"), "67"}, false, 0, bind_for_nobody);
    EXPECT_EQ(nobody_run.exit_code, 0) << nobody_run.output;
    EXPECT_EQ(read_file(path("mounted")), std::string(1920, 'C'));
    EXPECT_EQ(mode_of(path("mounted")), 0600u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"lib", "mounted"}));

    const std::vector<std::string> cross_device = {
        "env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq", "-o", "/dev/null", "-e",
        "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:error=EXDEV"};
    struct stat before;
    ASSERT_EQ(stat(path("lib").c_str(), &before), 0);
    EXPECT_EQ(run_helper({"save", path("lib"), "66"}, false, 0, cross_device).exit_code, 0);
    struct stat after;
    ASSERT_EQ(stat(path("lib").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(read_file(path("lib")), std::string(1920, 'B'));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"lib", "mounted"}));
}

// ---- rescue files

// One rescue by the helper: its exit code and the four lines of its result.
struct RescueRun {
    int exit_code;
    std::string file, beside, folder, elsewhere;
};

RescueRun run_rescue(const std::string& library, const std::string& state_home, bool as_nobody,
                     std::vector<std::string> launcher = {}) {
    launcher.insert(launcher.begin(), {"env", "XDG_STATE_HOME=" + state_home});
    const HelperRun run = run_helper({"rescue", library, "82"}, as_nobody, 0, launcher);
    RescueRun rescue{run.exit_code, "", "", "", ""};
    size_t at = 0;
    for (std::string* field : {&rescue.file, &rescue.beside, &rescue.folder, &rescue.elsewhere}) {
        const size_t equals = run.output.find('=', at);
        const size_t end = run.output.find('\n', at);
        if (equals == std::string::npos || end == std::string::npos) break;
        *field = run.output.substr(equals + 1, end - equals - 1);
        at = end + 1;
    }
    // clang-format on
    return rescue;
}

// Another user's names beside the library (links, a folder, all thousand of them) never stop a
// rescue: the first free name is taken, created, never followed; with none free, the user's state
// folder takes it. A folder the user may not write, and one whose disk is full, send it there too;
// only when that fails as well is it lost, and the result says why in both places.
TEST_F(FilesTest, ARescueFindsAPlaceWhateverAnotherUserPutsInItsWay) {
    const std::string rescued(1920, 'R');
    ASSERT_EQ(mkdir(path("lib").c_str(), 01777), 0);
    ASSERT_EQ(chmod(path("lib").c_str(), 01777), 0);
    write_file("lib/lib.icn", std::string(1920, 'o'), 0644);
    plant_link("../victim", path("lib/lib.icn.save"), kNobody);
    RescueRun run = run_rescue(path("lib/lib.icn"), path("state"), false);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.file, path("lib/lib.icn.save.1"));
    EXPECT_EQ(run.beside, "");
    EXPECT_EQ(read_file(run.file), rescued);
    for (int k = 2; k <= 999; ++k)
        plant_link("../victim", path("lib/lib.icn.save." + std::to_string(k)), kNobody);
    run = run_rescue(path("lib/lib.icn"), path("state"), false);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.file, path("state/glyph/lib.icn.save"));
    EXPECT_EQ(run.beside, "lib.icn.save and the 999 names after it are in use");
    EXPECT_EQ(read_file(run.file), rescued);
    EXPECT_EQ(mode_of(path("state/glyph")), 0700u);
    EXPECT_EQ(read_file(path("victim")), "<missing>");

    // nobody's own library in root's folder: the state folder, nobody's own, made private.
    ASSERT_EQ(mkdir(path("locked").c_str(), 0755), 0);
    write_file("locked/mine.icn", std::string(1920, 'o'), 0600);
    ASSERT_EQ(chown(path("locked/mine.icn").c_str(), kNobody, kNobody), 0);
    run = run_rescue(path("locked/mine.icn"), path("nobody-state"), true);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.file, path("nobody-state/glyph/mine.icn.save"));
    EXPECT_EQ(run.beside, "the folder may not be written");
    EXPECT_EQ(read_file(run.file), rescued);
    EXPECT_EQ(mode_of(run.file), 0600u) << "the library's bits";
    struct stat info;
    ASSERT_EQ(stat(path("nobody-state/glyph").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // ... and with a state folder nobody may not make either: lost, and said so for both.
    run = run_rescue(path("locked/mine.icn"), path("locked/state"), true);
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_EQ(run.file, "");
    EXPECT_EQ(run.beside, "the folder may not be written");
    EXPECT_EQ(run.folder, path("locked/state/glyph"));
    EXPECT_EQ(run.elsewhere, "the folder may not be written");
    EXPECT_EQ(entries(path("locked")), std::vector<std::string>{"mine.icn"});

    // A full disk beside the library (a tmpfs of one page, in a mount namespace of its own).
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const std::vector<std::string> full = {
        "unshare", "--mount", "--propagation", "private", "sh", "-c",
        "mount -t tmpfs -o size=4k tmpfs \"$1\" || exit 90; head -c 1920 /dev/zero > \"$1/lib.icn\"; "
        "shift; exec \"$@\"", "sh", path("locked")};
    if (!private_mounts_work(dir)) GTEST_SKIP() << "no mounts may be made here";
    run = run_rescue(path("locked/lib.icn"), path("state"), false, full);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.beside, "the disk is full or failed");
    EXPECT_EQ(run.file, path("state/glyph/lib.icn.save.1"));
    EXPECT_EQ(read_file(run.file), rescued);
}

// A state folder that another user planted as a link in a folder all may write to
// (XDG_STATE_HOME=/tmp/shared, `glyph -> ~victim/Documents`) is not followed, as a save follows no
// such link: the result says plainly that nothing could be written there and why, and the
// victim's folder stays empty. The user's own link there is followed, as the kernel's rule would.
TEST_F(FilesTest, ARescueFollowsNoStateFolderLinkThatAnotherUserPlanted) {
    ASSERT_EQ(mkdir(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(mkdir(path("documents").c_str(), 0700), 0);
    ASSERT_EQ(chown(path("documents").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(mkdir(path("locked").c_str(), 0755), 0);
    write_file("locked/mine.icn", std::string(1920, 'o'), 0600);
    ASSERT_EQ(chown(path("locked/mine.icn").c_str(), kNobody, kNobody), 0);
    plant_link(path("documents"), path("shared/glyph"), kOther);
    RescueRun run = run_rescue(path("locked/mine.icn"), path("shared"), true);
    EXPECT_EQ(run.exit_code, 5);
    EXPECT_EQ(run.file, "");
    EXPECT_EQ(run.beside, "the folder may not be written");
    EXPECT_EQ(run.folder, path("shared/glyph"));
    EXPECT_EQ(run.elsewhere, "the symbolic link " + path("shared/glyph") +
                                 " is another user's, in a folder that all may write to: it is "
                                 "not followed");
    EXPECT_TRUE(entries(path("documents")).empty());

    ASSERT_EQ(unlink(path("shared/glyph").c_str()), 0);
    plant_link(path("documents"), path("shared/glyph"), kNobody);
    run = run_rescue(path("locked/mine.icn"), path("shared"), true);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.file, path("shared/glyph/mine.icn.save"));
    EXPECT_EQ(entries(path("documents")), std::vector<std::string>{"mine.icn.save"});
}

// A rescue is no more readable than its library: its bits, its access list; a group the user may
// not give it leaves it with no more for the group than for all others.
TEST_F(FilesTest, ARescueIsNoMoreReadableThanItsLibrary) {
    const struct {
        const char* what;
        mode_t bits;
        gid_t group;
        bool with_list;
        mode_t rescue_bits;
    } cases[] = {
        // clang-format on
        {"private", 0600, kNobody, false, 0600},
        {"for the group", 0640, kNobody, false, 0640},
        {"with an access list", 0640, kNobody, true, 0640},
        {"a group the user is not in", 0664, kOtherGroup, false, 0644},
        {"a group the user is not in, none for others", 0660, kOtherGroup, false, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("lib.icn", std::string(1920, 'o'), c.bits);
        ASSERT_EQ(chown(path("lib.icn").c_str(), kNobody, c.group), 0);
        ASSERT_EQ(chmod(path("lib.icn").c_str(), c.bits), 0);
        if (c.with_list) {
            ASSERT_EQ(std::system(("setfacl -m u:daemon:r '" + path("lib.icn") + "'").c_str()), 0);
        }
        const RescueRun run = run_rescue(path("lib.icn"), path("state"), true);
        EXPECT_EQ(run.exit_code, 0);
        ASSERT_EQ(run.file, path("lib.icn.save"));
        EXPECT_EQ(mode_of(run.file), c.rescue_bits);
        if (c.with_list) {
            EXPECT_EQ(carried(run.file), carried(path("lib.icn")));
        }
        unlink(run.file.c_str());
    }
}

// A racing loop of another user's links and removals at NAME.save: every rescue is written, to
// NAME.save or a name after it, and nothing is ever written through a link.
TEST_F(FilesTest, ARescueRacingAPlantedLinkIsAlwaysWritten) {
    ASSERT_EQ(mkdir(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    write_file("shared/lib.icn", std::string(1920, 'o'), 0644);
    const pid_t racer = fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
        const std::string link = path("shared/lib.icn.save");
        const std::string victim = path("victim");
        for (;;) {
            if (symlink(victim.c_str(), link.c_str()) == 0) unlink(link.c_str());
        }
    }
    int written = 0;
    const std::string rescued(1920, 'R');
    for (int round = 0; round < 25; ++round) {
        const RescueRun run = run_rescue(path("shared/lib.icn"), path("state"), false);
        EXPECT_EQ(run.exit_code, 0) << run.beside;
        if (run.exit_code == 0 && read_file(run.file) == rescued) ++written;
        EXPECT_EQ(run.file.rfind(path("shared/lib.icn.save"), 0), 0u) << run.file;
        unlink(run.file.c_str());
    }
    kill(racer, SIGKILL);
    waitpid(racer, nullptr, 0);
    EXPECT_EQ(written, 25);
    EXPECT_EQ(read_file(path("victim")), "<missing>");
}

}  // namespace
