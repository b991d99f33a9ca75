#!/usr/bin/env bash
# consumer_test.sh -- the installed kit as a stranger uses it, from an install prefix and nothing of
# the tree, every program built with `pkg-config --cflags --libs glyph` under strict warnings:
#   - the complete example of glyph(3), taken from the installed page's text, builds and behaves as
#     the page says: its usage, a file that is no library, no display, and on its own Xvfb a click
#     on its second icon prints "icon 2";
#   - consumer.cpp calls what glyph.hpp promises: the version (the macros, glyph::version() and
#     pkg-config's), a library made, saved, loaded and refused, the headers the installed glyphlib
#     exports of the sample library used with glyph.hpp alone by the code their comments give,
#     the page's open_library on a missing file, a short one and a folder, a session and the
#     menus that fit on its screen and those that do not, and no display.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes; its folder is removed either way.
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
extra_flags=${3:-}
export LSAN_OPTIONS="suppressions=$source/tests/system_leaks.supp"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-consumer.XXXXXX")
pick_pid=
cleanup() {
    [ -z "$pick_pid" ] || kill "$pick_pid" 2>/dev/null || true
    stop_xvfb 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "consumer_test: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
rm "$work/install.log"
pc_dir=$(dirname "$(find "$prefix" -name glyph.pc)")
libdir=$(dirname "$pc_dir")
version=$(PKG_CONFIG_PATH=$pc_dir pkg-config --modversion glyph)
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs glyph)
strict=(-std=c++17 -Wall -Wextra -Wpedantic -Werror)
export LD_LIBRARY_PATH=$libdir
sample=$prefix/share/glyph/glyphtry.dat

# ---- the manual's examples, from the installed page: literal display $1 of EXAMPLES, its roff
# escapes (\e, \&) undone. The first is a program, the third a function.
page=$prefix/share/man/man3/glyph.3.gz
[ -f "$page" ] || fail "glyph(3) is not installed as share/man/man3/glyph.3.gz"
page_example() {
    zcat "$page" | awk -v wanted="$1" '/^\.Sh / { examples = /^\.Sh EXAMPLES/ }
        examples && /^\.Ed/ { shown = 0 } shown && count == wanted { print }
        examples && /^\.Bd -literal/ { shown = 1; count++ }' | sed 's/\\e/\\/g; s/\\&//g'
}
page_example 1 >"$work/pick.cpp"
page_example 3 >"$work/page_function.inc"
grep -q '^int main' "$work/pick.cpp" || fail "glyph(3) holds no example program"
grep -q '^bool open_library' "$work/page_function.inc" || fail "glyph(3) holds no open_library"
# shellcheck disable=SC2086
g++ "${strict[@]}" $extra_flags -o "$work/pick" "$work/pick.cpp" $flags 2>"$work/pick-build.log" ||
    fail "the example of glyph(3) does not build with pkg-config"
rc=0
"$work/pick" >/dev/null 2>"$work/pick.err" || rc=$?
[ "$rc" = 2 ] && grep -qx "usage: pick LIBRARY" "$work/pick.err" ||
    fail "pick without its argument ended with $rc: $(cat "$work/pick.err")"
head -c 1919 "$sample" >"$work/short.dat"
rc=0
"$work/pick" "$work/short.dat" >/dev/null 2>"$work/pick.err" || rc=$?
[ "$rc" = 1 ] && grep -q "^pick: $work/short.dat: not an icon library" "$work/pick.err" ||
    fail "pick of a short file ended with $rc: $(cat "$work/pick.err")"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY "$work/pick" "$sample" </dev/null >/dev/null 2>"$work/pick.err" ||
    rc=$?
[ "$rc" = 1 ] && grep -q "^pick: no graphics display could be opened" "$work/pick.err" ||
    fail "pick without a display ended with $rc: $(cat "$work/pick.err")"
rm "$work/pick.err"

# ---- a stranger's program; glyphlib's headers of the sample library, and the code of their comments
"$prefix/bin/glyphlib" export "$sample" -o "$work/icons.h" --name icons >"$work/export.log" 2>&1 &&
    "$prefix/bin/glyphlib" export "$sample" --icon 7 -o "$work/icon7.h" --name icon7 \
        >>"$work/export.log" 2>&1 || fail "the installed glyphlib does not export headers"
rm "$work/export.log"
{
    echo 'glyph::Library from_library_form(bool& ok) {'
    sed -n 's|^//     ||p' "$work/icons.h"
    echo 'ok = read;'
    echo 'return library;'
    echo '}'
    echo 'bool into_icon_form(glyph::Library& library) {'
    sed -n 's|^//     ||p' "$work/icon7.h"
    echo 'return read;'
    echo '}'
} >"$work/header_code.inc"
grep -q 'library.read' "$work/header_code.inc" || fail "the headers' comments hold no code"
# shellcheck disable=SC2086
g++ "${strict[@]}" $extra_flags -I"$work" -o "$work/consumer" "$source/tests/package/consumer.cpp" \
    $flags 2>"$work/consumer-build.log" || fail "consumer.cpp does not build with pkg-config"
rm "$work/consumer-build.log"
mkdir "$work/files"
"$work/consumer" files "$sample" "$work/files" "$version" 2>"$work/files.log" ||
    fail "the library calls"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/consumer" no-display </dev/null 2>"$work/no-display.log" ||
    fail "without a display"
rm "$work/files.log" "$work/no-display.log"

# ---- on a display of their own
# shellcheck source=../support/private_display.sh
. "$source/tests/support/private_display.sh"
start_xvfb 1280x1024
"$work/consumer" session </dev/null 2>"$work/session.log" || fail "the session and its menus"
rm "$work/session.log"

# The example's menu: a click on its second icon (screen pixels 11 to 34, 36 to 55) prints its
# number. A click made before the menu waits is not seen, so it clicks again until pick ends.
# shellcheck source=../support/window_picture.sh
. "$source/tests/support/window_picture.sh"
"$work/pick" "$sample" </dev/null >"$work/pick.out" 2>"$work/pick.log" &
pick_pid=$!
wait_for "the window of pick" find_window '^pick$'
rc=
for _ in $(seq 20); do
    click_at 22 45
    if ! kill -0 "$pick_pid" 2>/dev/null; then
        rc=0
        wait "$pick_pid" || rc=$?
        pick_pid=
        break
    fi
done
[ -n "$rc" ] || fail "pick did not end after the clicks"
[ "$rc" = 0 ] && [ "$(cat "$work/pick.out")" = "icon 2" ] ||
    fail "pick ended with $rc after a click on its second icon, printing: $(head -c 200 "$work/pick.out")"
