// quote.h -- names shown to a person: one that a terminal would act on (control characters,
// bytes that are no UTF-8, characters that turn the text's direction) is shown quoted as a shell
// reads it back, the way ls and the other core utilities show such names
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// Room for a name of 4,096 bytes that is all escapes (4 characters a byte), and the quotes.
constexpr int kQuotedNameBytes = 4096 * 4 + 8;

// A name made safe to show, when it needed it.
struct QuotedName {
    char text[kQuotedNameBytes];
};

// True when `name` holds something a terminal would act on or show otherwise than the name: a
// control character (0 to 31, 127, and U+0080 to U+009F), a byte that starts no UTF-8 character
// or is not one (an overlong form, a surrogate, past U+10FFFF), or a character that turns the
// direction of the text around it (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069)
// or ends its line (U+2028, U+2029).
bool NameNeedsQuoting(const char* name);

// The name as it is shown: `name` itself when it needs no quoting (null shows as ""), else, in
// `quoted`, the whole name between $' and ', each such character's bytes as \a \b \t \n \v \f \r
// or three octal digits (\033), and \\ and \' for a backslash and a quote: the word a shell
// (bash, zsh, ksh) reads back as the name. A name too long for `quoted` is cut between characters
// and ends in '... instead. Safe to call from several threads, each with its own `quoted`.
const char* QuoteName(const char* name, QuotedName& quoted);

}  // namespace glyph
