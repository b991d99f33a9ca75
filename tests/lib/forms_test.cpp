// forms_test.cpp -- glyphlib's contact sheet against the editor's own thumbnails, and its C++
// header compiled into this test against the library it was made from
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/editor.h"
#include "lib/glyphlib.h"
#include "patterns_icon7.h"
#include "patterns_icons.h"
#include "platform/headless/script.h"
#include "platform/screen.h"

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

}  // namespace
