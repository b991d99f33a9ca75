// forms_test.cpp -- glyphlib's contact sheet against the editor's own thumbnails, and its C++
// header compiled into this test against the library it was made from
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/editor.h"
#include "glyphlib/glyphlib.h"
#include "patterns_icon7.h"
#include "patterns_icons.h"
#include "platform/headless/script.h"
#include "platform/screen.h"
#include "tests/glyphlib/png_bomb.h"

using namespace glyph;

namespace {

IconLibrary read_library(const char* name) {
    std::ifstream in(name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IconLibrary library = {};
    EXPECT_EQ(bytes.size(), 1920u) << name;
    for (int n = 1; n <= 32 && bytes.size() == 1920u; ++n)
        std::memcpy(library.records[n].bytes, bytes.data() + (n - 1) * 60, 60);
    return library;
}

// Every pixel of the sheet, at scale 1 and magnified, is ink exactly where the editor's screen
// shows a thumbnail pixel or a number, sheet row 0 being the screen's row 10.
TEST(ContactSheet, IsTheEditorsThumbnailAreaInBlackOnWhite) {
    const IconLibrary library = read_library(GLYPH_PATTERNS_LIBRARY);
    HeadlessReset();
    StartGraphics(kDriverEga, kModeEgaHigh, "");
    for (int n = 1; n <= 32; ++n) IconRecords[n] = library.records[n];
    PlaceThumbnails();
    DrawIconNumbers();
    DrawAllThumbnails();
    for (int scale : {1, 3}) {
        OutputReset();
        Reason why;
        ASSERT_TRUE(WritePngSheet(library, scale, why)) << why.text;
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(
            png_image_begin_read_from_memory(&image, TheOutput.bytes, size_t(TheOutput.length)));
        ASSERT_EQ(image.width, png_uint_32(kSheetWidth * scale));
        ASSERT_EQ(image.height, png_uint_32(kSheetHeight * scale));
        image.format = PNG_FORMAT_GRAY;
        static uint8_t grey[kSheetWidth * 3 * kSheetHeight * 3];
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey, 0, nullptr));
        int ink = 0;
        for (int y = 0; y < kSheetHeight * scale; ++y)
            for (int x = 0; x < kSheetWidth * scale; ++x) {
                const uint8_t value = grey[y * kSheetWidth * scale + x];
                ASSERT_TRUE(value == 0 || value == 255);
                ink += value == 0;
                ASSERT_EQ(value == 0, GetPixel(x / scale, y / scale + 10) != 0)
                    << "scale " << scale << ", sheet pixel (" << x << ", " << y << ")";
            }
        EXPECT_GT(ink, 0);
    }
    CloseGraphics();
}

// The header's tables hold the library's records byte for byte, indexed from 1.
TEST(Header, HoldsTheRecordsOfItsLibrary) {
    const IconLibrary library = read_library(GLYPH_PATTERNS_LIBRARY);
    EXPECT_EQ(sizeof patterns_icons / sizeof patterns_icons[0], 33u);
    EXPECT_EQ(std::memcmp(patterns_icons[0].bytes, IconRecord{}.bytes, 60), 0);
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(std::memcmp(patterns_icons[n].bytes, library.records[n].bytes, 60), 0)
            << "icon " << n;
    EXPECT_EQ(std::memcmp(patterns_icon7.bytes, library.records[7].bytes, 60), 0);
}

// A magnified icon reads back as itself at every scale, told by its size or named; another
// scale than the one named is refused.
TEST(PngIcon, AMagnifiedIconReadsBackAtEveryScale) {
    const IconLibrary library = read_library(GLYPH_PATTERNS_LIBRARY);
    for (int scale = 1; scale <= 16; ++scale) {
        for (int n : {2, 7, 30}) {
            OutputReset();
            Reason why;
            ASSERT_TRUE(WritePngIcon(library.records[n], scale, why)) << why.text;
            IconRecord told, named, refused;
            const auto* bytes = reinterpret_cast<const unsigned char*>(TheOutput.bytes);
            ASSERT_TRUE(ReadPngIcon(bytes, TheOutput.length, told, why)) << why.text;
            ASSERT_TRUE(ReadPngIcon(bytes, TheOutput.length, named, why, scale)) << why.text;
            EXPECT_EQ(std::memcmp(told.bytes, library.records[n].bytes, 60), 0)
                << "icon " << n << " at scale " << scale;
            EXPECT_EQ(std::memcmp(named.bytes, library.records[n].bytes, 60), 0);
            EXPECT_FALSE(ReadPngIcon(bytes, TheOutput.length, refused, why, scale % 16 + 1));
            EXPECT_NE(std::string(why.text).find("at scale"), std::string::npos) << why.text;
        }
    }
}

// Image data that inflates past the picture's rows is refused, whatever it would grow to, and
// the icon it was to replace is untouched: a bomb small enough to be an icon's data is inflated
// only as far as the rows go; a file of 4 MiB that would grow to 4,000 MiB holds more picture data
// than any icon's and is refused before any inflating.
TEST(PngIcon, DataThatInflatesPastItsRowsIsRefused) {
    for (uint64_t mib : {1u, 64u, 1000u, 4000u}) {
        const std::vector<unsigned char> bomb = png_bomb::Make(mib << 20);
        IconRecord record;
        std::memset(record.bytes, 0x5A, sizeof record.bytes);
        Reason why;
        EXPECT_FALSE(ReadPngIcon(bomb.data(), int(bomb.size()), record, why)) << mib << " MiB";
        const char* expected = mib < 1200 ? "inflates to more than its 24 x 20 pixels hold"
                                          : "its picture takes more than 1280 KiB";
        EXPECT_NE(std::string(why.text).find(expected), std::string::npos) << why.text;
        for (uint8_t byte : record.bytes) ASSERT_EQ(byte, 0x5A);
    }
}

}  // namespace
