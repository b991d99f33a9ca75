// cpp_name.cpp -- the C++ names of what export writes: made from the file's name, or checked
// SPDX-License-Identifier: MIT
#include "glyphlib/cpp_name.h"

#include <cstdio>
#include <cstring>

// The words C++ keeps for itself, the kit's namespace, and the names of its types and constants.
static bool is_reserved_word(const char* name) {
    // The last five entries are no keywords. `main` cannot name a global variable, and `glyph`
    // would clash with the namespace that the exported header's own `glyph::IconRecord` needs. A
    // type or constant added to the kit's header that a user's constant could collide with belongs
    // here too.
    static const char* const kWords[] = {"alignas",
                                         "alignof",
                                         "and",
                                         "and_eq",
                                         "asm",
                                         "auto",
                                         "bitand",
                                         "bitor",
                                         "bool",
                                         "break",
                                         "case",
                                         "catch",
                                         "char",
                                         "char8_t",
                                         "char16_t",
                                         "char32_t",
                                         "class",
                                         "compl",
                                         "concept",
                                         "const",
                                         "consteval",
                                         "constexpr",
                                         "constinit",
                                         "const_cast",
                                         "continue",
                                         "co_await",
                                         "co_return",
                                         "co_yield",
                                         "decltype",
                                         "default",
                                         "delete",
                                         "do",
                                         "double",
                                         "dynamic_cast",
                                         "else",
                                         "enum",
                                         "explicit",
                                         "export",
                                         "extern",
                                         "false",
                                         "float",
                                         "for",
                                         "friend",
                                         "goto",
                                         "if",
                                         "inline",
                                         "int",
                                         "long",
                                         "mutable",
                                         "namespace",
                                         "new",
                                         "noexcept",
                                         "not",
                                         "not_eq",
                                         "nullptr",
                                         "operator",
                                         "or",
                                         "or_eq",
                                         "private",
                                         "protected",
                                         "public",
                                         "register",
                                         "reinterpret_cast",
                                         "requires",
                                         "return",
                                         "short",
                                         "signed",
                                         "sizeof",
                                         "static",
                                         "static_assert",
                                         "static_cast",
                                         "struct",
                                         "switch",
                                         "template",
                                         "this",
                                         "thread_local",
                                         "throw",
                                         "true",
                                         "try",
                                         "typedef",
                                         "typeid",
                                         "typename",
                                         "union",
                                         "unsigned",
                                         "using",
                                         "virtual",
                                         "void",
                                         "volatile",
                                         "wchar_t",
                                         "while",
                                         "xor",
                                         "xor_eq",
                                         "main",
                                         "glyph",
                                         "IconRecord",
                                         "kLibraryIcons",
                                         "kIconRecordBytes"};
    // The whole word must match, in the same case: "class" is reserved, while "Class" and
    // "class_icons" are not.
    for (const char* word : kWords)
        if (std::strcmp(name, word) == 0) return true;
    return false;
}

// Plain ASCII ranges, whatever the locale: an accented letter in UTF-8 is a run of bytes that
// count as neither letter nor digit, so it cannot enter a C++ name.
static bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Judges a name the user gave and never alters it, unlike NameFromFile, which mends what it gets.
// An empty name fails at once, its first character being the terminator. Standard names such as
// those of macros are not looked for here: the caller asks IsStandardName as well.
bool IsUsableName(const char* name) {
    if (!is_letter(name[0]) || int(std::strlen(name)) > kNameMax) return false;
    for (const char* c = name; *c; ++c) {
        if (!is_letter(*c) && !is_digit(*c) && *c != '_') return false;
        // C++ reserves names with two underscores together for the implementation. Looking at c[1]
        // is within bounds even at the last character, where it is the terminator. So "a_b" and
        // "a_" pass and "a__b" fails.
        if (c[0] == '_' && c[1] == '_') return false;
    }
    // Last, so that the word list is searched only for names of the right shape.
    return !is_reserved_word(name);
}

// Works in three steps: cut the folder and suffix off, squeeze the rest into `kept`, then join the
// fallback where `kept` cannot stand alone. There is no failure to report: any file name yields
// some name, if need be the fallback itself. The array reference makes `sizeof name` the full 201
// bytes, which the snprintf calls below rely on; with a plain pointer it would be the size of the
// pointer.
void NameFromFile(const char* out, const char* fallback, char (&name)[kNameMax + 1]) {
    const char* slash = std::strrchr(out, '/');
    const char* base = slash ? slash + 1 : out;
    const char* dot = std::strrchr(base, '.');
    // The suffix starts at the last dot, so "icons.v2.h" leaves "icons.v2", which becomes
    // icons_v2. A dot that opens the name starts no suffix: ".h" stays whole and gives h.
    int length = dot && dot > base ? int(dot - base) : int(std::strlen(base));
    if (std::strcmp(out, "-") == 0) length = 0;
    // Letters and digits kept, every run of other characters one underscore, none at either end.
    char kept[kNameMax - 15];
    // `kept` holds at most 184 characters, less than kNameMax, so that the longest joined name
    // still fits: "icons", an underscore and 184 characters make 190 of the 200 allowed. A longer
    // fallback than the callers' would eat into that margin.
    int n = 0;
    // Takes "my--icons-" to "my_icons_": the second dash adds nothing because an underscore
    // already stands last. The n > 0 test drops such characters at the start, and the loop after
    // this one trims the end, leaving my_icons. A file name too long for `kept` is cut without
    // notice.
    for (int i = 0; i < length && n < int(sizeof kept) - 1; ++i) {
        const bool plain = is_letter(base[i]) || is_digit(base[i]);
        if (plain)
            kept[n++] = base[i];
        else if (n > 0 && kept[n - 1] != '_')
            kept[n++] = '_';
    }
    while (n > 0 && kept[n - 1] == '_') --n;
    kept[n] = '\0';
    // The order matters: kept[0] means something only when n is not 0, and the word checks are for
    // names that begin with a letter. The fallback goes in front of a digit, since a name may not
    // start with one ("2024" becomes icons_2024), but behind a reserved word, where any addition
    // makes it a different word ("new" becomes new_icons). A name of nothing but signs, as in
    // "---.h", leaves the fallback alone.
    if (n == 0)
        std::snprintf(name, sizeof name, "%s", fallback);
    else if (!is_letter(kept[0]))
        std::snprintf(name, sizeof name, "%s_%s", fallback, kept);
    else if (is_reserved_word(kept) || IsStandardName(kept))
        std::snprintf(name, sizeof name, "%s_%s", kept, fallback);
    else
        std::snprintf(name, sizeof name, "%s", kept);
}
