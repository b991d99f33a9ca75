// psf2font.cpp -- turns two console PSF fonts into the 8 x 8 and 8 x 14 glyph tables built into the image
//
//   psf2font FONT8.psf[.gz] FONT14.psf[.gz] OUT.cpp [--report]
//
// Each font is read with zlib (plain PSF files read the same way), PSF1 or PSF2. The screen's byte
// codes 0..255 are the PC's code page 437, so each code is mapped to its Unicode character and the
// glyph is looked up through the font's Unicode table. A character the font lacks is drawn with the
// nearest look-alike the font has (a list per character below), then the font's replacement glyph,
// then "?". --report lists on standard error every code that needed such a fallback.
// SPDX-License-Identifier: MIT
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Code page 437: the Unicode character of each byte code as the PC displays it (0 blank).
static const uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alikes for characters a Latin console font may lack, best first. A code point of 0 ends a
// list early.
struct Fallback {
    uint32_t wanted;
    uint32_t instead[4];
};
// Kept as written: a table in columns, which the formatter would break apart.
// clang-format off
static const Fallback kFallbacks[] = {
    {0x0000, {0x0020}},                          // blank
    {0x00A0, {0x0020}},                          // no-break space
    {0x263A, {0x263B, 0x25CB, 0x006F}},          // faces
    {0x263B, {0x263A, 0x25CF, 0x006F}},
    {0x2665, {0x2764, 0x2666, 0x0076}},          // card suits
    {0x2666, {0x25C6, 0x2665, 0x003C}},
    {0x2663, {0x2660, 0x0026}},
    {0x2660, {0x2663, 0x005E}},
    {0x2022, {0x2219, 0x00B7, 0x002A}},          // bullets and circles
    {0x25D8, {0x2588, 0x25A0}},
    {0x25CB, {0x25E6, 0x00B0, 0x006F}},
    {0x25D9, {0x2588, 0x25D8, 0x25A0}},
    {0x2642, {0x006F}},
    {0x2640, {0x002B}},
    {0x266A, {0x266B, 0x00B6}},                  // notes
    {0x266B, {0x266A, 0x00B6}},
    {0x263C, {0x00A4, 0x002A}},                  // sun
    {0x25BA, {0x25B6, 0x25B8, 0x003E}},          // triangles
    {0x25C4, {0x25C0, 0x25C2, 0x003C}},
    {0x25B2, {0x25B4, 0x005E}},
    {0x25BC, {0x25BE, 0x0076}},
    {0x2195, {0x21A8, 0x007C}},                  // arrows
    {0x21A8, {0x2195, 0x007C}},
    {0x2191, {0x005E}},
    {0x2193, {0x0076}},
    {0x2192, {0x003E}},
    {0x2190, {0x003C}},
    {0x2194, {0x002D}},
    {0x203C, {0x0021}},
    {0x25AC, {0x2584, 0x2582, 0x005F}},
    {0x221F, {0x2514, 0x004C}},
    {0x2302, {0x25B3, 0x005E}},                  // house
    {0x20A7, {0x0050}},                          // peseta
    {0x0192, {0x0066}},
    {0x2310, {0x00AC, 0x002D}},
    {0x2591, {0x2592, 0x003A}},                  // shades and blocks
    {0x2592, {0x2591, 0x2593, 0x0023}},
    {0x2593, {0x2592, 0x2588, 0x0023}},
    {0x2588, {0x25A0, 0x0023}},
    {0x25A0, {0x2588, 0x0023}},
    {0x03B1, {0x0061}},                          // Greek and mathematics
    {0x0393, {0x0072}},
    {0x03C0, {0x006E}},
    {0x03A3, {0x2211, 0x0045}},
    {0x03C3, {0x006F}},
    {0x00B5, {0x03BC, 0x0075}},
    {0x03C4, {0x0074}},
    {0x03A6, {0x00D8, 0x004F}},
    {0x0398, {0x004F}},
    {0x03A9, {0x2126, 0x004F}},
    {0x03B4, {0x00F0, 0x0064}},
    {0x221E, {0x0038}},
    {0x03C6, {0x00F8, 0x006F}},
    {0x03B5, {0x2208, 0x0065}},
    {0x2229, {0x006E}},
    {0x2261, {0x003D}},
    {0x2265, {0x003E}},
    {0x2264, {0x003C}},
    {0x2320, {0x0066}},
    {0x2321, {0x004A}},
    {0x2248, {0x007E}},
    {0x2219, {0x00B7, 0x2022}},
    {0x00B7, {0x2219, 0x002E}},
    {0x221A, {0x0076}},
    {0x207F, {0x006E}},
    {0x00B2, {0x0032}},
};
// clang-format on

// Box drawing: single and double lines fall back on each other, then on ASCII.
static uint32_t box_fallback(uint32_t c) {
    if (c < 0x2500 || c > 0x257F) return 0;
    if (c == 0x2502 || c == 0x2551) return 0x007C;
    if (c == 0x2500 || c == 0x2550) return 0x002D;
    return 0x002B;
}

// The half blocks are plain geometry: drawn here when the font lacks them. Returns false for
// every other character.
static bool half_block_row(uint32_t c, int row, int height, uint8_t& bits) {
    switch (c) {
        case 0x2580: bits = row < height / 2 ? 0xFF : 0x00; return true;   // upper half
        case 0x2584: bits = row >= height / 2 ? 0xFF : 0x00; return true;  // lower half
        case 0x258C: bits = 0xF0; return true;                             // left half
        case 0x2590: bits = 0x0F; return true;                             // right half
        default: return false;
    }
}

struct PsfFont {
    int glyph_count = 0;
    int height = 0;
    int width = 0;
    int glyph_bytes = 0;
    std::vector<uint8_t> glyphs;
    std::map<uint32_t, int> by_unicode;  // first glyph listed for each character
    bool has_table = false;
};

static bool read_all(const char* path, std::vector<uint8_t>& data) {
    gzFile in = gzopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "psf2font: cannot open %s\n", path);
        return false;
    }
    uint8_t chunk[16384];
    int got;
    while ((got = gzread(in, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
    int err = 0;
    const char* message = gzerror(in, &err);
    bool ok = got == 0 && err == Z_OK;
    if (!ok) std::fprintf(stderr, "psf2font: cannot read %s: %s\n", path, message);
    gzclose(in);
    return ok;
}

static uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void note_unicode(PsfFont& font, uint32_t c, int glyph) {
    font.by_unicode.emplace(c, glyph);  // keeps the first glyph named for c
}

// Decodes one UTF-8 character at data[i], advancing i; returns 0xFFFFFFFF when malformed.
static uint32_t next_utf8(const std::vector<uint8_t>& data, size_t& i, size_t end) {
    uint8_t b = data[i++];
    int more = b < 0x80             ? 0
               : (b & 0xE0) == 0xC0 ? 1
               : (b & 0xF0) == 0xE0 ? 2
               : (b & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0) return 0xFFFFFFFF;
    uint32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 0; k < more; ++k) {
        if (i >= end || (data[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = c << 6 | (data[i++] & 0x3F);
    }
    return c;
}

static bool parse_psf(const char* path, const std::vector<uint8_t>& data, PsfFont& font) {
    size_t table_at = 0;
    bool psf2 = false;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        uint8_t mode = data[2];
        font.glyph_count = (mode & 0x01) ? 512 : 256;
        font.height = data[3];
        font.width = 8;
        font.glyph_bytes = font.height;
        font.has_table = (mode & 0x06) != 0;
        table_at = 4 + size_t(font.glyph_count) * size_t(font.glyph_bytes);
        if (data.size() < table_at) {
            std::fprintf(stderr, "psf2font: %s: glyph data cut short\n", path);
            return false;
        }
        font.glyphs.assign(data.begin() + 4, data.begin() + long(table_at));
    } else if (data.size() >= 32 && le32(&data[0]) == 0x864AB572) {
        psf2 = true;
        uint32_t header_size = le32(&data[8]);
        uint32_t flags = le32(&data[12]);
        uint32_t count = le32(&data[16]);
        uint32_t glyph_bytes = le32(&data[20]);
        uint32_t height = le32(&data[24]);
        uint32_t width = le32(&data[28]);
        if (count == 0 || count > 65536 || height == 0 || height > 64 || width == 0 || width > 64 ||
            glyph_bytes != height * ((width + 7) / 8) || header_size < 32 ||
            header_size > data.size()) {
            std::fprintf(stderr, "psf2font: %s: implausible PSF2 header\n", path);
            return false;
        }
        font.glyph_count = int(count);
        font.height = int(height);
        font.width = int(width);
        font.glyph_bytes = int(glyph_bytes);
        font.has_table = (flags & 1) != 0;
        table_at = header_size + size_t(count) * glyph_bytes;
        if (data.size() < table_at) {
            std::fprintf(stderr, "psf2font: %s: glyph data cut short\n", path);
            return false;
        }
        font.glyphs.assign(data.begin() + long(header_size), data.begin() + long(table_at));
    } else {
        std::fprintf(stderr, "psf2font: %s is not a PSF font\n", path);
        return false;
    }

    if (!font.has_table) {
        // Without a table the glyphs stand in code order, which on a PC is code page 437.
        for (int g = 0; g < font.glyph_count && g < 256; ++g) note_unicode(font, kCp437[g], g);
        return true;
    }
    size_t i = table_at;
    const size_t end = data.size();
    for (int g = 0; g < font.glyph_count && i < end; ++g) {
        bool in_sequence = false;  // combining sequences name no single character
        if (!psf2) {
            while (i + 1 < end) {
                uint32_t c = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8;
                i += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE)
                    in_sequence = true;
                else if (!in_sequence)
                    note_unicode(font, c, g);
            }
        } else {
            while (i < end) {
                if (data[i] == 0xFF) {
                    ++i;
                    break;
                }
                if (data[i] == 0xFE) {
                    ++i;
                    in_sequence = true;
                    continue;
                }
                uint32_t c = next_utf8(data, i, end);
                if (c == 0xFFFFFFFF) {
                    std::fprintf(stderr, "psf2font: %s: malformed Unicode table\n", path);
                    return false;
                }
                if (!in_sequence) note_unicode(font, c, g);
            }
        }
    }
    return true;
}

static bool load_font(const char* path, int want_height, PsfFont& font) {
    std::vector<uint8_t> data;
    if (!read_all(path, data) || !parse_psf(path, data, font)) return false;
    if (font.height != want_height || font.width > 8) {
        std::fprintf(stderr, "psf2font: %s is %d x %d; an %d x %d font is needed\n", path,
                     font.width, font.height, 8, want_height);
        return false;
    }
    return true;
}

static int glyph_for(const PsfFont& font, uint32_t c) {
    auto it = font.by_unicode.find(c);
    return it == font.by_unicode.end() ? -1 : it->second;
}

// The glyph drawn for byte code `code`, and the character it really shows (for the report).
static int choose_glyph(const PsfFont& font, int code, uint32_t& shown) {
    uint32_t wanted = kCp437[code];
    shown = wanted;
    int g = glyph_for(font, wanted);
    if (g >= 0) return g;
    for (const Fallback& f : kFallbacks) {
        if (f.wanted != wanted) continue;
        for (uint32_t alt : f.instead) {
            if (alt == 0) break;
            if ((g = glyph_for(font, alt)) >= 0) {
                shown = alt;
                return g;
            }
        }
    }
    if (uint32_t box = box_fallback(wanted)) {
        if ((g = glyph_for(font, box)) >= 0) {
            shown = box;
            return g;
        }
    }
    for (uint32_t last : {0xFFFDu, uint32_t('?')}) {
        if ((g = glyph_for(font, last)) >= 0) {
            shown = last;
            return g;
        }
    }
    shown = 0x20;
    return -1;  // blank
}

static void write_table(FILE* out, const PsfFont& font, const char* name, bool report,
                        const char* path) {
    std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, font.height);
    for (int code = 0; code < 256; ++code) {
        uint32_t shown = 0;
        int g = choose_glyph(font, code, shown);
        uint8_t half = 0;
        bool drawn_here =
            glyph_for(font, kCp437[code]) < 0 && half_block_row(kCp437[code], 0, font.height, half);
        if (drawn_here) shown = kCp437[code];
        if (report && shown != kCp437[code])
            std::fprintf(stderr, "%s: code %02X U+%04X drawn as U+%04X\n", path, code,
                         unsigned(kCp437[code]), unsigned(shown));
        std::fprintf(out, "    {");
        for (int row = 0; row < font.height; ++row) {
            // Rows wider than one byte keep their leftmost 8 pixels; bit 7 is the leftmost.
            uint8_t bits = g < 0 ? 0
                                 : font.glyphs[size_t(g) * size_t(font.glyph_bytes) +
                                               size_t(row) * size_t((font.width + 7) / 8)];
            if (drawn_here) half_block_row(kCp437[code], row, font.height, bits);
            if (font.width < 8) bits &= uint8_t(0xFF << (8 - font.width));
            std::fprintf(out, "%s0x%02X", row ? ", " : "", bits);
        }
        std::fprintf(out, "},  // %02X U+%04X\n", code, unsigned(kCp437[code]));
    }
    std::fprintf(out, "};\n");
}

static const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int main(int argc, char** argv) {
    bool report = argc == 5 && std::strcmp(argv[4], "--report") == 0;
    if (argc != 4 && !report) {
        std::fprintf(stderr, "usage: psf2font FONT8.psf[.gz] FONT14.psf[.gz] OUT.cpp [--report]\n");
        return 2;
    }
    PsfFont font8, font14;
    if (!load_font(argv[1], 8, font8) || !load_font(argv[2], 14, font14)) return 1;

    std::string temp = std::string(argv[3]) + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "psf2font: cannot create %s\n", temp.c_str());
        return 1;
    }
    std::fprintf(
        out, "// font_data.cpp -- the 8 x 8 and 8 x 14 glyphs, made by psf2font from %s and %s\n",
        base_name(argv[1]), base_name(argv[2]));
    std::fprintf(out, "#include \"platform/screen.h\"\n\nnamespace glyph {\n\n");
    write_table(out, font8, "kFont8x8", report, argv[1]);
    std::fprintf(out, "\n");
    write_table(out, font14, "kFont8x14", report, argv[2]);
    std::fprintf(out, "\n}  // namespace glyph\n");
    bool ok = std::ferror(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), argv[3]) != 0) {
        std::fprintf(stderr, "psf2font: cannot write %s\n", argv[3]);
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
