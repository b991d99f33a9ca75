// png_form.cpp -- icons as PNG images through libpng: one icon, the contact sheet of all 32, and
// the reading of a drawn icon
#include <png.h>

#include <cstdio>
#include <cstring>

#include "common/thumbnails.h"
#include "lib/glyphlib.h"
#include "platform/screen.h"

constexpr int kScaleMax = 16;

// The contact sheet is the editor's thumbnail area: its thumbnails and numbers stand where the
// editor draws them (common/thumbnails.h), four columns of eight numbered down each column, with a margin of 10 pixels
// all round. Sheet row 0 is the editor's screen row 10.
constexpr int kSheetTop = 10;
static_assert(kSheetHeight == ThumbnailNumberTop(8) + 8 + 10 - kSheetTop,
              "the sheet ends 10 below the last number");
static_assert(kSheetWidth == ThumbnailLeft(32) + 24 + 1 + 10,
              "the sheet ends 10 right of the last thumbnail");

// Colour indices of the image's two-entry palette.
constexpr uint8_t kPaper = 0;
constexpr uint8_t kInk = 1;

// One palette index per pixel, row by row, for the largest picture: the sheet at scale 16.
static uint8_t pixels[kSheetWidth * kScaleMax * kSheetHeight * kScaleMax];

// A PNG being read, cut down to the chunks of its picture.
constexpr int kPngReadMax = 4 << 20;
static unsigned char picture[kPngReadMax];

static bool scale_fits(int scale, Reason& why) {
    if (scale >= 1 && scale <= kScaleMax) return true;
    std::snprintf(why.text, sizeof why.text, "scale %d is outside 1 to 16", scale);
    return false;
}

// Sets the scale x scale block of picture pixel (x, y), in a picture `width` pixels wide at
// scale 1.
static void put(int x, int y, int width, int scale, uint8_t index) {
    const int row_length = width * scale;
    for (int dy = 0; dy < scale; ++dy)
        std::memset(pixels + size_t(y * scale + dy) * size_t(row_length) + size_t(x * scale), index,
                    size_t(scale));
}

static void draw_icon(const IconRecord& record, int left, int top, int width, int scale) {
    IconBitmap bitmap;
    UnpackIcon(record, bitmap);
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column)
            if (IconCell(bitmap, column, row))
                put(left + column - 1, top + row - 1, width, scale, kInk);
}

// The number in the 8 x 8 font with its top-left corner at (x, y), only its set pixels drawn.
static void draw_number(int n, int x, int y, int width, int scale) {
    char text[4];
    const int length = std::snprintf(text, sizeof text, "%d", n);
    for (int i = 0; i < length; ++i) {
        const uint8_t* glyph = kFont8x8[static_cast<unsigned char>(text[i])];
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx)
                if (glyph[gy] & (0x80 >> gx)) put(x + 8 * i + gx, y + gy, width, scale, kInk);
    }
}

// Encodes the picture in `pixels` and appends it to the output.
static bool encode(int width, int height, Reason& why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_GRAY;
    image.colormap_entries = 2;
    static const png_byte kPalette[2] = {255, 0};  // kPaper white, kInk black
    png_alloc_size_t size = png_alloc_size_t(kOutputMax - TheOutput.length);
    if (!png_image_write_to_memory(&image, TheOutput.bytes + TheOutput.length, &size, 0, pixels, 0,
                                   kPalette)) {
        if (image.warning_or_error & PNG_IMAGE_ERROR) {
            std::snprintf(why.text, sizeof why.text, "cannot make the PNG image: %s",
                          image.message);
        } else {
            std::snprintf(why.text, sizeof why.text, "the PNG image is too large to make");
        }
        png_image_free(&image);
        return false;
    }
    TheOutput.length += int(size);
    return true;
}

bool WritePngIcon(const IconRecord& record, int scale, Reason& why) {
    why.text[0] = '\0';
    if (!scale_fits(scale, why)) return false;
    std::memset(pixels, kPaper, size_t(kIconCells) * size_t(scale * scale));
    draw_icon(record, 0, 0, kIconColumns, scale);
    return encode(kIconColumns * scale, kIconRows * scale, why);
}

bool WritePngSheet(const IconLibrary& library, int scale, Reason& why) {
    why.text[0] = '\0';
    if (!scale_fits(scale, why)) return false;
    std::memset(pixels, kPaper, size_t(kSheetWidth * kSheetHeight) * size_t(scale * scale));
    for (int n = 1; n <= kLibraryIcons; ++n) {
        // The thumbnail's pixels start one right of and one below its origin.
        draw_icon(library.records[n], ThumbnailLeft(n) + 1, ThumbnailTop(n) + 1 - kSheetTop,
                  kSheetWidth, scale);
        draw_number(n, ThumbnailLeft(n), ThumbnailNumberTop(n) - kSheetTop, kSheetWidth, scale);
    }
    return encode(kSheetWidth * scale, kSheetHeight * scale, why);
}

// The chunks that make the picture, copied whole (CRCs included) into `picture`: the others
// (texts, profiles, private chunks) are dropped before libpng sees them, since it sizes its
// buffers by a chunk's declared length and inflates compressed texts without a bound. False, with
// the reason, for a file that is no PNG, a chunk that runs past the end of the file or a file
// with no IEND chunk.
static bool keep_picture_chunks(const unsigned char* bytes, int length, int& kept, Reason& why) {
    static const char kPictureChunks[][5] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS",
                                             "gAMA", "cHRM", "sRGB", "sBIT"};
    if (ImageKindOf(bytes, length) != kImagePng) {
        std::snprintf(why.text, sizeof why.text, "not a PNG image");
        return false;
    }
    int at = 8;  // past the signature
    std::memcpy(picture, bytes, 8);
    kept = 8;
    while (length - at >= 12) {
        const uint32_t size = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                              uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
        if (size > uint32_t(length - at - 12)) break;
        const int whole = int(size) + 12;
        const unsigned char* type = bytes + at + 4;
        bool keep = false;
        for (const char* name : kPictureChunks) keep = keep || std::memcmp(type, name, 4) == 0;
        if (keep) {
            std::memcpy(picture + kept, bytes + at, size_t(whole));
            kept += whole;
        }
        at += whole;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
    }
    std::snprintf(
        why.text, sizeof why.text, "a damaged or incomplete PNG image (%s)",
        length - at >= 12 ? "a chunk runs past the end of the file" : "it has no IEND chunk");
    return false;
}

bool ReadPngIcon(const unsigned char* bytes, int length, IconRecord& record, Reason& why) {
    why.text[0] = '\0';
    if (length > kPngReadMax) {
        std::snprintf(why.text, sizeof why.text, "too large for a PNG icon");
        return false;
    }
    // libpng stops reading once it has the pixels, so a file cut after them would pass: the
    // walk over the chunks asks for the IEND chunk too.
    int kept = 0;
    if (!keep_picture_chunks(bytes, length, kept, why)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture, size_t(kept))) {
        std::snprintf(why.text, sizeof why.text, "not a readable PNG image (%s)", image.message);
        png_image_free(&image);
        return false;
    }
    if (image.width != kIconColumns || image.height != kIconRows) {
        std::snprintf(why.text, sizeof why.text, "the image is %u x %u pixels; an icon is 24 x 20",
                      unsigned(image.width), unsigned(image.height));
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    static uint8_t rgba[kIconCells * 4];
    if (!png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
        std::snprintf(why.text, sizeof why.text, "a damaged or incomplete PNG image (%s)",
                      image.message);
        png_image_free(&image);
        return false;
    }
    IconBitmap bitmap;
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column) {
            const uint8_t* p = rgba + ((row - 1) * kIconColumns + (column - 1)) * 4;
            // Over white: each channel moves towards 255 as the pixel grows transparent.
            const int alpha = p[3];
            int channel[3];
            for (int i = 0; i < 3; ++i)
                channel[i] = (p[i] * alpha + 255 * (255 - alpha) + 127) / 255;
            const int grey = (299 * channel[0] + 587 * channel[1] + 114 * channel[2] + 500) / 1000;
            IconCell(bitmap, column, row) = grey < 128 ? 1 : 0;
        }
    PackIcon(bitmap, record);
    return true;
}
