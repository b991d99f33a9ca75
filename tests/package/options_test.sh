#!/usr/bin/env bash
# options_test.sh -- the command-line manners of each program: --help and --version on standard
# output with exit code 0, one file name at most, anything else the usage on standard error with
# exit code 2, and a help text that cannot be written is a failure. A name a terminal would act on
# reaches the terminal only quoted, wherever it is given.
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

# True when file $1 holds nothing a terminal would act on: no control character but the line
# break (C0, DEL, C1 as a byte or as UTF-8), no character that turns the text's direction or ends
# its line, and only whole UTF-8.
terminal_safe() {
    ! LC_ALL=C grep -qaP '[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|\xd8\x9c|\xe2\x80[\x8e\x8f\xa8-\xae]|\xe2\x81[\xa6-\xa9]' "$1" &&
        iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1
}
# Names that would act on a terminal: an OSC title and a screen clear, BEL, CR, DEL, CSI as a
# byte and as UTF-8 (U+009B), U+202E, U+2066, U+2028, bytes that are no UTF-8 (a stray byte, an
# overlong "/").
hostile_names=($'\e]0;pwned\a.icn' $'\e[2J\e[H' $'a\ab' $'a\rb' $'a\x7fb' $'a\x9b2Jb' $'a\xc2\x9b2Jb'
    $'evil\xe2\x80\xaegnp.icn' $'a\xe2\x81\xa6b' $'a\xe2\x80\xa8b' $'a\xffb' $'a\xc0\xafb')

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

    # Such a name as a second argument, an option or the file: refused, and shown quoted.
    for hostile in "${hostile_names[@]}"; do
        shown=$(printf '%q' "$hostile")
        for arguments in "x.icn|$hostile" "-$hostile" "$hostile" "-- -$hostile"; do
            IFS='|' read -r -a words <<<"$arguments"
            run "${words[@]}"
            [ "$rc" = 2 ] && [ ! -s "$work/out" ] && terminal_safe "$work/err" ||
                fail "$name $(printf '%q ' "${words[@]}"): exit $rc, stderr $(head -n 1 "$work/err" | od -An -c | head -n 2)"
        done
        # The word shown is the one bash reads back as the name.
        run x.icn "$hostile"
        word=$(head -n 1 "$work/err")
        word=${word#"$name: unexpected argument "}
        [ "${word:0:2}" = "\$'" ] && eval "back=$word" && [ "$back" = "$hostile" ] ||
            fail "$name x.icn $shown: shown as $(printf '%q' "$word")"
    done
    # A name of one quote needs no quoting, and is taken as a name.
    run "'"
    terminal_safe "$work/out" && terminal_safe "$work/err" && grep -qF "'" "$work/out" ||
        fail "$name \\': exit $rc, stdout $(od -An -c "$work/out" | head -n 3)"

    # The first argument decides: the help is given even when more follow.
    run --help --bogus
    [ "$rc" = 0 ] && [ "$(head -n 1 "$work/out")" = "$usage_line" ] || fail "$name --help --bogus: exit $rc"

    rc=0
    "$program" --help >/dev/full 2>"$work/err" || rc=$?
    [ "$rc" = 1 ] && grep -qx "$name: cannot write to standard output: no space left on device" "$work/err" ||
        fail "$name --help >/dev/full: exit $rc, stderr '$(cat "$work/err")'"
done
[ "$failures" = 0 ]
