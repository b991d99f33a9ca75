// convert.cpp -- glyphlib's conversions: dump, build, export and import
// SPDX-License-Identifier: MIT
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "glyphlib/command.h"
#include "glyphlib/cpp_name.h"
#include "glyphlib/library_file.h"
#include "platform/quote.h"

// Four commands move icons between a library file and its other forms: text, PNG, XBM, PBM and a
// C++ header. Their arguments are judged first, then the input is read and decoded whole, and only
// then does output begin, so a faulty input stops a command before it writes. Dump and export
// gather their result in TheOutput, which OutputReset must empty before a writer appends to it,
// and send it off in their last step; build and import hand a complete IconLibrary to SaveLibrary.
// A check that returns false has left the exit code in `code`, which the command returns.
int DumpCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 1, 1, code)) return code;
    static IconLibrary library;
    if (!LoadOrReport(arguments.positional[0], library, code)) return code;
    OutputReset();
    WriteTextLibrary(library);
    return FinishOnStandardOutput(kExitOk);
}

// The reverse of DumpCommand: the text is parsed into all 32 icons before SaveLibrary is called,
// so a fault in any line ends the command with the output still untouched.
int BuildCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 1, 1, code)) return code;
    const char* out = arguments.values[kOptionOut];
    // UsageError's message is a format with one word to fill in; a message without such a word
    // ends in %s and is given "".
    if (!out) return UsageError("the library to make is missing (-o LIBRARY)%s", "");
    if (!BinaryOutputAllowed(arguments, out, "a library", code)) return code;
    const char* source = arguments.positional[0];
    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(source, bytes, length, why)) return Trouble(InputName(source), why.text);
    static IconLibrary library;
    if (!ReadTextLibrary(reinterpret_cast<const char*>(bytes), length, library, why))
        return Trouble(InputName(source), why.text);
    if (!SaveLibrary(out, library, why))
        return Trouble(NamesStandardOutput(out) ? "standard output" : out, why.text);
    return kExitOk;
}

// kFormatNone doubles as the answer "not recognised" of the two lookups below; ExportCommand turns
// it into a usage error before anything is loaded.
enum ExportFormat {
    kFormatNone,
    kFormatPng,
    kFormatXbm,
    kFormatHeader,
    kFormatPbm,
    kFormatPlainPbm
};

// Matches the value of --format in any case. It tells raw from plain PBM, which a suffix cannot:
// .pbm always means raw, so plain PBM is had only through --format pbm-plain.
static ExportFormat format_named(const char* name) {
    if (strcasecmp(name, "png") == 0) return kFormatPng;
    if (strcasecmp(name, "xbm") == 0) return kFormatXbm;
    if (strcasecmp(name, "c") == 0) return kFormatHeader;
    if (strcasecmp(name, "pbm") == 0) return kFormatPbm;
    if (strcasecmp(name, "pbm-plain") == 0) return kFormatPlainPbm;
    return kFormatNone;
}

// The format a suffix names, in any case: .png, .xbm, .pbm (raw), and .h, .hpp or .hh for a
// header.
static ExportFormat format_of_suffix(const char* out) {
    const char* dot = std::strrchr(out, '.');
    const char* slash = std::strrchr(out, '/');
    // A dot before the last slash belongs to a folder: "icons.d/sheet" has no suffix. Nor has "-",
    // so an export to standard output needs --format.
    if (!dot || (slash && slash > dot)) return kFormatNone;
    if (strcasecmp(dot, ".png") == 0) return kFormatPng;
    if (strcasecmp(dot, ".xbm") == 0) return kFormatXbm;
    if (strcasecmp(dot, ".pbm") == 0) return kFormatPbm;
    for (const char* header : {".h", ".hpp", ".hh"})
        if (strcasecmp(dot, header) == 0) return kFormatHeader;
    return kFormatNone;
}

// Settles format, scale and name before the library is loaded, then picks the writer by format and
// by `number`. Options that the chosen format has no use for are refused rather than ignored,
// which is why the format must be known before --scale and --name are looked at.
int ExportCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 1, 1, code)) return code;
    const char* out = arguments.values[kOptionOut];
    if (!out) return UsageError("the file to write is missing (-o OUT)%s", "");
    // Zero means the whole library: icons count from 1 and records[0] is unused, so no icon is
    // lost to this. Every later `number ?` rests on it.
    int number = 0;
    if (OptionGiven(arguments, kOptionIcon) &&
        !ParseIconNumber(arguments.values[kOptionIcon], number, code))
        return code;
    ExportFormat format = kFormatNone;
    // A given --format wins and the suffix is not consulted: "--format c -o icons.txt" writes a
    // header.
    if (OptionGiven(arguments, kOptionFormat)) {
        format = format_named(arguments.values[kOptionFormat]);
        if (format == kFormatNone)
            return UsageError("unknown format %s (png, pbm, pbm-plain, xbm or c)",
                              arguments.values[kOptionFormat]);
    } else {
        format = format_of_suffix(out);
        if (format == kFormatNone)
            return UsageError(
                "cannot tell the format from the name %s: give --format png, pbm, pbm-plain, xbm "
                "or c",
                out);
    }
    int scale = 1;
    const bool pbm = format == kFormatPbm || format == kFormatPlainPbm;
    if (OptionGiven(arguments, kOptionScale)) {
        // The XBM and header writers take no scale, so accepting one here would silently drop it.
        if (format != kFormatPng && !pbm)
            return UsageError("--scale is for PNG and PBM only%s", "");
        if (!ParseScale(arguments.values[kOptionScale], scale, code)) return code;
    }
    char name[kNameMax + 1];
    if (OptionGiven(arguments, kOptionName)) {
        if (format == kFormatPng || pbm) return UsageError("--name is for XBM and C++ only%s", "");
        if (!IsUsableName(arguments.values[kOptionName]))
            return UsageError(
                "--name %s is no usable C++ name: a letter, then letters, digits and single "
                "underscores, and no keyword",
                arguments.values[kOptionName]);
        // Asked only once the name is known to be well formed, so that each kind of refusal has
        // its own message.
        if (IsStandardName(arguments.values[kOptionName]))
            return UsageError(
                "--name %s is no usable C++ name: the C and C++ standard headers define it (a "
                "macro, a type, an object or a function), which a header's constant cannot be "
                "beside",
                arguments.values[kOptionName]);
        std::snprintf(name, sizeof name, "%s", arguments.values[kOptionName]);
    } else {
        // The fallback tells one icon from a whole library: "2024.h" gives icon_2024 with --icon
        // and icons_2024 without. PNG and PBM get a name too, which their writers do not take.
        NameFromFile(out, number ? "icon" : "icons", name);
    }
    // Only PNG and raw PBM hold binary data; plain PBM, XBM and the header are text and skip this
    // check.
    if (format == kFormatPng && !BinaryOutputAllowed(arguments, out, "a PNG image", code))
        return code;
    if (format == kFormatPbm && !BinaryOutputAllowed(arguments, out, "a raw PBM image", code))
        return code;
    static IconLibrary library;
    const char* source = arguments.positional[0];
    if (!LoadOrReport(source, library, code)) return code;

    OutputReset();
    Reason why;
    static QuotedName quoted;
    const char* shown_source = QuoteName(InputName(source), quoted);
    switch (format) {
        case kFormatPng:
            // The PNG writers can fail partway. What they appended then stays in TheOutput and is
            // dropped, since the return skips FinishOn.
            if (!(number ? WritePngIcon(library.records[number], scale, why)
                         : WritePngSheet(library, scale, why)))
                return Trouble(out, why.text);
            break;
        case kFormatXbm:
            if (number) {
                WriteXbmIcon(library.records[number], name);
            } else {
                for (int n = 1; n <= kLibraryIcons; ++n) {
                    // Room for the longest name and its number: 200 characters, "_32" and the
                    // terminator make 204 of the 208 bytes. An export named "icons" holds icons_1
                    // to icons_32.
                    char numbered[kNameMax + 8];
                    std::snprintf(numbered, sizeof numbered, "%s_%d", name, n);
                    WriteXbmIcon(library.records[n], numbered);
                }
            }
            break;
        case kFormatHeader:
            if (number)
                WriteHeaderIcon(library.records[number], number, name, shown_source);
            else
                WriteHeaderLibrary(library, name, shown_source);
            break;
        case kFormatPbm:
        case kFormatPlainPbm:
            if (number)
                WritePbmIcon(library.records[number], scale, format == kFormatPlainPbm);
            else
                WritePbmSheet(library, scale, format == kFormatPlainPbm);
            break;
        // Cannot be reached, as both ways of choosing a format return on kFormatNone; it completes
        // the switch over the enum.
        case kFormatNone: break;
    }
    return FinishOn(out);
}

// Replaces one icon of a library and saves the whole library again. The image is decoded into a
// local record before the target is looked at, so a bad image leaves the target as it was.
int ImportCommand(const Arguments& arguments) {
    int code = kExitOk;
    if (!CheckPositionalCount(arguments, 2, 2, code)) return code;
    // The image and the library may each be "-", but standard input can be read only once.
    if (!CheckStandardInputOnce(arguments.positional, 2, code)) return code;
    if (!OptionGiven(arguments, kOptionIcon))
        return UsageError("the icon to set is missing (--icon N)%s", "");
    int number = 0;
    if (!ParseIconNumber(arguments.values[kOptionIcon], number, code)) return code;
    // Zero lets the readers accept any magnification they know; a given --scale holds them to that
    // one. Export's default is 1 instead, as a writer needs a definite size.
    int scale = 0;
    if (OptionGiven(arguments, kOptionScale) &&
        !ParseScale(arguments.values[kOptionScale], scale, code))
        return code;
    const char* image = arguments.positional[0];
    const char* target = arguments.positional[1];
    const bool filter = std::strcmp(target, "-") == 0;  // library in, library out
    if (filter && !BinaryOutputAllowed(arguments, "-", "a library", code)) return code;

    const unsigned char* bytes;
    int length;
    Reason why;
    if (!ReadWholeFile(image, bytes, length, why)) return Trouble(InputName(image), why.text);
    IconRecord record;
    // The content decides, not the file's name, so a PNG called icon.xbm is still read as a PNG.
    switch (ImageKindOf(bytes, length)) {
        case kImagePng:
            if (!ReadPngIcon(bytes, length, record, why, scale))
                return Trouble(InputName(image), why.text);
            break;
        case kImageXbm:
            if (!ReadXbmIcon(reinterpret_cast<const char*>(bytes), length, record, why, scale))
                return Trouble(InputName(image), why.text);
            break;
        case kImagePbm:
            if (!ReadPbmIcon(bytes, length, record, why, scale))
                return Trouble(InputName(image), why.text);
            break;
        case kImageUnknown:
            return Trouble(InputName(image), length == 0
                                                 ? "an empty file, not a PNG, XBM or PBM image"
                                                 : "not a PNG, XBM or PBM image");
    }
    // A library that does not exist yet (or that a link names but is not there) starts as 32
    // blank icons.
    static IconLibrary library;
    struct stat info;
    // Only ENOENT counts as "not there yet". Another failure of stat, such as a folder that may
    // not be searched, goes to LoadOrReport instead of being taken for a new library, which would
    // put 31 blank icons in place of the user's. errno is read only after stat has failed, with no
    // call between that could change it.
    if (filter || stat(target, &info) == 0 || errno != ENOENT) {
        if (!LoadOrReport(target, library, code)) return code;
    } else {
        std::memset(&library, 0, sizeof library);
    }
    // The other 31 icons keep what was loaded, or stay blank in a new library.
    library.records[number] = record;
    if (!SaveLibrary(target, library, why))
        return Trouble(filter ? "standard output" : target, why.text);
    return kExitOk;
}
