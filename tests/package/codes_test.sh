#!/usr/bin/env bash
# codes_test.sh -- Library's error codes as a program of another project meets them: error_codes.cpp
# built with `pkg-config --cflags --libs glyph` against an installed prefix alone, run on a missing
# file, a folder, /dev/full, a file of the wrong length, a read-only file as an unprivileged user,
# a file size limit and a full disk; each must give the code named, and every failed save leave
# the file as it was.
# Usage: codes_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
# Quiet when it passes; its folder is removed either way.
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
extra_flags=${3:-}
export LSAN_OPTIONS="suppressions=$source/tests/system_leaks.supp"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-codes.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "codes_test: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
pc_dir=$(dirname "$(find "$prefix" -name glyph.pc)")
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 -Wall -Wextra -Werror $extra_flags -o "$work/error_codes" \
    "$source/tests/package/error_codes.cpp" $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs glyph) \
    2>"$work/build.log" || fail "error_codes.cpp does not build with pkg-config: $(head -n 5 "$work/build.log")"
export LD_LIBRARY_PATH=$(dirname "$pc_dir")
program=$work/error_codes

# The files every user may reach, as in a home folder others may search.
files=$work/files
mkdir -m 755 "$files"
chmod 755 "$work"
head -c 1920 /dev/urandom >"$files/old.dat"
head -c 1919 /dev/zero >"$files/short.dat"
mkdir "$files/folder"
cp "$files/old.dat" "$files/read_only.dat"
chmod 644 "$files/read_only.dat"  # root's: others may only read it
cp "$files/old.dat" "$files/kept.dat"

# Runs `expect ACTION PATH CODE [RUNNER...]`: the program's line must name CODE.
expect() {
    local action=$1 path=$2 code=$3
    shift 3
    local out rc=0
    out=$("$@" "$program" "$action" "$path" 2>&1) || rc=$?
    local name=${out#* }
    name=${name%% (*}
    [ "$name" = "$code" ] || fail "$action $path${*:+ (run by $*)} gave '$out', not $code"
    if [ "$code" = "no error" ]; then [ "$rc" = 0 ]; else [ "$rc" = 1 ]; fi ||
        fail "$action $path ended with $rc after '$out'"
}
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

expect load "$files/old.dat" "no error"
expect load "$files/missing.dat" no_such_file_or_directory
expect load "$files/folder" is_a_directory
expect load "$files/old.dat/icons.dat" not_a_directory
expect load "$files/short.dat" glyph::errc::not_a_library
expect load /dev/full glyph::errc::not_a_regular_file
expect load "$files/read_only.dat" "no error" "${nobody[@]}"
expect save "$files/nowhere/icons.dat" no_such_file_or_directory
expect save "$files/folder" is_a_directory
expect save /dev/full glyph::errc::not_a_regular_file
expect save "$files/read_only.dat" permission_denied "${nobody[@]}"
expect save "$files/new.dat" permission_denied "${nobody[@]}"
# A file size limit, in a shell that ignores the signal the limit sends, as a program may.
expect save "$files/kept.dat" file_too_large bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" "$@"'
cmp -s "$files/read_only.dat" "$files/old.dat" || fail "a refused save changed read_only.dat"
cmp -s "$files/kept.dat" "$files/old.dat" || fail "a save over the file size limit changed kept.dat"
[ ! -e "$files/new.dat" ] || fail "a refused save made new.dat"

# A full disk: a file system of two pages in a mount namespace of its own, the old library and a
# filler in it. Skipped where no mount may be made.
mkdir "$files/mount"
if unshare --mount --propagation private true 2>/dev/null; then
    out=$(unshare --mount --propagation private bash -c '
        mount -t tmpfs -o size=8k tmpfs "$1" && cp "$2" "$1/icons.dat" &&
            { head -c 8192 /dev/zero >"$1/filler" 2>/dev/null || true; } || exit 3
        "$3" save "$1/icons.dat"
        cmp -s "$1/icons.dat" "$2" || echo "the old file changed"' \
        full "$files/mount" "$files/old.dat" "$program" 2>&1) || true
    [ "${out%% (*}" = "failed no_space_on_device" ] || fail "a save to a full disk gave '$out'"
fi
