#!/usr/bin/env bash
# deb_test.sh -- makes the Debian package with CPack, as ./build.sh package does, then checks it:
# its version and declared run-time dependencies (SDL recommended), the files it puts under /usr,
# and that every unpacked program answers --version.
# Usage: deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "deb_test: $*" >&2
    [ ! -s "$work/cpack.log" ] || tail -n 20 "$work/cpack.log" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed"
debs=("$work"/out/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = glyph ] || fail "the package is not named glyph"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libxcb1 libxcb-render0 libxcb-shm0 libpng16-16; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# SDL is loaded only in a session without X, so it is recommended rather than required.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qE "(^|, )libsdl2-2.0-0( |,|$)" <<<"$recommends" || fail "Recommends lacks SDL: $recommends"

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/glyphwr usr/bin/glyphtry usr/bin/glyphlib usr/share/man/man1/glyphwr.1 \
    usr/share/man/man1/glyphtry.1 usr/share/man/man1/glyphlib.1 \
    usr/share/man/man5/glyph.5 usr/share/glyph/glyphtry.dat usr/share/glyph/sample_icons.txt \
    usr/include/glyph/glyph.hpp usr/include/glyph/common/icon_menu.h usr/include/glyph/platform/screen.h \
    usr/share/doc/glyph/examples/menu/CMakeLists.txt usr/share/doc/glyph/examples/menu/main.cpp; do
    [ -f "$work/root/$file" ] || fail "the package has no /$file"
done
for file in cmake/glyph/glyphConfig.cmake cmake/glyph/glyphTargets.cmake pkgconfig/glyph.pc \
    pkgconfig/glyph-static.pc libglyph.a libglyph.so libglyph.so.1; do
    found=$(find "$work/root/usr/lib" -path "*/$file")
    [ -n "$found" ] || fail "the package has no $file under /usr/lib"
done
# Nothing outside /usr.
outside=$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

for program in "$work"/root/usr/bin/*; do
    name=$(basename "$program")
    answer=$("$program" --version </dev/null 2>&1) || fail "the unpacked $name --version failed: $answer"
    [ "$answer" = "$name $version" ] || fail "the unpacked $name --version printed: $answer"
done
