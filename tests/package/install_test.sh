#!/usr/bin/env bash
# install_test.sh -- installs the kit into a folder of its own, then checks it as another project
# sees it: every installed header compiles with only the installed include folders, the example
# examples/menu builds against that prefix alone (CMake package and pkg-config), and runs on its
# own Xvfb, where a click on its second icon must print that choice.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes; its folder is removed either way.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
extra_flags=${3:-}
# Under the sanitizers, a leak in the system's display libraries is not the kit's.
export LSAN_OPTIONS="suppressions=$source/tests/system_leaks.supp"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-install.XXXXXX")
xvfb_pid=
menu_pid=
cleanup() {
    [ -z "$menu_pid" ] || kill "$menu_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "install_test: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"

# No installed header may lean on a header that stayed in the tree.
includes=(-I"$prefix/include" -I"$prefix/include/glyph")
[ -f "$prefix/include/glyph/common/icon_menu.h" ] || fail "include/glyph/common/icon_menu.h is not installed"
for header in "$prefix"/include/glyph/*/*.h; do
    name=${header#"$prefix"/include/}
    echo "#include <$name>" | g++ -std=c++17 -fsyntax-only "${includes[@]}" -x c++ - \
        2>>"$work/headers.log" || fail "the installed $name does not compile on its own"
done
for file in share/glyph/glyphtry.dat share/glyph/sample_icons.txt; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The example as another project builds it: the installed package and nothing of the build tree.
cmake -S "$source/examples/menu" -B "$work/menu" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON -DCMAKE_CXX_FLAGS="$extra_flags" \
    >"$work/configure.log" 2>&1 || fail "the example does not configure against the prefix"
glyph_dir=$(sed -n 's/^glyph_DIR:PATH=//p' "$work/menu/CMakeCache.txt")
[ "${glyph_dir#"$prefix"/}" != "$glyph_dir" ] || fail "the example found glyph in $glyph_dir"
cmake --build "$work/menu" >"$work/build.log" 2>&1 || fail "the example does not build"

# The same program through pkg-config; with no display it must say so and end with 1.
pc_dir=$(dirname "$(find "$prefix" -name glyph.pc)")
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 $extra_flags -o "$work/menu-pc" "$source/examples/menu/main.cpp" \
    -DGLYPH_SAMPLE_LIBRARY="\"$prefix/share/glyph/glyphtry.dat\"" \
    $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs glyph) 2>"$work/pkg-config.log" ||
    fail "the example does not build with pkg-config --cflags --libs glyph"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY "$work/menu-pc" </dev/null >"$work/no-display.log" 2>&1 || rc=$?
[ "$rc" = 1 ] && grep -q "no graphics display" "$work/no-display.log" ||
    fail "without a display the pkg-config build ended with $rc"

# ---- the example on its own display
# shellcheck source=../support/private_display.sh
. "$source/tests/support/private_display.sh"
start_xvfb 1280x1024

"$work/menu/menu" </dev/null >"$work/menu.out" 2>"$work/menu.log" &
menu_pid=$!

# shellcheck source=../support/window_picture.sh
. "$source/tests/support/window_picture.sh"
picture=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1) || true
    [ -z "$window" ] || picture=$(window_picture "$window") || true
    [ -n "$picture" ] && break
    kill -0 "$menu_pid" 2>/dev/null || fail "the example ended before its window showed"
    sleep 0.1
done
[ -n "$picture" ] || fail "no window named menu showing its picture"

# Aim at the middle of screen pixel (22, 45), inside the second icon of the menu (x 11 to 34,
# y 36 to 55).
read -r left top width height <<<"$picture"
xdotool mousemove "$((left + 45 * width / 1280))" "$((top + 91 * height / 700))"

# A click made before the menu waits is not seen; clicking again until the program ends makes
# the test independent of how fast it starts.
rc=
for _ in $(seq 20); do
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    for _ in $(seq 5); do
        if ! kill -0 "$menu_pid" 2>/dev/null; then
            rc=0
            wait "$menu_pid" || rc=$?
            menu_pid=
            break 2
        fi
        sleep 0.1
    done
done
[ -n "$rc" ] || fail "the example did not end after the clicks"
[ "$rc" = 0 ] || fail "the example ended with $rc"
[ "$(cat "$work/menu.out")" = "You chose save (icon 10)." ] ||
    fail "the example printed: $(head -c 200 "$work/menu.out")"
