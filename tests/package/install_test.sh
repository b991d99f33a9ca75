#!/usr/bin/env bash
# install_test.sh -- installs the kit into a folder of its own, then checks it as another project
# sees it: every installed header compiles with only the prefix's include/ on the path, the
# example examples/menu builds against that prefix alone (the shared library through the CMake
# package and glyph.pc, the static archive through pkg-config --static glyph-static), and runs on
# its own Xvfb, where a click on its second icon must print that choice. The second example,
# examples/library, builds the same way and draws three icons in code into a library, which the
# installed glyphlib must read as the pictures in its source, and which the clicked menu shows.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes; its folder is removed either way.
# SPDX-License-Identifier: MIT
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

# No installed header may lean on a header that stayed in the tree, nor on a folder of the
# prefix's include/ other than include/ itself.
includes=(-I"$prefix/include")
[ -f "$prefix/include/glyph/glyph.hpp" ] || fail "include/glyph/glyph.hpp is not installed"
[ -f "$prefix/include/glyph/common/icon_menu.h" ] || fail "include/glyph/common/icon_menu.h is not installed"
while IFS= read -r header; do
    name=${header#"$prefix"/include/}
    echo "#include <$name>" | g++ -std=c++17 -fsyntax-only "${includes[@]}" -x c++ - \
        2>>"$work/headers.log" || fail "the installed $name does not compile on its own"
done < <(find "$prefix/include" -type f)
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

# The archive through the CMake package too: glyph::glyph_static brings its own link needs.
mkdir -p "$work/static-project"
cat >"$work/static-project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(menu_static LANGUAGES CXX)
find_package(glyph 1.0 CONFIG REQUIRED)
add_executable(menu "$source/examples/menu/main.cpp")
target_link_libraries(menu PRIVATE glyph::glyph_static)
target_compile_definitions(menu PRIVATE GLYPH_SAMPLE_LIBRARY="\${glyph_SAMPLE_LIBRARY}")
EOF
cmake -S "$work/static-project" -B "$work/menu-static-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON -DCMAKE_CXX_FLAGS="$extra_flags" \
    >"$work/configure-static.log" 2>&1 || fail "a project linking glyph::glyph_static does not configure"
cmake --build "$work/menu-static-cmake" >"$work/build-static.log" 2>&1 ||
    fail "a project linking glyph::glyph_static does not build"
! readelf -d "$work/menu-static-cmake/menu" | grep -q 'NEEDED.*libglyph' ||
    fail "the glyph::glyph_static build needs libglyph.so"

# The second example draws its icons into a library; glyphlib is the judge of what it wrote.
cmake -S "$source/examples/library" -B "$work/library" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON -DCMAKE_CXX_FLAGS="$extra_flags" \
    >"$work/configure-library.log" 2>&1 || fail "the library example does not configure"
cmake --build "$work/library" >"$work/build-library.log" 2>&1 || fail "the library example does not build"
made=$work/made.dat
"$work/library/library" "$made" >"$work/library-run.log" 2>&1 || fail "the library example failed"
"$prefix/bin/glyphlib" check "$made" >"$work/check.log" 2>&1 || fail "glyphlib does not take the made library"
# The pictures of the source, icon by icon in its order, against glyphlib's drawing of each.
awk '/^ *\{[0-9]+, \{/ { match($0, /[0-9]+/); print "icon " substr($0, RSTART, RLENGTH) }
     { while (match($0, /"[.#]+"/)) { print substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, RSTART + RLENGTH) } }' \
    "$source/examples/library/main.cpp" >"$work/pictures.txt"
for icon in $(sed -n 's/^icon //p' "$work/pictures.txt"); do
    sed -n "/^icon $icon\$/,/^icon /p" "$work/pictures.txt" | grep -v '^icon' >"$work/expected.txt"
    "$prefix/bin/glyphlib" show "$made" "$icon" --ascii | tail -n 20 >"$work/shown.txt"
    cmp -s "$work/expected.txt" "$work/shown.txt" ||
        fail "icon $icon of the made library is not the picture in the source: $(diff "$work/expected.txt" "$work/shown.txt" | head -n 6)"
done
[ "$(grep -c '^icon ' "$work/pictures.txt")" = 3 ] || fail "the library example's pictures were not found"
! "$work/library/library" "$work/nowhere/made.dat" 2>"$work/library-fail.log" &&
    grep -q "^library: $work/nowhere/made.dat: " "$work/library-fail.log" ||
    fail "the library example's failed save said: $(cat "$work/library-fail.log")"

# The same program through pkg-config, shared (glyph.pc) and static (glyph-static.pc with
# --static); with no display each must say so and end with 1.
pc_dir=$(dirname "$(find "$prefix" -name glyph.pc)")
for form in shared static; do
    if [ "$form" = shared ]; then
        pc_flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs glyph)
    else
        pc_flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --static --cflags --libs glyph-static)
    fi
    # shellcheck disable=SC2086
    g++ -std=c++17 $extra_flags -o "$work/menu-$form" "$source/examples/menu/main.cpp" \
        -DGLYPH_SAMPLE_LIBRARY="\"$prefix/share/glyph/glyphtry.dat\"" \
        $pc_flags 2>"$work/pkg-config-$form.log" ||
        fail "the example does not build with pkg-config ($form): $pc_flags"
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$(dirname "$pc_dir")" "$work/menu-$form" \
        </dev/null >"$work/no-display-$form.log" 2>&1 || rc=$?
    [ "$rc" = 1 ] && grep -q "no graphics display" "$work/no-display-$form.log" ||
        fail "without a display the pkg-config build ($form) ended with $rc"
done
# The shared build loads the library by its SONAME; the static one holds the kit.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
needed "$work/menu-shared" | grep -qx libglyph.so.1 || fail "the shared build does not need libglyph.so.1"
! needed "$work/menu-static" | grep -q libglyph || fail "the static build needs libglyph"
# ---- the example on its own display
# shellcheck source=../support/private_display.sh
. "$source/tests/support/private_display.sh"
start_xvfb 1280x1024

# shellcheck source=../support/window_picture.sh
. "$source/tests/support/window_picture.sh"
# Starts the example on the made library and waits for its window's picture: sets menu_pid,
# window and picture.
start_menu() {
    "$work/menu/menu" "$made" </dev/null >"$work/menu.out" 2>"$work/menu.log" &
    menu_pid=$!
    picture=
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1) || true
        [ -z "$window" ] || picture=$(window_picture "$window") || true
        [ -n "$picture" ] && return 0
        kill -0 "$menu_pid" 2>/dev/null || fail "the example ended before its window showed"
        sleep 0.1
    done
    fail "no window named menu showing its picture"
}
# Waits up to 5 s for the example to end: sets rc.
wait_menu() {
    rc=
    for _ in $(seq 50); do
        if ! kill -0 "$menu_pid" 2>/dev/null; then
            rc=0
            wait "$menu_pid" || rc=$?
            menu_pid=
            return 0
        fi
        sleep 0.1
    done
    fail "the example did not end"
}

# The window's close button: no choice, said in words, exit 1.
start_menu
"$build/tests/platform/window_probe" close "$window" >"$work/probe.log" 2>&1 ||
    fail "the window could not be closed"
wait_menu
[ "$rc" = 1 ] && grep -q "the window was closed" "$work/menu.log" ||
    fail "after its window was closed the example ended with $rc: $(cat "$work/menu.log")"
# A terminate signal while the menu waits: the end a signal gives, 128 + 15, and no window left.
start_menu
sleep 0.5
kill -TERM "$menu_pid"
wait_menu
[ "$rc" = 143 ] || fail "after a terminate signal the example ended with $rc: $(cat "$work/menu.log")"
[ -z "$(xdotool search --name '^menu$' 2>/dev/null)" ] || fail "the window outlived the example"

start_menu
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
