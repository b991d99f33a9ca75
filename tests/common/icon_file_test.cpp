// icon_file_test.cpp -- the icon library file's one reader and writer: what each status carries for
// the callers' words and reports (the step, the run-time error number, the record count), records
// read by number, nothing left open, and a failed save's target as it was
// SPDX-License-Identifier: MIT
#include "common/icon_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/program.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

namespace {

// Record k of the test library: every byte differs from its neighbours and from the other
// records', so a record read from the wrong place or a byte out of order shows.
uint8_t library_byte(int k, int at) {
    // The sum is cut to its low 8 bits: record 1 starts 42, 53, 64, while record 7 starts at 7 *
    // 37 + 5 = 264, stored as 8.
    return static_cast<uint8_t>(k * 37 + at * 11 + 5);
}

// Records count from 1, so the byte after record 1's last belongs to record 2 and is 2 * 37 + 5 =
// 79. The length need not be a whole number of records: 1979 bytes are 32 records of 60 and the
// first 59 bytes of a 33rd.
std::string library_bytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t at = 0; at < length; ++at)
        bytes[at] = char(library_byte(int(at / kIconRecordBytes) + 1, int(at % kIconRecordBytes)));
    return bytes;
}

// Binary mode keeps the length exact, which the size checks depend on. The stream closes on
// return, so the bytes are in the file before a test opens it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it is no
// true total. Only the difference between two calls means anything; -1 says the listing could not
// be opened.
int open_descriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (readdir(dir)) ++count;
    closedir(dir);
    return count;
}

class IconFileTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves a test at once, so the injected write failure is switched off here as
    // well, where it cannot reach the next test.
    void TearDown() override { SetRecordWriteFailure(-1); }
    std::string Path(const char* name) const { return folder_.File(name); }
    TempFolder folder_{"icon_file"};
};

// Each case is one kind of path. The size rule shows in the first three: length / 60, rounded
// down, must be 32, so 1979 bytes pass with 59 left over, while 1919 gives 31 and 1980 gives 33. A
// wrong size still reports its record count, and both missing cases share ENOENT but differ in the
// run-time number.
TEST_F(IconFileTest, EachOpenSaysWhatItFoundAndLeavesNothingOpenUnlessItOpened) {
    write_file(Path("31.dat"), library_bytes(1919));
    write_file(Path("32.dat"), library_bytes(1979));
    write_file(Path("33.dat"), library_bytes(1980));
    // The EISDIR case needs a real directory at this path; without it the open would find nothing
    // and report a missing file.
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    struct Case {
        std::string name;
        IconFileStatus status;
        int error;         // the run-time error number
        int system_error;  // the errno of the cause
        const char* step;
        int32_t records;
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    const Case cases[] = {
        {           Path("32.dat"),         kIconFileOk,               0,      0,     "", 32},
        {           Path("31.dat"),  kIconFileWrongSize,               0,      0, "size", 31},
        {           Path("33.dat"),  kIconFileWrongSize,               0,      0, "size", 33},
        {      Path("missing.dat"),    kIconFileMissing, kIoFileNotFound, ENOENT, "open",  0},
        {Path("nowhere/icons.dat"),    kIconFileMissing, kIoPathNotFound, ENOENT, "open",  0},
        {           Path("folder"),    kIconFileRefused, kIoAccessDenied, EISDIR, "open",  0},
        {              "/dev/zero", kIconFileNotRegular,               0,      0, "open",  0},
    };
    // clang-format on
    const int before = open_descriptors();
    for (const Case& c : cases) {
        IconFile file;
        const IconFileResult result = OpenIconFile(file, c.name.c_str());
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.system_error, c.system_error) << c.name;
        EXPECT_STREQ(result.step, c.step) << c.name;
        EXPECT_EQ(result.records, c.records) << c.name;
        // The reason is a usable string even on success, so callers can print it without testing
        // for null.
        EXPECT_NE(result.reason, nullptr) << c.name;
        // Success is the one outcome that hands a descriptor to the caller, hence exactly one more
        // than before until CloseIconFile gives it back.
        if (result.status == kIconFileOk) {
            EXPECT_EQ(open_descriptors(), before + 1) << c.name;
            EXPECT_EQ(CloseIconFile(file).status, kIconFileOk);
        }
        EXPECT_EQ(open_descriptors(), before) << c.name << " was left open";
    }
}

// The same library is read three ways: by record number through an open file, whole from disk, and
// whole from memory. All of them must agree with the generated bytes.
TEST_F(IconFileTest, RecordsAreReadByNumberAndWholeInOrder) {
    write_file(Path("lib.dat"), library_bytes(1979));
    IconFile file;
    ASSERT_EQ(OpenIconFile(file, Path("lib.dat").c_str()).status, kIconFileOk);
    // Jumping from the last record back to the first and then returning to the last shows that a
    // read depends on its number alone, not on where the previous read stopped.
    for (int number : {32, 1, 2, 32}) {
        IconRecord record;
        ASSERT_EQ(ReadIconRecord(file, number, record).status, kIconFileOk) << number;
        for (int at = 0; at < kIconRecordBytes; ++at)
            ASSERT_EQ(record.bytes[at], library_byte(number, at)) << "icon " << number;
    }
    // These are the numbers just outside 1 to 32. The file does hold 59 bytes past record 32, so
    // 33 must be refused by its number and not by running out of data.
    for (int number : {0, 33}) {
        IconRecord record;
        const IconFileResult result = ReadIconRecord(file, number, record);
        EXPECT_EQ(result.status, kIconFileFailed) << number;
        EXPECT_EQ(result.system_error, EINVAL) << number;
    }
    EXPECT_EQ(CloseIconFile(file).status, kIconFileOk);

    IconRecord records[kLibraryIcons];
    ASSERT_EQ(LoadIconFile(Path("lib.dat").c_str(), records).status, kIconFileOk);
    // The comparison covers the 32 whole records; the 59 bytes after them have no place in the
    // array.
    EXPECT_EQ(std::memcmp(records, library_bytes(kLibraryFileBytes).data(), kLibraryFileBytes), 0);
    IconRecord from_memory[kLibraryIcons];
    const std::string bytes = library_bytes(1979);
    ASSERT_EQ(IconFileFromBytes(bytes.data(), 1979, from_memory).status, kIconFileOk);
    EXPECT_EQ(std::memcmp(from_memory, records, sizeof records), 0);
    // A refused length still gives the count of whole records, 1919 / 60 = 31, and a negative
    // length is a wrong size as well.
    EXPECT_EQ(IconFileFromBytes(bytes.data(), 1919, from_memory).records, 31);
    EXPECT_EQ(IconFileFromBytes(bytes.data(), -1, from_memory).status, kIconFileWrongSize);
}

// The steps and numbers are those of the editor's run-time report.
TEST_F(IconFileTest, AFailedSaveNamesItsStepAndLeavesTheFileAsItWas) {
    // The old contents are one repeated byte, unlike the generated records, so even a partly
    // overwritten target would show.
    const std::string old_bytes(kLibraryFileBytes, '\x11');
    write_file(Path("lib.dat"), old_bytes);
    IconRecord records[kLibraryIcons];
    std::memcpy(records, library_bytes(kLibraryFileBytes).data(), sizeof records);

    // Three records go through and the fourth write fails, which is why the result counts 3.
    SetRecordWriteFailure(3);
    IconFileResult result = SaveIconFile(Path("lib.dat").c_str(), records);
    EXPECT_EQ(result.status, kIconFileFailed);
    EXPECT_STREQ(result.step, "write");
    EXPECT_EQ(result.error, kIoWriteError);
    EXPECT_EQ(result.system_error, ENOSPC) << "the seam stands for a full disk";
    EXPECT_EQ(result.records, 3) << "records written before the failure";
    EXPECT_EQ(file_bytes(Path("lib.dat")), old_bytes);
    SetRecordWriteFailure(-1);

    // Here and for the device below, the save stops at its "create" step, before any record is
    // written. The injected failure has to be off by now, so that each result shows its own cause.
    result = SaveIconFile(Path("nowhere/lib.dat").c_str(), records);
    EXPECT_EQ(result.status, kIconFileMissing);
    EXPECT_STREQ(result.step, "create");
    EXPECT_EQ(result.error, kIoPathNotFound);

    result = SaveIconFile("/dev/full", records);
    EXPECT_EQ(result.status, kIconFileNotRegular);
    EXPECT_STREQ(result.step, "create");
    EXPECT_EQ(result.error, kIoAccessDenied) << "the editor's report keeps its number";

    // The same records now replace the old file, so the earlier failure left nothing behind that
    // blocks a later save.
    result = SaveIconFile(Path("lib.dat").c_str(), records);
    EXPECT_EQ(result.status, kIconFileOk);
    EXPECT_EQ(file_bytes(Path("lib.dat")), library_bytes(kLibraryFileBytes));
}

}  // namespace
