#!/usr/bin/env bash
# menu_doc_test.sh -- GLYPHMNU.DOC, the document the demonstration names, as built beside the
# sample library: a DOS text file (ASCII, CR LF line ends, at most 80 columns), holding every
# numbered message of the icon menu with its number and the parameter file's messages as the code
# has them, and an example that compiles and links against the installed kit.
# Usage: menu_doc_test.sh DOC SOURCE_DIR BUILD_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes.
# SPDX-License-Identifier: MIT
set -euo pipefail
doc=$1
source=$(realpath "$2")
build=$(realpath "$3")
extra_flags=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-menu-doc.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "menu_doc_test: $*" >&2
    failures=$((failures + 1))
}

[ -s "$doc" ] || { echo "menu_doc_test: $doc is missing or empty" >&2; exit 1; }

# ---- the form of a DOS text file
LC_ALL=C grep -naP '[^\x20-\x7e\r]' "$doc" >"$work/odd" && fail "characters other than printable ASCII: $(head -n 3 "$work/odd")"
LC_ALL=C grep -nav $'\r$' "$doc" >"$work/bare" && fail "lines without CR LF: $(head -n 3 "$work/bare")"
[ "$(tail -c 2 "$doc" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the last line has no CR LF"
tr -d '\r' <"$doc" >"$work/doc.txt"
awk 'length > 80 { print FNR ": " length " columns" }' "$work/doc.txt" >"$work/wide"
[ ! -s "$work/wide" ] || fail "lines wider than 80 columns: $(head -n 3 "$work/wide")"

# True when the document holds the text $1 (fixed, within a line).
has() { grep -qF -- "$1" "$work/doc.txt"; }

# ---- every numbered message, as the code's table of them has it: "    CODE   MESSAGE"
messages=0
while IFS=$'\t' read -r code message; do
    [ -n "$message" ] || continue
    messages=$((messages + 1))
    grep -qxF -- "    $code   $message" "$work/doc.txt" || fail "error $code \"$message\" is not listed"
done < <(awk '/kMenuMessages\[/ { inside = 1; code = -1; next }
              inside && /^};/ { inside = 0 }
              inside && /"/ { code++; match($0, /"[^"]*"/); print code "\t" substr($0, RSTART + 1, RLENGTH - 2) }' \
    "$source/common/icon_menu.cpp")
[ "$messages" -ge 5 ] || fail "only $messages messages were found in common/icon_menu.cpp"

# ---- the other texts a user meets, each taken from the code that writes it
texts() { grep -o "\"$1[^\"]*\"" "$2" | sed 's/^"//; s/"$//; s/ *$//'; }
while IFS= read -r text; do
    [ -n "$text" ] || continue
    has "$text" || fail "the text \"$text\" of the code is not in the document"
done < <(
    texts 'Program halted' "$source/common/icon_menu.cpp"
    texts 'Press any key' "$source/common/icon_menu.cpp"
    texts 'Icon data file cannot' "$source/common/icon_menu.cpp"
    texts 'No such file' "$source/demo/params.cpp"
    texts 'Aborting' "$source/demo/params.cpp"
    texts 'its first line' "$source/demo/params.cpp"
    texts '    A: User input' "$source/demo/params.cpp"
    texts 'Selected icon' "$source/demo/demo.cpp"
    texts 'glyphtry.dat' "$source/demo/params.cpp"
)
grep -qF '(See details in GLYPHMNU.DOC file.)"' "$source/demo/params.cpp" ||
    fail "the demonstration no longer names GLYPHMNU.DOC"

# ---- the example, against the installed kit alone
awk '/^    #include <glyph\// { on = 1 } /^RunProgram starts/ { on = 0 } on' "$work/doc.txt" |
    sed 's/^    //' >"$work/mymenu.cpp"
grep -q 'int main' "$work/mymenu.cpp" || fail "no example program was found"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
[ -f "$prefix/share/doc/glyph/GLYPHMNU.DOC" ] || fail "GLYPHMNU.DOC is not installed under share/doc/glyph"
cmp -s "$doc" "$prefix/share/doc/glyph/GLYPHMNU.DOC" || fail "the installed GLYPHMNU.DOC differs"
# shellcheck disable=SC2086,SC2046
g++ -std=c++17 -Wall -Wextra -Werror $extra_flags -o "$work/mymenu" "$work/mymenu.cpp" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs glyph) \
    >"$work/compile.log" 2>&1 || fail "the example does not build: $(head -n 20 "$work/compile.log")"
[ "$failures" = 0 ]
