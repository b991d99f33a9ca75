# common.sh -- what the glyphlib tests share, sourced by each: their arguments, a work folder of
# their own (gone at exit), the report of failures, and the helpers that read icons back
#
# Sourced as: . common.sh SECTION GLYPHLIB PATTERNS.txt SAMPLE.txt SAMPLE.dat PNG_BOMB PTY_RUN
#   PNG_BOMB: the program that writes a PNG icon whose data inflates to N MiB
#   PTY_RUN: tests/support/pty_run, which runs a command on a terminal and gives all its output
# It leaves the work folder current, with patterns.dat, the test icons' library, in it.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT


section=$1
glyphlib=$(realpath "$2")
patterns=$(realpath "$3")
sample_text=$(realpath "$4")
sample=$(realpath "$5")
png_bomb=$(realpath "$6")
pty_run=$(realpath "$7")
golden="$(dirname "$(realpath "$0")")/golden"
source_root="$(dirname "$(realpath "$0")")/../.."
# ImageMagick's own programs, whatever else the path holds.
convert=/usr/bin/convert
identify=/usr/bin/identify

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphlib-test.XXXXXX")
chmod 755 "$work"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
    echo "glyphlib_test $section: $*" >&2
    failures=$((failures + 1))
}

# Runs a command, keeping its output in out, its errors in err and its exit code in rc.
run() {
    set +e
    "$@" >out 2>err
    rc=$?
    set -e
}

# Expects exit code $1 of the last run, naming the case $2.
expect_rc() {
    if [ "$rc" != "$1" ]; then
        fail "$2: exit code $rc, expected $1; stderr: $(head -c 300 err)"
    fi
}

# The 20 rows of icon $2 of the text file $1, "#" and ".".
rows_of() {
    awk -v n="$2" '/^;/ || /^$/ { next } /^icon / { k = $2; next } k == n { print }' "$1"
}

# A text with comments, names and empty lines dropped: what dump writes, minus its empty lines.
plain_text() {
    awk '/^;/ || /^$/ { next } /^icon / { print "icon " $2; next } { print }' "$1"
}

# Runs the rest as the unprivileged user nobody.
as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
}

# The text of 32 blank icons.
blank_text() {
    for n in $(seq 1 32); do
        echo "icon $n"
        for r in $(seq 1 20); do echo "........................"; done
    done
}

# A PBM as netpbm reads it (its plain form), turned into rows of "#" (black, 1) and ".".
netpbm_rows() {
    pnmtoplainpnm "$1" | awk 'NR == 1 { next } NR == 2 { width = $1; next }
        { gsub(/[ \t]/, ""); line = line $0 }
        END { gsub(/1/, "#", line); gsub(/0/, ".", line); for (i = 1; i <= length(line); i += width) print substr(line, i, width) }'
}

# A plain PBM from ImageMagick, turned into rows of "#" (black) and ".".
pbm_rows() {
    "$convert" "$1" -compress none pbm:- | awk 'NR == 1 { next } NR == 2 { width = $1; next }
        { for (i = 1; i <= NF; ++i) line = line ($i == 1 ? "#" : ".") }
        END { for (i = 1; i <= length(line); i += width) print substr(line, i, width) }'
}

"$glyphlib" build "$patterns" -o patterns.dat

