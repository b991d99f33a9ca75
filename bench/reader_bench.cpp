// reader_bench.cpp -- what glyphlib's readers of outside input (text, XBM, PNG) cost on the
// worst inputs that can be given to them: each made here at the largest size glyphlib reads
// (4 MiB), plus every file of the folders named on the command line (the fuzz corpora). Prints
// one line an input, the slowest of five runs, and the slowest of all at the end.
// Usage: reader_bench [FOLDER...]
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "glyphlib/glyphlib.h"
#include "tests/glyphlib/png_bomb.h"

namespace {

constexpr size_t kLargest = 4 << 20;  // the largest text or image glyphlib reads

enum Reader { kText, kXbm, kPng };

struct Slowest {
    double ms = 0;
    std::string name;
};
Slowest slowest;

// The slowest of five runs of the reader on `bytes`, in milliseconds, printed with its answer.
void measure(const std::string& name, Reader reader, const std::vector<unsigned char>& bytes,
             bool quiet = false) {
    double worst = 0;
    bool read = false;
    Reason why = {};
    for (int run = 0; run < 5; ++run) {
        static IconLibrary library;
        IconRecord record;
        const auto start = std::chrono::steady_clock::now();
        const char* text = reinterpret_cast<const char*>(bytes.data());
        switch (reader) {
            case kText: read = ReadTextLibrary(text, int(bytes.size()), library, why); break;
            case kXbm: read = ReadXbmIcon(text, int(bytes.size()), record, why); break;
            case kPng: read = ReadPngIcon(bytes.data(), int(bytes.size()), record, why); break;
        }
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (took.count() > worst) worst = took.count();
    }
    if (worst > slowest.ms) slowest = {worst, name};
    if (!quiet)
        std::printf("%9.2f ms  %8zu bytes  %-58s %s\n", worst, bytes.size(), name.c_str(),
                    read ? "read" : "refused");
}

std::vector<unsigned char> repeated(const std::string& head, const std::string& unit,
                                    const std::string& tail = "") {
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= kLargest) text += unit;
    text += tail;
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A whole library's text, the lopsided way: icon k has its first k cells set in each row.
std::string library_text() {
    std::string text;
    for (int k = 1; k <= 32; ++k) {
        text += "icon " + std::to_string(k) + "\n";
        for (int row = 0; row < 20; ++row)
            text += std::string(size_t(k < 24 ? k : 24), '#') +
                    std::string(size_t(k < 24 ? 24 - k : 0), '.') + "\n";
    }
    return text;
}

void png_write(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void png_flush(png_structp) {}

// The largest picture an icon is read from: 384 x 320, 16-bit RGBA, Adam7, stored uncompressed.
std::vector<unsigned char> largest_png() {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_write, png_flush);
    png_set_compression_level(png, 0);
    png_set_IHDR(png, info, 384, 320, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> pixels(size_t(384) * 8 * 320);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = png_byte(i * 2654435761u >> 24);
    std::vector<png_bytep> rows(320);
    for (int y = 0; y < 320; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * 384 * 8;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG of 24 x 20 whose data, some `size` bytes, is one IDAT chunk of zlib's empty stored
// blocks: input that inflates to nothing, all of which must be gone through.
std::vector<unsigned char> empty_blocks_png(size_t size) {
    std::vector<unsigned char> data = {0x78, 0x01};
    while (data.size() < size - 100)
        for (unsigned char b : {0x00, 0x00, 0x00, 0xFF, 0xFF}) data.push_back(b);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const unsigned char header[13] = {0, 0, 0, 24, 0, 0, 0, 20, 8, 6, 0, 0, 0};
    png_bomb::chunk(out, "IHDR", header, sizeof header);
    png_bomb::chunk(out, "IDAT", data.data(), data.size());
    png_bomb::chunk(out, "IEND", nullptr, 0);
    return out;
}

// A PNG of 24 x 20 in 4 MiB of IDAT chunks of one byte each.
std::vector<unsigned char> tiny_chunks_png() {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const unsigned char header[13] = {0, 0, 0, 24, 0, 0, 0, 20, 8, 6, 0, 0, 0};
    png_bomb::chunk(out, "IHDR", header, sizeof header);
    const unsigned char byte = 0;
    while (out.size() < kLargest - 100) png_bomb::chunk(out, "IDAT", &byte, 1);
    png_bomb::chunk(out, "IEND", nullptr, 0);
    return out;
}

// 4 MiB of text chunks before a good icon: all dropped unread.
std::vector<unsigned char> texts_then_icon(const std::vector<unsigned char>& icon) {
    std::vector<unsigned char> out(icon.begin(), icon.begin() + 33);  // signature and IHDR
    const std::vector<unsigned char> text(60000, 'x');
    while (out.size() + text.size() + icon.size() < kLargest)
        png_bomb::chunk(out, "tEXt", text.data(), text.size());
    out.insert(out.end(), icon.begin() + 33, icon.end());
    return out;
}

void replay(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        std::fprintf(stderr, "reader_bench: cannot open %s\n", folder.c_str());
        return;
    }
    const Reader reader = folder.find("png") != std::string::npos   ? kPng
                          : folder.find("xbm") != std::string::npos ? kXbm
                                                                    : kText;
    Slowest local;
    int files = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        const Slowest before = slowest;
        slowest = {};
        measure(folder + "/" + entry->d_name, reader, bytes, true);
        if (slowest.ms > local.ms) local = slowest;
        if (before.ms > slowest.ms) slowest = before;
        ++files;
    }
    closedir(dir);
    std::printf("%9.2f ms  the slowest of %d files of %s: %s\n", local.ms, files, folder.c_str(),
                local.name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("The readers on the worst inputs (each the slowest of 5 runs):\n");
    const std::string library = library_text();
    measure("text: a whole library", kText, {library.begin(), library.end()});
    measure("text: 4 MiB of comment lines", kText, repeated("", "; a comment line\n"));
    measure("text: 4 MiB of empty lines, then a library", kText, repeated("", "\n", library));
    measure("text: one line of 4 MiB", kText, repeated("", "#"));
    measure("text: a library, then 4 MiB of CR LF line ends", kText, repeated(library, "\r\n"));
    measure("xbm: 4 MiB of one comment", kXbm, repeated("/*", " "));
    measure("xbm: 4 MiB of #define lines", kXbm, repeated("", "#define a_width 24\n"));
    measure("xbm: a bitmap of 4 MiB of bytes", kXbm,
            repeated("#define a_width 24\n#define a_height 20\nstatic char a_bits[] = {", "0x00,",
                     "0};\n"));
    measure("xbm: a number of 4 MiB of digits", kXbm, repeated("#define a_width ", "0", "24\n"));
    OutputReset();
    IconRecord record = {};
    for (int i = 0; i < 60; ++i) record.bytes[i] = uint8_t(i * 37);
    Reason why;
    WritePngIcon(record, 16, why);
    const std::vector<unsigned char> icon(TheOutput.bytes, TheOutput.bytes + TheOutput.length);
    measure("png: an icon at scale 16", kPng, icon);
    measure("png: 384 x 320, 16-bit RGBA, interlaced, stored", kPng, largest_png());
    measure("png: data that inflates to 1,000 MiB (1 MiB)", kPng, png_bomb::Make(1000u << 20));
    measure("png: data that would inflate to 4,000 MiB (4 MiB)", kPng,
            png_bomb::Make(4000ull << 20));
    measure("png: 1.2 MiB of empty compressed blocks", kPng, empty_blocks_png(1250 << 10));
    measure("png: 4 MiB of empty compressed blocks", kPng, empty_blocks_png(kLargest));
    measure("png: 4 MiB of one-byte IDAT chunks", kPng, tiny_chunks_png());
    measure("png: 4 MiB of text chunks, then an icon", kPng, texts_then_icon(icon));
    for (int i = 1; i < argc; ++i) replay(argv[i]);
    std::printf("%9.2f ms  the slowest input of all: %s\n", slowest.ms, slowest.name.c_str());
    return 0;
}
