#!/usr/bin/env bash
# options_test.sh -- the command-line manners of each program: --help and --version on standard
# output with exit code 0, one file name at most, anything else the usage on standard error with
# exit code 2, and a help text that cannot be written is a failure.
# Usage: options_test.sh VERSION PROGRAM...
# SPDX-License-Identifier: MIT
set -euo pipefail
version=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-options.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "options_test: $*" >&2
    failures=$((failures + 1))
}

# Runs the program with the arguments after --; leaves rc, out and err.
run() {
    rc=0
    "$program" "$@" </dev/null >"$work/out" 2>"$work/err" || rc=$?
}

for program in "$@"; do
    name=$(basename "$program")
    usage_line="Usage: $name [--help | --version]"

    run --help
    [ "$rc" = 0 ] && [ "$(head -n 1 "$work/out")" = "$usage_line" ] && [ ! -s "$work/err" ] ||
        fail "$name --help: exit $rc, first line '$(head -n 1 "$work/out")', stderr '$(cat "$work/err")'"

    run --version
    [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "$name $version" ] && [ ! -s "$work/err" ] ||
        fail "$name --version: exit $rc, printed '$(cat "$work/out")'"

    # Each wrong command line (its words split at blanks), with the first line that must name the
    # wrong argument. One file name is taken, after "--" when it starts with "-"; a second is not.
    while IFS='|' read -r arguments first_line; do
        read -r -a words <<<"$arguments"
        run "${words[@]}"
        [ "$rc" = 2 ] && [ ! -s "$work/out" ] && [ "$(head -n 1 "$work/err")" = "$first_line" ] &&
            grep -qxF -- "$usage_line" "$work/err" ||
            fail "$name $arguments: exit $rc, stderr '$(head -n 2 "$work/err")', stdout '$(head -c 80 "$work/out")'"
    done <<LIST
--bogus|$name: unknown option '--bogus'
-h|$name: unknown option '-h'
--help=yes|$name: unknown option '--help=yes'
ICONS.\$\$\$ other|$name: unexpected argument 'other'
-- ICONS.\$\$\$ other|$name: unexpected argument 'other'
ICONS.\$\$\$ --help|$name: unknown option '--help'
-|$name: unexpected argument '-'
-- -|$name: unexpected argument '-'
LIST

    # The first argument decides: the help is given even when more follow.
    run --help --bogus
    [ "$rc" = 0 ] && [ "$(head -n 1 "$work/out")" = "$usage_line" ] || fail "$name --help --bogus: exit $rc"

    rc=0
    "$program" --help >/dev/full 2>"$work/err" || rc=$?
    [ "$rc" = 1 ] && grep -qx "$name: cannot write to standard output: no space left on device" "$work/err" ||
        fail "$name --help >/dev/full: exit $rc, stderr '$(cat "$work/err")'"
done
[ "$failures" = 0 ]
