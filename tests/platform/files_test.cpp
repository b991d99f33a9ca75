// files_test.cpp -- record and text files: counts, line ends, numbers, error numbers, the safe replace
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/program.h"

namespace {

// A fresh folder per test, open to the unprivileged user the permission tests run as.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        char pattern[] = "/tmp/glyph_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        chmod(dir.c_str(), 0777);
    }
    void TearDown() override {
        HeadlessReset();
        // Read-only folders would stop the removal.
        for (auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0777);
        }
        std::filesystem::remove_all(dir);
    }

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
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    static mode_t mode_of(const std::string& p) {
        struct stat info;
        return stat(p.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    std::string dir;
};

// The exit code of the ProgramEnd that `action` throws, or -1 when it returns.
template <typename Action>
int end_code(Action action) {
    try {
        action();
    } catch (const ProgramEnd& end) {
        return end.code;
    }
    return -1;
}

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
    ASSERT_EQ(CreateRecordFile(file, path("lib").c_str()), kIoOk);
    unsigned char records[3][kRecordSize];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < kRecordSize; ++i) records[k][i] = static_cast<unsigned char>(k * 61 + i * 3 + 1);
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
    enum Op { kRead, kReadWrite, kCreate, kReplace, kText };
    const struct {
        const char* name;
        Op op;
        int error;
    } cases[] = {
        {"missing", kRead, kIoFileNotFound},          {"missing", kReadWrite, kIoFileNotFound},
        {"missing", kText, kIoFileNotFound},          {"no/such/x", kRead, kIoPathNotFound},
        {"no/such/x", kCreate, kIoPathNotFound},      {"no/such/x", kReplace, kIoPathNotFound},
        {"no/such/x", kText, kIoPathNotFound},        {"plain/x", kRead, kIoPathNotFound},
        {"plain/x", kReplace, kIoPathNotFound},       {"folder", kRead, kIoAccessDenied},
        {"folder", kReadWrite, kIoAccessDenied},      {"folder", kCreate, kIoAccessDenied},
        {"folder", kReplace, kIoAccessDenied},        {"folder", kText, kIoAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(int(c.op)));
        const std::string p = path(c.name);
        RecordFile record_file;
        TextFile text_file;
        int error = -1;
        switch (c.op) {
            case kRead: error = OpenRecordFileRead(record_file, p.c_str()); break;
            case kReadWrite: error = OpenRecordFile(record_file, p.c_str()); break;
            case kCreate: error = CreateRecordFile(record_file, p.c_str()); break;
            case kReplace: error = OpenRecordFileReplacing(record_file, p.c_str()); break;
            case kText: error = OpenTextFile(text_file, p.c_str()); break;
        }
        EXPECT_EQ(error, c.error);
        if (error == kIoOk) {
            if (c.op == kText) CloseTextFile(text_file);
            else AbandonRecordFile(record_file);
        }
    }
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(FilesTest, NamesAreCutTo79Characters) {
    std::string name = path(std::string(120, 'n'));
    RecordFile file;
    ASSERT_EQ(CreateRecordFile(file, name.c_str()), kIoOk);
    EXPECT_EQ(std::string(file.name), name.substr(0, 79));
    CloseRecordFile(file);
    EXPECT_EQ(entries(dir), std::vector<std::string>{name.substr(dir.size() + 1, 79 - dir.size() - 1)});
}

TEST_F(FilesTest, TheRunTimeReportNamesTheErrorAndThePlace) {
    const std::string missing = path("ICONS.$$$");
    RecordFile file;
    EXPECT_EQ(end_code([&] { CheckIo(OpenRecordFileRead(file, missing.c_str()), "open", missing.c_str()); }), 2);
    EXPECT_EQ(std::string(HeadlessTranscript()), "Runtime error 002 at open " + missing + ".\n");
    HeadlessClearTranscript();
    EXPECT_EQ(end_code([] { CheckIo(kIoOk, "open", "x"); }), -1);
    EXPECT_EQ(end_code([] { RunTimeError(kIoFileNotOpen, "close", nullptr); }), 103);
    WriteRunTimeReport(kIoAccessDenied, "create", "");
    EXPECT_STREQ(HeadlessTranscript(), "Runtime error 103 at close.\nRuntime error 005 at create.\n");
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
    ASSERT_GT(readlink(path("link1").c_str(), target, sizeof target - 1), 0) << "link1 is still a link";
    EXPECT_STREQ(target, "real");
    std::memset(target, 0, sizeof target);
    ASSERT_GT(readlink(path("sub/link2").c_str(), target, sizeof target - 1), 0) << "link2 is still a link";
    EXPECT_STREQ(target, "../link1");

    // A link to a file that does not exist yet makes that file.
    EXPECT_EQ(save_library(path("dangling"), 'd'), kIoOk);
    EXPECT_EQ(read_file(path("fresh")), std::string(1920, 'd'));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"dangling", "fresh", "link1", "real", "sub"}));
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
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"}) << "the failed write removed the new file";
    EXPECT_EQ(WriteRecord(file, record), kIoWriteError) << "a full disk stays full";
    EXPECT_EQ(CloseRecordFile(file), kIoWriteError) << "closing does not put the half file in place";
    AbandonRecordFile(file);
    EXPECT_EQ(read_file(path("lib")), old_content);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"lib"});
}

TEST_F(FilesTest, AFullDiskEndsWithTheWriteErrorReport) {
    const std::string name = path("ICONS.$$$");
    RecordFile file;
    ASSERT_EQ(CreateRecordFile(file, name.c_str()), kIoOk);
    SetRecordWriteFailure(0);
    char record[kRecordSize] = {};
    EXPECT_EQ(end_code([&] { CheckIo(WriteRecord(file, record), "write", name.c_str()); }), 101);
    EXPECT_EQ(std::string(HeadlessTranscript()), "Runtime error 101 at write " + name + ".\n");
    CloseRecordFile(file);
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
    int exit_code;   // or 128 + signal
    std::string output;
};

// Runs the helper (as the unprivileged user when `unprivileged`), optionally stopping it with
// `stop_signal` once it has said "ready".
HelperRun run_helper(const std::vector<std::string>& args, bool unprivileged, int stop_signal = 0) {
    std::vector<std::string> argv;
    if (unprivileged) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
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

    mkdir(path("locked").c_str(), 0755);
    write_file("locked/lib", "old", 0666);
    chmod(path("locked").c_str(), 0555);
    EXPECT_EQ(run_helper({"save", path("locked/lib"), "65"}, true).exit_code, 5);
    EXPECT_EQ(read_file(path("locked/lib")), "old");
    EXPECT_EQ(entries(path("locked")), std::vector<std::string>{"lib"});
    EXPECT_EQ(run_helper({"create", path("locked/new")}, true).exit_code, 5);

    EXPECT_EQ(entries(dir), (std::vector<std::string>{"locked", "open.lib", "readonly.lib"}));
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
}

// ---- text files

struct LineCase {
    const char* what;
    std::string content;
    std::vector<std::string> lines;  // then the file has ended
};

TEST_F(FilesTest, TextLinesEndAtCarriageReturnsAndTheFileAtCtrlZ) {
    const LineCase cases[] = {
        {"CR LF, lone CR, lone LF", "one\r\ntwo\rthree\nfour\r\n", {"one", "two", "three\nfour"}},
        {"no line end at the end", "last", {"last"}},
        {"empty lines", "\r\n\r\nx", {"", "", "x"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"Ctrl-Z mid-line", std::string("ab\x1a" "cd\r\nef"), {"ab"}},
        {"300 characters", std::string(300, 'x') + "\r\nnext", {std::string(255, 'x'), "next"}},
        {"CR LF across the read buffer", std::string(4095, 'a') + "\r\nnext\r\n",
         {std::string(255, 'a'), "next"}},
        {"empty file", "", {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("text", c.content);
        TextFile file;
        ASSERT_EQ(OpenTextFile(file, path("text").c_str()), kIoOk);
        char line[kTextLineMax + 1];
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
    const TextNumberCase cases[] = {
        {"across lines", "8 1\t10\r\n20\n0\r\n1 junk\r\n", {8, 1, 10, 20, 0, 1}, kIoInvalidNumber},
        {"signs and hexadecimal", "+300 -1 $FF $7fffffff -2147483648", {300, -1, 255, INT32_MAX, INT32_MIN}, 0},
        {"Ctrl-Z ends the numbers", std::string("7\x1a" " 99"), {7, 0, 0}, 0},
        {"an empty file", "", {0, 0}, 0},
        {"letters after digits", "12x", {}, kIoInvalidNumber},
        {"too big", "2147483648", {}, kIoInvalidNumber},
        {"very long", std::string(100, '1'), {}, kIoInvalidNumber},
    };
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
    write_file("params", "my icons.dat \n\r\n8 1 10\r\n 20 0\r\n1 rest of line\r\nnot read");
    TextFile file;
    ASSERT_EQ(OpenTextFile(file, path("params").c_str()), kIoOk);
    char line[kTextLineMax + 1];
    ASSERT_EQ(ReadTextLine(file, line), kIoOk);
    EXPECT_STREQ(line, "my icons.dat \n") << "kept unchanged, the lone LF included";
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

}  // namespace
