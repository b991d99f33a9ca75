// png_form.cpp -- icons as PNG images through libpng: one icon, the contact sheet of all 32, and
// the reading of a drawn icon
// SPDX-License-Identifier: MIT
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "glyphlib/glyphlib.h"
#include "glyphlib/png_write.h"

constexpr int kScaleMax = 16;

// Colour indices of the image's two-entry palette: the pictures' 0 and 1.
constexpr uint8_t kInk = 1;

// A PNG being read, cut down to the chunks of its picture. The largest picture an icon may be
// read from, 24 x 20 at scale 16 in 16-bit RGBA, needs 983,360 bytes of filtered rows; stored
// without compression they take a little more, so this holds any honest PNG of an icon.
constexpr int kPngReadMax = 1280 << 10;
static unsigned char picture[kPngReadMax];
// The largest PNG file taken at all.
constexpr int kPngFileMax = 4 << 20;

static bool scale_fits(int scale, Reason& why) {
    if (scale >= 1 && scale <= kScaleMax) return true;
    std::snprintf(why.text, sizeof why.text, "scale %d is outside 1 to 16", scale);
    return false;
}

static void png_failed(png_structp png, png_const_charp message) {
    PngTrouble* trouble = static_cast<PngTrouble*>(png_get_error_ptr(png));
    std::snprintf(trouble->message, sizeof trouble->message, "%s", message);
    longjmp(trouble->jump, 1);
}

static void png_warned(png_structp, png_const_charp) {}

static void append_to_output(png_structp, png_bytep bytes, size_t length) {
    OutputBytes(bytes, int(length));
}

static void flush_nothing(png_structp) {}

bool StartPngWrite(PngTrouble& trouble, png_structp& png, png_infop& info, Reason& why) {
    trouble.message[0] = '\0';
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, png_failed, png_warned);
    info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        png = nullptr;
        std::snprintf(why.text, sizeof why.text, "cannot make the PNG image: out of memory");
        return false;
    }
    png_set_write_fn(png, nullptr, append_to_output, flush_nothing);
    return true;
}

// Encodes `pixels` (width x height at scale 1, 1 for ink), magnified `scale` times, as a 1-bit
// palette PNG appended to the output: black ink on white paper.
static bool encode(const uint8_t* pixels, int width, int height, int scale, Reason& why) {
    static PngTrouble trouble;
    png_structp png;
    png_infop info;
    if (!StartPngWrite(trouble, png, info, why)) return false;
    // One magnified row, packed 8 pixels to a byte, leftmost in the high bit.
    static png_byte row[(kSheetWidth * kScaleMax + 7) / 8];
    if (setjmp(trouble.jump)) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(why.text, sizeof why.text, "cannot make the PNG image: %s", trouble.message);
        return false;
    }
    const png_uint_32 out_width = png_uint_32(width * scale);
    png_set_IHDR(png, info, out_width, png_uint_32(height * scale), 1, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};  // 0 white paper, 1 black ink
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    for (int y = 0; y < height * scale; ++y) {
        std::memset(row, 0, sizeof row);
        const uint8_t* source = pixels + (y / scale) * width;
        for (png_uint_32 x = 0; x < out_width; ++x)
            if (source[x / png_uint_32(scale)] == kInk) row[x / 8] |= png_byte(0x80 >> (x % 8));
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (TheOutput.overflow) {
        std::snprintf(why.text, sizeof why.text, "the PNG image is too large to make");
        return false;
    }
    return true;
}

bool WritePngIcon(const IconRecord& record, int scale, Reason& why) {
    why.text[0] = '\0';
    if (!scale_fits(scale, why)) return false;
    return encode(IconPixels(record), kIconColumns, kIconRows, scale, why);
}

bool WritePngSheet(const IconLibrary& library, int scale, Reason& why) {
    why.text[0] = '\0';
    if (!scale_fits(scale, why)) return false;
    return encode(SheetPixels(library), kSheetWidth, kSheetHeight, scale, why);
}

bool IsPngImage(const unsigned char* bytes, int length) {
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0;
}

static uint32_t big_endian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

// The chunks that make the picture, copied whole (CRCs included) into `picture`: the others
// (texts, profiles, private chunks) are dropped before libpng sees them, since it sizes its
// buffers by a chunk's declared length and inflates compressed texts without a bound. False, with
// the reason, for a file that is no PNG, a chunk that runs past the end of the file, a file with
// no IEND chunk, or picture chunks larger than any icon's.
static bool keep_picture_chunks(const unsigned char* bytes, int length, int& kept, Reason& why) {
    static const char kPictureChunks[][5] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS",
                                             "gAMA", "cHRM", "sRGB", "sBIT"};
    if (!IsPngImage(bytes, length)) {
        std::snprintf(why.text, sizeof why.text, "not a PNG image");
        return false;
    }
    int at = 8;  // past the signature
    std::memcpy(picture, bytes, 8);
    kept = 8;
    while (length - at >= 12) {
        const uint32_t size = big_endian(bytes + at);
        if (size > uint32_t(length - at - 12)) break;
        const int whole = int(size) + 12;
        const unsigned char* type = bytes + at + 4;
        bool letters = true;
        for (int i = 0; i < 4; ++i)
            letters = letters &&
                      ((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'));
        if (!letters) {
            std::snprintf(why.text, sizeof why.text,
                          "a damaged PNG image (a chunk's type, %02X %02X %02X %02X, is not four "
                          "letters)",
                          type[0], type[1], type[2], type[3]);
            return false;
        }
        if (at == 8 && std::memcmp(type, "IHDR", 4) != 0) {
            std::snprintf(why.text, sizeof why.text,
                          "not a readable PNG image (its first chunk is \"%.4s\", not IHDR)",
                          reinterpret_cast<const char*>(type));
            return false;
        }
        bool keep = false;
        for (const char* name : kPictureChunks) keep = keep || std::memcmp(type, name, 4) == 0;
        // A chunk whose first letter is a capital is critical: a reader that does not know it
        // cannot draw the picture rightly, and PNG has it refuse the image.
        if (!keep && type[0] <= 'Z') {
            std::snprintf(why.text, sizeof why.text,
                          "a PNG image that glyphlib cannot draw: it holds a critical chunk, "
                          "\"%.4s\", of a kind that glyphlib does not know",
                          reinterpret_cast<const char*>(type));
            return false;
        }
        if (keep) {
            if (whole > kPngReadMax - kept) {
                std::snprintf(why.text, sizeof why.text,
                              "too large for a PNG icon: its picture takes more than %d KiB, "
                              "more than 384 x 320 pixels need",
                              kPngReadMax >> 10);
                return false;
            }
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

// The header of the kept picture, when its first chunk is a whole IHDR.
struct PngHeader {
    uint32_t width, height;
    int depth, colour_type, interlace;
};

static bool read_header(int kept, PngHeader& header) {
    if (kept < 8 + 12 + 13 || std::memcmp(picture + 12, "IHDR", 4) != 0 ||
        big_endian(picture + 8) != 13)
        return false;
    const unsigned char* data = picture + 16;
    header.width = big_endian(data);
    header.height = big_endian(data + 4);
    header.depth = data[8];
    header.colour_type = data[9];
    header.interlace = data[12];
    return true;
}

// False, with the reason, for a header whose kind of pixels PNG does not have: a colour type
// other than 0, 2, 3, 4 and 6, or a bit depth that the colour type does not take.
static bool header_is_valid(const PngHeader& header, Reason& why) {
    struct Kind {
        int colour_type;
        const char* pixels;
        const char* depths;  // the bit depths it takes, as the message gives them
        unsigned mask;       // the same, bit d for depth d
    };
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    static const Kind kKinds[] = {
        {0,            "grey pixels", "1, 2, 4, 8 or 16", 1u << 1 | 1u << 2 | 1u << 4 | 1u << 8 | 1u << 16},
        {2,             "RGB pixels",          "8 or 16",                               1u << 8 | 1u << 16},
        {3,         "palette pixels",     "1, 2, 4 or 8",            1u << 1 | 1u << 2 | 1u << 4 | 1u << 8},
        {4, "grey pixels with alpha",          "8 or 16",                               1u << 8 | 1u << 16},
        {6,            "RGBA pixels",          "8 or 16",                               1u << 8 | 1u << 16},
    };
    // clang-format on
    for (const Kind& kind : kKinds) {
        if (kind.colour_type != header.colour_type) continue;
        if (header.depth <= 16 && (kind.mask & (1u << header.depth))) return true;
        std::snprintf(why.text, sizeof why.text,
                      "not a valid PNG image: its header gives a bit depth of %d for %s, which "
                      "PNG does not have (%s)",
                      header.depth, kind.pixels, kind.depths);
        return false;
    }
    std::snprintf(why.text, sizeof why.text,
                  "not a valid PNG image: its header gives colour type %d, which PNG does not "
                  "have (0, 2, 3, 4 or 6)",
                  header.colour_type);
    return false;
}

// Bytes of filtered rows that a picture of that header holds once inflated, or 0 when the
// header names no valid kind of PNG (libpng then says what is wrong).
static uint64_t inflated_size(const PngHeader& header) {
    int channels = 0;
    switch (header.colour_type) {
        case 0: channels = 1; break;  // grey
        case 2: channels = 3; break;  // RGB
        case 3: channels = 1; break;  // palette
        case 4: channels = 2; break;  // grey and alpha
        case 6: channels = 4; break;  // RGBA
        default: return 0;
    }
    const uint64_t bits = uint64_t(channels) * uint64_t(header.depth);
    auto rows = [bits](uint64_t width, uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bits + 7) / 8);
    };
    if (header.interlace == 0) return rows(header.width, header.height);
    // Adam7: seven passes over sub-images, each row with its own filter byte.
    static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int kStartY[7] = {0, 0, 4, 0, 2, 0, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t w = header.width > uint32_t(kStartX[pass])
                               ? (header.width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass]
                               : 0;
        const uint64_t h = header.height > uint32_t(kStartY[pass])
                               ? (header.height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass]
                               : 0;
        total += rows(w, h);
    }
    return total;
}

// Inflates the kept IDAT data, keeping none of it, and stops as soon as it yields more than
// `needed` bytes: a compressed stream that would inflate past the picture's rows (a few MiB that
// grow to GiB) is refused after reading what the picture needs, not inflated to its end. True
// when the stream gives no more than `needed` (libpng judges a shorter one).
static bool data_fits(int kept, uint64_t needed) {
    static unsigned char scratch[64 << 10];
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return true;  // libpng will say
    uint64_t total = 0;
    bool ended = false;
    for (int at = 8; at + 12 <= kept && !ended;) {
        const uint32_t size = big_endian(picture + at);
        if (std::memcmp(picture + at + 4, "IDAT", 4) == 0) {
            stream.next_in = picture + at + 8;
            stream.avail_in = size;
            while (stream.avail_in > 0 && total <= needed && !ended) {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                const int result = inflate(&stream, Z_NO_FLUSH);
                total += sizeof scratch - stream.avail_out;
                if (result == Z_STREAM_END)
                    ended = true;
                else if (result != Z_OK)
                    ended = true;  // damaged: libpng will say
            }
            if (total > needed) break;
        }
        at += int(size) + 12;
    }
    inflateEnd(&stream);
    return total <= needed;
}

bool ReadPngIcon(const unsigned char* bytes, int length, IconRecord& record, Reason& why,
                 int scale) {
    why.text[0] = '\0';
    if (length > kPngFileMax) {
        std::snprintf(why.text, sizeof why.text, "too large for a PNG icon");
        return false;
    }
    // libpng stops reading once it has the pixels, so a file cut after them would pass: the
    // walk over the chunks asks for the IEND chunk too.
    int kept = 0;
    if (!keep_picture_chunks(bytes, length, kept, why)) return false;
    // The size is judged before any pixel data is inflated.
    PngHeader header;
    if (read_header(kept, header)) {
        if (!header_is_valid(header, why)) return false;
        const uint32_t k = header.width / kIconColumns;
        const bool whole_multiple = header.width % kIconColumns == 0 &&
                                    header.height == k * kIconRows && k >= 1 && k <= kScaleMax;
        if (scale != 0 && (header.width != uint32_t(kIconColumns * scale) ||
                           header.height != uint32_t(kIconRows * scale))) {
            std::snprintf(why.text, sizeof why.text,
                          "the image is %u x %u pixels; at scale %d an icon is %d x %d",
                          unsigned(header.width), unsigned(header.height), scale,
                          kIconColumns * scale, kIconRows * scale);
            return false;
        }
        if (!whole_multiple) {
            std::snprintf(why.text, sizeof why.text,
                          "the image is %u x %u pixels; an icon is 24 x 20, or magnified a whole "
                          "number of times up to 16 (48 x 40, ..., 384 x 320)",
                          unsigned(header.width), unsigned(header.height));
            return false;
        }
        const uint64_t needed = inflated_size(header);
        if (needed != 0 && !data_fits(kept, needed)) {
            std::snprintf(why.text, sizeof why.text,
                          "a damaged PNG image: its compressed data inflates to more than its "
                          "%u x %u pixels hold",
                          unsigned(header.width), unsigned(header.height));
            return false;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture, size_t(kept))) {
        std::snprintf(why.text, sizeof why.text, "not a readable PNG image (%s)", image.message);
        png_image_free(&image);
        return false;
    }
    const uint32_t k = image.width / kIconColumns;
    if (image.width % kIconColumns != 0 || image.height != k * kIconRows || k < 1 ||
        k > kScaleMax) {
        // Only where the header above could not be read; libpng has read it since.
        std::snprintf(why.text, sizeof why.text, "the image is %u x %u pixels; an icon is 24 x 20",
                      unsigned(image.width), unsigned(image.height));
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    static uint8_t rgba[kIconCells * kScaleMax * kScaleMax * 4];
    if (!png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
        std::snprintf(why.text, sizeof why.text, "a damaged or incomplete PNG image (%s)",
                      image.message);
        png_image_free(&image);
        return false;
    }
    // A cell is set when its block of k x k pixels, put over white, is on the whole darker than
    // mid-grey; at scale 1 the block is the one pixel.
    const int block = int(k);
    const int stride = kIconColumns * block * 4;
    IconBitmap bitmap;
    for (int row = 1; row <= kIconRows; ++row)
        for (int column = 1; column <= kIconColumns; ++column) {
            long sum = 0;
            for (int dy = 0; dy < block; ++dy)
                for (int dx = 0; dx < block; ++dx) {
                    const uint8_t* p =
                        rgba + ((row - 1) * block + dy) * stride + ((column - 1) * block + dx) * 4;
                    // Over white: each channel moves towards 255 as the pixel grows transparent.
                    const int alpha = p[3];
                    int channel[3];
                    for (int i = 0; i < 3; ++i)
                        channel[i] = (p[i] * alpha + 255 * (255 - alpha) + 127) / 255;
                    sum += (299 * channel[0] + 587 * channel[1] + 114 * channel[2] + 500) / 1000;
                }
            IconCell(bitmap, column, row) = sum < 128L * block * block ? 1 : 0;
        }
    PackIcon(bitmap, record);
    return true;
}
