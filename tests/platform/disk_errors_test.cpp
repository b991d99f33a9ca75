// disk_errors_test.cpp -- what a save says when the disk refuses it after its writes (an fsync
// that fails, as on a failing disk or a full quota): the cause in its own words, the old file kept
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

// The helper's save of `path` with every fsync failing with `error` (strace injects it): its exit
// code and what it printed.
std::string save_with_fsync_failing(const std::string& path, const char* error, int& code) {
    // The leak check of the sanitizer build cannot work under a tracer.
    const std::string command = std::string(
                                    "env ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e "
                                    "trace=fsync -e inject=fsync:error=") +
                                error + " " + GLYPH_PLATFORM_HELPER + " explain-save '" + path +
                                "' 65";
    FILE* run = popen(command.c_str(), "r");
    std::string said;
    char chunk[256];
    size_t n;
    while (run && (n = std::fread(chunk, 1, sizeof chunk, run)) > 0) said.append(chunk, n);
    const int status = run ? pclose(run) : -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return said;
}

// The data is written, but the disk does not keep it: the save fails with error 101 and the
// cause's own words, by a new file and in place, and the library is as it was (was: "write error
// (is the disk full?)" for every cause, and libglyph's code no_space_on_device for an input/output
// error).
TEST(DiskErrors, AFailedFsyncIsAWriteErrorInTheWordsOfItsCause) {
    if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char* error;
        const char* words;
    } causes[] = {{"EIO", "input/output error"}, {"EDQUOT", "disk quota exceeded"}};
    for (const auto& cause : causes) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(cause.error) + (in_place ? " in place" : " by a new file"));
            TempFolder folder{"disk_errors"};
            const std::string lib = folder.File("lib.icn");
            std::ofstream(lib, std::ios::binary) << std::string(1920, 'o');
            if (in_place) {
                ASSERT_EQ(link(lib.c_str(), folder.File("hard").c_str()), 0);
            }
            int code = 0;
            const std::string said = save_with_fsync_failing(lib, cause.error, code);
            EXPECT_EQ(code, 101) << said;
            EXPECT_EQ(said, "Runtime error 101 at close " + lib + ".\n" + cause.words + "\n");
            EXPECT_EQ(file_bytes(lib), std::string(1920, 'o'));
        }
    }
}

}  // namespace
