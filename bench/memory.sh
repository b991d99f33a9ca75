#!/usr/bin/env bash
# memory.sh -- where the resident memory of an idle mapped window lies: glyphwr with the sample
# library, glyphtry with its built-in parameters and the bare XCB window (bench/bare_window.cpp)
# beside them, each on an Xvfb of its own, two seconds after they start; every mapping's resident
# kilobytes (and how many of them are clean pages shared with other processes), largest first,
# after the process's peak and its anonymous, file and shared memory.
# Usage: bench/memory.sh build/release
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$(realpath "${1:?usage: bench/memory.sh BUILD_FOLDER}")
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "memory.sh: $*" >&2
    exit 1
}
# shellcheck source=../tests/support/private_display.sh
. "$(dirname "$(realpath "$0")")/../tests/support/private_display.sh"
cp "$build/demo/glyphtry.dat" "$work/"
cd "$work"

# Shows the mappings of program $1, given the answer $2 in the terminal, while it idles.
measure() {
    start_xvfb 1280x1024
    rm -f in
    mkfifo in
    "$1" <in >/dev/null 2>&1 &
    program_pid=$!
    exec 4>in
    printf '%b' "$2" >&4
    sleep 2
    echo "## $(basename "$1")"
    grep -E "VmHWM|RssAnon|RssFile|RssShmem" "/proc/$program_pid/status"
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 == "" ? "[anon]" : $6; key = name " " $2 }
         /^Rss:/ { rss[key] += $2 }
         /^Shared_Clean:/ { clean[key] += $2 }
         END { for (k in rss) if (rss[k] > 0) printf "%6d kB (%d shared clean) %s\n", rss[k], clean[k], k }' \
        "/proc/$program_pid/smaps" | sort -rn
    kill "$program_pid" 2>/dev/null || true
    exec 4>&-
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    stop_xvfb
}
measure "$build/editor/glyphwr" 'glyphtry.dat\n'
measure "$build/demo/glyphtry" 'c'
measure "$build/bench/bare_window" ''
