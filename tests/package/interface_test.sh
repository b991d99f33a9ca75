#!/usr/bin/env bash
# interface_test.sh -- the installed kit's interface as another program meets it: the install
# components hold what their packages need; libglyph.so.1 carries its SONAME and exports namespace
# glyph alone; the installed headers define no macro but the version's (the build's) and put no
# name outside namespace glyph (all of them compile beside a program's own `struct Bar {}`,
# `int Rectangle;` and every name of the namespace again at global scope); and a program that takes
# the address of every function and variable they declare links, against the shared library and
# against the static archive, while the shared library exports nothing that program did not take
# (besides the other forms of the constructors and destructors it took, the type information of
# the classes the headers define, and what they define inline). The headers compile clean under a
# program's strict warnings, with g++ and clang++, C++17 and C++20.
# Usage: interface_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes; its folder is removed either way.
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
extra_flags=${3:-}
export LSAN_OPTIONS="suppressions=$source/tests/system_leaks.supp"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-interface.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "interface_test: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}
# The files under a prefix, one per line, relative to it; links marked with " -> target".
listing() {
    (cd "$1" && find . \( -type f -printf '%P\n' \) -o \( -type l -printf '%P -> %l\n' \) | sort)
}

# ---- the components: `library` is the run time alone, `development` everything to build with
for component in library development; do
    cmake --install "$build" --prefix "$work/$component" --component "$component" \
        >"$work/install-$component.log" 2>&1 || fail "cmake --install --component $component failed"
done
libdir=$(cd "$work/development" && dirname "$(find . -name libglyph.a)")
libdir=${libdir#./}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
expected_library=$(printf '%s\n' "$libdir/libglyph.so.$version" \
    "$libdir/libglyph.so.1 -> libglyph.so.$version" | sort)
[ "$(listing "$work/library")" = "$expected_library" ] ||
    fail "the library component holds: $(listing "$work/library")"
for file in "$libdir/libglyph.so -> libglyph.so.1" "$libdir/libglyph.a" include/glyph/glyph.hpp \
    include/glyph/common/icon_bar.h include/glyph/platform/screen.h \
    "$libdir/cmake/glyph/glyphConfig.cmake" "$libdir/cmake/glyph/glyphTargets.cmake" \
    "$libdir/pkgconfig/glyph.pc" "$libdir/pkgconfig/glyph-static.pc"; do
    listing "$work/development" | grep -qxF "$file" || fail "the development component lacks $file"
done
! listing "$work/development" | grep -qE '^bin/|^[^ ]*libglyph\.so\.' ||
    fail "the development component holds programs or the run-time library"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
library=$prefix/$libdir/libglyph.so.1

# ---- the shared library: its SONAME, and namespace glyph alone exported
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libglyph.so.1 ] || fail "libglyph.so.1 has the SONAME '$soname'"
nm -D --defined-only "$library" | awk '{ print $3 }' | sed 's/@@*GLYPH_1$//' | c++filt \
    >"$work/exported.txt"
grep -q '^glyph::Menu::choose()$' "$work/exported.txt" || fail "glyph::Menu::choose is not exported"
foreign=$(grep -vE '^((typeinfo|typeinfo name|vtable) for )?glyph::|^GLYPH_1$' "$work/exported.txt" || true)
[ -z "$foreign" ] || fail "libglyph.so.1 exports names outside namespace glyph: $(head -n 5 <<<"$foreign")"

# ---- the headers: no macro of their own
includes=$work/includes.h
(cd "$prefix/include" && find glyph -type f | sort | sed 's/.*/#include <&>/') >"$includes"
grep -h '^#include <' "$prefix"/include/glyph/*.hpp "$prefix"/include/glyph/*/*.h |
    grep -v '<glyph/' | sort -u >"$work/system.h"
g++ -std=c++17 -dM -E -I"$prefix/include" -x c++ "$includes" | sort >"$work/with.txt" ||
    fail "the installed headers do not preprocess"
g++ -std=c++17 -dM -E -x c++ "$work/system.h" | sort >"$work/without.txt"
# ... but the version's, which are the build's.
IFS=. read -r major minor patch <<<"$version"
printf '#define GLYPH_VERSION_%s %s\n' MAJOR "$major" MINOR "$minor" PATCH "$patch" |
    sort >"$work/version-macros.txt"
[ "$(comm -12 "$work/with.txt" "$work/version-macros.txt")" = "$(cat "$work/version-macros.txt")" ] ||
    fail "the installed headers' version macros are not $version: $(grep GLYPH_VERSION "$work/with.txt")"
macros=$(comm -23 "$work/with.txt" "$work/without.txt" | comm -23 - "$work/version-macros.txt")
[ -z "$macros" ] || fail "the installed headers define macros: $macros"

# ---- a program's strict warnings find nothing in them, in either compiler and standard
for compiler in g++ clang++; do
    for standard in c++17 c++20; do
        "$compiler" -std=$standard -fsyntax-only -Wall -Wextra -Wpedantic -Wconversion \
            -Wsign-conversion -Wold-style-cast -Werror -I"$prefix/include" -x c++ "$includes" \
            2>"$work/warnings.log" || fail "the installed headers warn with $compiler -std=$standard"
    done
done

# ---- nothing outside namespace glyph; the names, and every address, from clang's syntax tree
clang++ -std=c++17 -fsyntax-only -I"$prefix/include" -Xclang -ast-dump=json -x c++ "$includes" \
    >"$work/ast.json" 2>"$work/clang.log" || fail "clang cannot read the installed headers"
python3 "$source/tests/package/interface_programs.py" "$work/ast.json" "$prefix/include" \
    "$includes" "$work/addresses.cpp" "$work/names.cpp" "$work/declared.txt" \
    >"$work/programs.log" 2>&1 ||
    fail "the installed headers: $(tail -n 1 "$work/programs.log")"
rm "$work/ast.json"

# shellcheck disable=SC2086
g++ -std=c++17 -Wall -Wextra -Werror $extra_flags -I"$prefix/include" -c "$work/names.cpp" \
    -o "$work/names.o" 2>"$work/names.log" ||
    fail "the installed headers clash with a program's own global names"

pc_path=$prefix/$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 $extra_flags -o "$work/addresses-shared" "$work/addresses.cpp" \
    $(PKG_CONFIG_PATH=$pc_path pkg-config --cflags --libs glyph) 2>"$work/link-shared.log" ||
    fail "a function declared in an installed header does not link with libglyph.so"
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 $extra_flags -o "$work/addresses-static" "$work/addresses.cpp" \
    $(PKG_CONFIG_PATH=$pc_path pkg-config --static --cflags --libs glyph-static) \
    2>"$work/link-static.log" ||
    fail "a function declared in an installed header does not link with libglyph.a"

# ---- and the other way: every name the shared library exports is declared in an installed header.
# The program above takes every declared function and variable, so it names each one with the
# library's version; a constructor or destructor it takes in its complete form (C1, D1) is exported
# in its base form (C2, D2) too.
nm -D "$work/addresses-shared" | awk '$NF ~ /@GLYPH_1$/ { sub(/@.*/, "", $NF); print $NF }' |
    sort -u >"$work/taken.txt"
nm -D --defined-only "$library" | awk '{ sub(/@.*/, "", $3); if ($3 != "GLYPH_1") print $3 }' |
    sort -u >"$work/exports.txt"
[ -s "$work/taken.txt" ] || fail "the program of every address names nothing of libglyph.so.1"
undeclared=
while IFS= read -r symbol; do
    complete=$(sed 's/C2E/C1E/; s/D2Ev/D1Ev/' <<<"$symbol")
    grep -qxF "$complete" "$work/taken.txt" && continue
    name=$(c++filt <<<"$symbol")
    case $name in
    "typeinfo for "* | "typeinfo name for "* | "vtable for "*)
        grep -qxF "record ${name##* for }" "$work/declared.txt" && continue ;;
    *)
        grep -qxF "inline ${name%%(*}" "$work/declared.txt" && continue ;;
    esac
    undeclared+="$name; "
done <"$work/exports.txt"
[ -z "$undeclared" ] || fail "libglyph.so.1 exports names no installed header declares: $undeclared"

LD_LIBRARY_PATH=$prefix/$libdir "$work/addresses-shared" >"$work/run-shared.log" 2>&1 ||
    fail "the program of every address does not run with libglyph.so.1"
"$work/addresses-static" >"$work/run-static.log" 2>&1 ||
    fail "the program of every address does not run with libglyph.a"
