#!/usr/bin/env bash
# abi.sh -- the ABI of libglyph as the tree keeps it (libglyph.so.1.abi): written by abidw from a
# built library, over the types of the installed headers, or checked against it with abidiff
#   abi.sh write BASELINE LIBRARY SOURCE_DIR HEADER...   writes the library's ABI to BASELINE
#   abi.sh check BASELINE LIBRARY SOURCE_DIR HEADER...   fails on any difference, an addition too
# SOURCE_DIR is cut from the sources' names in the file, so that it is the same in any checkout.
# SPDX-License-Identifier: MIT
set -uo pipefail
action=$1
baseline=$2
library=$3
source=$4
shift 4
headers=()
for header in "$@"; do headers+=(--header-file "$header"); done

# Writes the ABI of the library to $1. The built side of a check is written the same way: abidiff
# of a library read straight from its ELF file against this file would see some types of the
# headers as declarations only, and miss a change of their layout.
write_abi() {
    abidw --drop-private-types "${headers[@]}" --no-corpus-path --no-comp-dir-path --no-show-locs \
        --no-elf-needed --type-id-style hash --out-file "$1" "$library" || return 1
    sed -i "s|path='$source/|path='|" "$1"
    grep -q "<class-decl name='Library'[^>]* size-in-bits=" "$1" || {
        echo "abi.sh: abidw found no type of glyph.hpp in $library (no debug information?)" >&2
        return 1
    }
}

case $action in
write)
    write_abi "$baseline"
    ;;
check)
    built=$(mktemp "${TMPDIR:-/tmp}/glyph-abi.XXXXXX")
    trap 'rm -f "$built"' EXIT
    write_abi "$built" || exit 1
    status=0
    report=$(abidiff "$baseline" "$built" 2>&1) || status=$?
    [ "$status" = 0 ] && exit 0
    {
        echo "abi.sh: the ABI of $(basename "$library") is not the one kept in $baseline (abidiff exit $status):"
        echo "$report"
        echo "A change meant to be made is taken with: cmake --build --preset ci --target abi_baseline,"
        echo "committing $(basename "$baseline") with it (docs/abi.md)."
    } >&2
    exit 1
    ;;
*)
    echo "usage: abi.sh write|check BASELINE LIBRARY SOURCE_DIR HEADER..." >&2
    exit 2
    ;;
esac
