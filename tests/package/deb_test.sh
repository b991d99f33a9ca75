#!/usr/bin/env bash
# deb_test.sh -- builds the Debian packages as ./build.sh package does (the package preset: Debian's
# build flags, CPack), into a build folder of its own, then checks them:
#   - lintian finds no error and no warning in any of them, and no missing hardening; in the shared
#     library, not even with its pedantic and experimental checks;
#   - the copyright file parses as a machine-readable (DEP-5) one;
#   - names, versions, sections and dependencies (dpkg-shlibdeps' for the programs and the shared
#     library; for the development package the shared library and the -dev package of every
#     pkg-config module its .pc files require and of every library its CMake targets link);
#   - every file a plain install puts down is in exactly one package;
#   - unpacked into a throwaway root, the programs answer --version; the menu example shipped in
#     the development package builds with plain `pkg-config --cflags --libs glyph`, with
#     `pkg-config --static` glyph-static and with its CMake package, and runs (with no display it
#     must say so and end with 1); the library example builds with pkg-config and writes a library
#     the unpacked glyphlib takes.
# Usage: deb_test.sh SOURCE_DIR BUILD_DIR VERSION PACKAGE...
#   BUILD_DIR holds the package build (kept, so a second run builds only what changed); PACKAGE...
#   are the packages the build must make.
# SPDX-License-Identifier: MIT
set -euo pipefail
source=$(realpath "$1")
build=$(realpath -m "$2")
version=$3
shift 3
expected_packages=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "deb_test: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# Whether the comma-separated list of a control field names PACKAGE (with or without a version).
lists() {
    grep -qE "(^|, )$2( \(|,|$)" <<<"$1"
}

(cd "$source" && cmake --preset package -B "$build") >"$work/configure.log" 2>&1 ||
    fail "the package build does not configure"
cmake --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 || fail "the package build failed"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack failed"
rm -f "$work"/*.log

declare -A deb=()
for file in "$work"/out/*.deb; do
    [ -f "$file" ] || fail "cpack made no package"
    deb[$(dpkg-deb -f "$file" Package)]=$file
done
[ "${#deb[@]}" = "${#expected_packages[@]}" ] ||
    fail "cpack made the packages ${!deb[*]}, not ${expected_packages[*]}"
for package in "${expected_packages[@]}"; do
    [ -n "${deb[$package]:-}" ] || fail "cpack made no package $package (only ${!deb[*]})"
    [ "$(basename "${deb[$package]}")" = "${package}_${version}_$(dpkg --print-architecture).deb" ] ||
        fail "the package $package is named $(basename "${deb[$package]}")"
done

# ---- lintian, the judge of Debian packages: no error, no warning, and none of its (information)
# hints that a hardening flag is missing.
for package in "${!deb[@]}"; do
    lintian --display-info --fail-on error,warning "${deb[$package]}" >"$work/lintian.log" 2>&1 ||
        fail "lintian fails $package"
    ! grep -E '^[EW]: |hardening' "$work/lintian.log" >/dev/null || fail "lintian on $package"
done
# The shared library, also with lintian's pedantic and experimental checks, gives no hint at all:
# what it overrides (its exit) is overridden with its reason.
for package in "${!deb[@]}"; do
    [[ $package =~ ^libglyph[0-9]+$ ]] || continue
    lintian --pedantic --display-experimental --display-info "${deb[$package]}" 2>&1 |
        grep -v '^running with root privileges' >"$work/lintian.log" || true
    [ ! -s "$work/lintian.log" ] || fail "lintian --pedantic --display-experimental on $package"
done
rm -f "$work/lintian.log"

# ---- the control fields
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
for package in "${!deb[@]}"; do
    [ "$(field "$package" Version)" = "$version" ] || fail "$package's version is not $version"
    [ "$(field "$package" Source)" = glyph ] || fail "$package's source package is not glyph"
done
[ "$(field glyph Section)" = graphics ] || fail "glyph is not in section graphics"
[ "$(field libglyph-dev Section)" = libdevel ] || fail "libglyph-dev is not in section libdevel"
depends=$(field glyph Depends)
for library in libc6 libxcb1 libxcb-render0 libxcb-shm0 libpng16-16; do
    lists "$depends" "$library" || fail "glyph's Depends lacks $library: $depends"
done
# SDL is loaded only in a session without X, so it is recommended rather than required.
lists "$(field glyph Recommends)" libsdl2-2.0-0 || fail "glyph does not recommend SDL"

dev_depends=$(field libglyph-dev Depends)
library_package=
for package in "${!deb[@]}"; do
    [[ $package =~ ^libglyph[0-9]+$ ]] && library_package=$package
done
if [ -n "$library_package" ]; then
    [ "$(field "$library_package" Section)" = libs ] || fail "$library_package is not in section libs"
    lists "$(field "$library_package" Depends)" libc6 ||
        fail "$library_package's Depends (dpkg-shlibdeps) lacks libc6"
    lists "$dev_depends" "$library_package \(= $version\)" ||
        fail "libglyph-dev does not depend on $library_package (= $version): $dev_depends"
    # Debian's libraries leave ldconfig to its trigger and tell dpkg-shlibdeps about themselves.
    dpkg-deb -e "${deb[$library_package]}" "$work/control"
    [ "$(cat "$work/control/triggers")" = "activate-noawait ldconfig" ] ||
        fail "$library_package does not activate the ldconfig trigger"
    grep -qE "^libglyph [0-9]+ $library_package \(>= $version\)$" "$work/control/shlibs" ||
        fail "$library_package's shlibs file: $(cat "$work/control/shlibs")"
    grep -qx '\* Build-Depends-Package: libglyph-dev' "$work/control/symbols" ||
        fail "$library_package's symbols file does not name libglyph-dev"
    dpkg-deb -x "${deb[$library_package]}" "$work/library"
    exported=$(find "$work/library" -type f -name 'libglyph.so.*' -exec nm -D --defined-only {} + | wc -l)
    listed=$(grep -c '^ ' "$work/control/symbols")
    [ "$listed" = "$exported" ] ||
        fail "$library_package's symbols file lists $listed symbols, the library exports $exported"
fi

# ---- the files: the copyright file, a plain install shared out among the packages
for package in "${!deb[@]}"; do
    dpkg-deb -x "${deb[$package]}" "$work/root"
    dpkg-deb -c "${deb[$package]}" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' |
        sort >"$work/files.$package"
    cmp -s "$work/root/usr/share/doc/$package/copyright" "$source/cmake/debian/copyright" ||
        fail "$package has not the copyright file cmake/debian/copyright"
done
/usr/bin/python3 - "$work/root/usr/share/doc/glyph/copyright" >"$work/copyright.log" 2>&1 <<'EOF' ||
import sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    copyright = Copyright(f, strict=True)
assert copyright.find_files_paragraph("common/icon_data.cpp").license.synopsis == "Expat"
assert copyright.find_files_paragraph("platform/font_data.cpp").license.synopsis == "public-domain"
assert {p.license.synopsis for p in copyright.all_license_paragraphs()} == {"Expat", "public-domain"}
EOF
    fail "the copyright file is not a machine-readable one with the kit's licences"
rm -f "$work/copyright.log"

# Each package's copyright file and changelog are the packages' own, and so are lintian's
# overrides; everything else is what a plain install gives, each file in one package only.
cmake --install "$build" --prefix "$work/plain/usr" >"$work/install.log" 2>&1 || fail "cmake --install failed"
rm -f "$work/install.log"
(cd "$work/plain" && find . ! -type d | sed 's|^\./||' | sort) >"$work/plain.files"
sort "$work"/files.* | grep -vE '^usr/share/doc/[^/]+/(copyright|changelog(\.Debian)?\.gz)$|^usr/share/lintian/overrides/[^/]+$' \
    >"$work/packaged.files"
twice=$(uniq -d "$work/packaged.files")
[ -z "$twice" ] || fail "files in more than one package: $twice"
missing=$(comm -23 "$work/plain.files" "$work/packaged.files")
[ -z "$missing" ] || fail "installed but in no package: $missing"
extra=$(comm -13 "$work/plain.files" "$work/packaged.files")
[ -z "$extra" ] || fail "in a package but not installed: $extra"

# What goes where.
in_package() {
    local package=$1 file
    shift
    for file in "$@"; do
        grep -qxE "$file" "$work/files.$package" || fail "$package has no /$file"
    done
}
in_package glyph usr/bin/glyphwr usr/bin/glyphtry usr/bin/glyphlib usr/share/man/man1/glyphwr.1.gz \
    usr/share/man/man1/glyphtry.1.gz usr/share/man/man1/glyphlib.1.gz usr/share/man/man5/glyph.5.gz \
    usr/share/glyph/glyphtry.dat 'usr/share/doc/glyph/changelog(\.Debian)?\.gz'
# ... with GLYPHMNU.DOC, and what the desktop reads.
in_package glyph usr/share/doc/glyph/GLYPHMNU.DOC \
    usr/share/applications/io.github.glyph.glyphwr.desktop \
    usr/share/applications/io.github.glyph.glyphtry.desktop \
    usr/share/metainfo/io.github.glyph.glyphwr.metainfo.xml usr/share/mime/packages/glyph.xml \
    usr/share/thumbnailers/glyph.thumbnailer \
    usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/io.github.glyph.glyph{wr,try}.png
in_package libglyph-dev usr/include/glyph/glyph.hpp usr/include/glyph/common/icon_menu.h \
    usr/include/glyph/platform/screen.h 'usr/lib/[^/]+/libglyph\.a' \
    'usr/lib/[^/]+/cmake/glyph/glyphConfig\.cmake' 'usr/lib/[^/]+/pkgconfig/glyph\.pc' \
    'usr/lib/[^/]+/pkgconfig/glyph-static\.pc' \
    usr/share/doc/libglyph-dev/examples/menu/main.cpp usr/share/man/man3/glyph.3.gz
if [ -n "$library_package" ]; then
    soversion=${library_package#libglyph}
    in_package "$library_package" "usr/lib/[^/]+/libglyph\.so\.$soversion(\..*)?"
    in_package libglyph-dev 'usr/lib/[^/]+/libglyph\.so'
fi
! grep -qE '\.so(\.|$)' "$work/files.glyph" || fail "the package glyph holds a shared library"
! grep -qvE '^usr/' "$work/plain.files" || fail "the packages install outside /usr"

# The development package depends on the package of every module its .pc files require.
pc_dir=$(dirname "$(find "$work/root/usr/lib" -name glyph.pc)")
for pc in "$pc_dir"/*.pc; do
    module=$(basename "$pc" .pc)
    for required in $(PKG_CONFIG_PATH=$pc_dir pkg-config --print-requires --print-requires-private \
        "$module" | awk '{ print $1 }'); do
        [ -f "$pc_dir/$required.pc" ] && continue
        required_pc=$(pkg-config --variable=pcfiledir "$required")/$required.pc
        owner=$(dpkg -S "$required_pc" | cut -d: -f1)
        lists "$dev_depends" "$owner" || fail "$module.pc requires $required, but libglyph-dev does not depend on $owner"
    done
done

# ... and on the package of every library the CMake package's targets link by name; the C library's
# development files come with every compiler (build-essential).
for targets in "$work"/root/usr/lib/*/cmake/glyph/glyphTargets.cmake; do
    for name in $(sed -n 's/.*INTERFACE_LINK_LIBRARIES "\(.*\)"$/\1/p' "$targets" | tr ';' '\n' |
        sed 's/^\\\$<LINK_ONLY:\(.*\)>$/\1/' | grep -vE '::|^-|[$<>/]'); do
        file=$(g++ -print-file-name="lib$name.so")
        [ "${file#/}" != "$file" ] || file=$(g++ -print-file-name="lib$name.a")
        owner=$(dpkg -S "$(realpath -s "$file")" 2>/dev/null | cut -d: -f1) ||
            fail "the CMake package links $name, which no installed package holds"
        [ "$owner" = libc6-dev ] && continue
        lists "$dev_depends" "$owner" || fail "the CMake package links $name, but libglyph-dev does not depend on $owner"
    done
done

# ---- the unpacked packages at work
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
export LD_LIBRARY_PATH=$work/root/usr/lib/$multiarch
for program in glyphwr glyphtry glyphlib; do
    answer=$("$work/root/usr/bin/$program" --version </dev/null 2>&1) ||
        fail "the unpacked $program --version failed: $answer"
    [ "$answer" = "$program $version" ] || fail "the unpacked $program --version printed: $answer"
done

# The example as shipped, built against the unpacked root with plain pkg-config and with CMake.
example=$work/root/usr/share/doc/libglyph-dev/examples/menu
sample=$work/root/usr/share/glyph/glyphtry.dat
flags=$(PKG_CONFIG_SYSROOT_DIR=$work/root PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs glyph) ||
    fail "pkg-config --cflags --libs glyph fails"
# shellcheck disable=SC2086
g++ -std=c++17 -o "$work/menu-pc" "$example/main.cpp" -DGLYPH_SAMPLE_LIBRARY="\"$sample\"" $flags \
    2>"$work/pkg-config.log" || fail "the example does not build with pkg-config --cflags --libs glyph"
# The archive through glyph-static.pc, whose Requires.private the development package brought.
# shellcheck disable=SC2046
g++ -std=c++17 -o "$work/menu-static" "$example/main.cpp" -DGLYPH_SAMPLE_LIBRARY="\"$sample\"" \
    $(PKG_CONFIG_SYSROOT_DIR=$work/root PKG_CONFIG_PATH=$pc_dir pkg-config --static --cflags --libs glyph-static) \
    2>"$work/pkg-config-static.log" ||
    fail "the example does not build with pkg-config --static --cflags --libs glyph-static"
! readelf -d "$work/menu-static" | grep -q 'libglyph\.so' || fail "the static build loads libglyph.so"
cmake -S "$example" -B "$work/menu-cmake" -DCMAKE_PREFIX_PATH="$work/root/usr" \
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >"$work/cmake.log" 2>&1 ||
    fail "the example does not configure against the unpacked packages"
cmake --build "$work/menu-cmake" >>"$work/cmake.log" 2>&1 || fail "the example does not build with CMake"
rm -f "$work"/*.log
for menu in "$work/menu-pc" "$work/menu-static" "$work/menu-cmake/menu"; do
    if [ -n "$library_package" ] && readelf -d "$menu" | grep -q 'libglyph\.so'; then
        ldd "$menu" | grep -q "libglyph\.so.* => $work/root/" ||
            fail "$(basename "$menu") does not load the unpacked libglyph: $(ldd "$menu")"
    fi
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$menu" </dev/null >"$work/no-display.log" 2>&1 || rc=$?
    [ "$rc" = 1 ] && grep -q "no graphics display" "$work/no-display.log" ||
        fail "without a display $(basename "$menu") ended with $rc"
done

# The second example draws icons into a library through the unpacked shared library; the unpacked
# glyphlib must take what it wrote.
# shellcheck disable=SC2086
g++ -std=c++17 -o "$work/library-example" "$work/root/usr/share/doc/libglyph-dev/examples/library/main.cpp" \
    $flags 2>"$work/library-build.log" || fail "the library example does not build with pkg-config"
"$work/library-example" "$work/made.dat" >"$work/library.log" 2>&1 || fail "the library example failed"
"$work/root/usr/bin/glyphlib" check "$work/made.dat" >"$work/check.log" 2>&1 ||
    fail "the unpacked glyphlib does not take the library the example made"
