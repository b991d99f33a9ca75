#!/usr/bin/env bash
# streams_test.sh -- the programs with standard input and output as a user's shell hands them
# over: closed (`<&-`, `>&-`), a pipe, a named pipe.
#
# Usage: streams_test.sh SCENARIO GLYPHWR GLYPHTRY GLYPHLIB
#   closed_descriptors  a closed input is an end of input and a closed output a write error said
#                       on standard error, with a non-zero exit, in every program; nothing hangs
#                       and no program reads its own prompt or writes into its own pipe
#   long_name           a piped answer longer than a prompt takes is refused whole and asked
#                       again, from a pipe and from a named pipe: "P.bak" of 71 characters never
#                       saves over the "P" of 67 (the editor, in a real window), nor does a cut
#                       name of the demonstration's open another file
# Quiet when it passes.
# SPDX-License-Identifier: MIT
set -euo pipefail
scenario=$1
glyphwr=$(realpath "$2")
glyphtry=$(realpath "$3")
glyphlib=$(realpath "$4")
support="$(dirname "$(realpath "$0")")/../support"
leaks="$(dirname "$(realpath "$0")")/../system_leaks.supp"
export LSAN_OPTIONS=suppressions=$leaks
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-streams.XXXXXX")
held=

cleanup() {
    [ -z "$held" ] || kill "$held" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "streams_test $scenario: $*" >&2
    for f in "$work"/out "$work"/err; do
        [ -s "$f" ] && { echo "--- ${f##*/}:" >&2; head -c 2000 "$f" >&2; echo >&2; }
    done
    exit 1
}

# shellcheck source=../support/private_display.sh
. "$support/private_display.sh"
# shellcheck source=../support/window_picture.sh
. "$support/window_picture.sh"
# shellcheck disable=SC2034 # set by find_window
window='' area='' picture=''

cd "$work"
head -c 1920 /dev/zero >lib.icn

# Runs the command after $1 (the exit code expected) with a time limit, so that a program that
# hangs fails the test instead of stalling it; its output goes to "out" and "err" unless the
# command sends it elsewhere.
expect_code() {
    local want=$1 code=0
    shift
    timeout -k 2 20 "$@" >out 2>err || code=$?
    [ "$code" != 124 ] || fail "$* hung"
    [ "$code" = "$want" ] || fail "$* ended with $code, not $want"
}

# Standard error is exactly the lines given.
expect_errors() {
    cmp -s err <(printf '%s\n' "$@") || fail "standard error is \"$(cat err)\", not \"$*\""
}

case "$scenario" in
    closed_descriptors)
        # The input closed: each program's first question meets the end of its input. (The
        # wake-up pipe of the signals used to take descriptor 0, and the question waited for ever.)
        expect_code 100 sh -c "exec '$glyphwr' <&-"
        grep -q "Runtime error 100 at read key: the input has ended." out ||
            fail "glyphwr did not report the ended input: $(cat out)"
        expect_code 100 sh -c "exec '$glyphtry' <&-"
        grep -q "Runtime error 100 at read key: the input has ended." out ||
            fail "glyphtry did not report the ended input: $(cat out)"
        # The output closed as well: the first prompt is a write error, said on standard error.
        # (glyphwr used to read its own prompt back as the answer.)
        for program in "$glyphwr" "$glyphtry"; do
            expect_code 101 sh -c "exec '$program' <&- >&-"
            expect_errors "Runtime error 101 at write standard output: bad file descriptor."
            expect_code 101 sh -c "printf 'lib.icn\n' | exec '$program' >&-"
            expect_errors "Runtime error 101 at write standard output: bad file descriptor."
        done
        # With standard error closed too nothing can be said, and the code still tells.
        expect_code 101 sh -c "exec '$glyphwr' <&- >&- 2>&-"
        # glyphlib's dump wrote 16 kB into its own pipe and ended with 0.
        expect_code 2 sh -c "exec '$glyphlib' dump lib.icn <&- >&-"
        expect_errors "glyphlib: standard output: bad file descriptor"
        expect_code 2 sh -c "exec '$glyphlib' --help >&-"
        expect_errors "glyphlib: standard output: bad file descriptor"
        # A program waiting on its input holds /dev/null where a descriptor was closed, so that
        # nothing it opens takes that number (a message on standard error once went into the
        # window's connection, which had taken descriptor 2).
        mkfifo held
        exec 5<>held  # a writer that never writes: reads of it wait
        for command in "'$glyphwr' 2>&-" "'$glyphtry' 2>&-" "'$glyphlib' dump - >&-"; do
            sh -c "exec $command" <held >out 2>err &
            waiting=$!
            wait_for "$command to wait for its input" test -e "/proc/$waiting/fd/0"
            sleep 0.2
            for fd in 1 2; do
                [ -e "/proc/$waiting/fd/$fd" ] ||
                    fail "$command: descriptor $fd is closed while the program runs"
            done
            case "$command" in
                *"2>&-") closed=2 ;;
                *) closed=1 ;;
            esac
            [ "$(readlink "/proc/$waiting/fd/$closed")" = /dev/null ] ||
                fail "$command: descriptor $closed is $(readlink "/proc/$waiting/fd/$closed"), not /dev/null"
            kill -TERM "$waiting"
            wait "$waiting" 2>/dev/null || true
        done
        exec 5>&-
        # A closed input does not disturb a command that reads none.
        expect_code 0 sh -c "exec '$glyphlib' dump lib.icn <&-"
        [ "$(grep -c '^icon ' out)" = 32 ] || fail "the dump with its input closed: $(head -c 300 out)"
        ;;
    long_name)
        p67=$(printf 'p%.0s' {1..60})0123456
        [ "${#p67}" = 67 ]
        head -c 1920 /dev/urandom >"$p67"
        cp "$p67" other.icn
        refused="The answer is longer than the 67 characters it may have, and is not used."
        start_xvfb 1280x1024
        for kind in pipe fifo; do
            rm -f out err out.icn
            answers="lib.icn\n$p67.bak\nout.icn\n"
            if [ "$kind" = pipe ]; then
                # shellcheck disable=SC2059 # the answers hold their own line breaks
                printf "$answers" | "$glyphwr" >out 2>err &
            else
                rm -f answers && mkfifo answers
                "$glyphwr" <answers >out 2>err &
                # shellcheck disable=SC2059
                exec 4>answers && printf "$answers" >&4
            fi
            editor=$!
            wait_for "the window ($kind)" find_window '^glyphwr'
            sleep 0.3
            click_at 310 280  # SAVE
            code=0
            wait "$editor" || code=$?
            [ "$kind" = pipe ] || exec 4>&-
            [ "$code" = 0 ] || fail "$kind: the editor ended with $code"
            cmp -s "$p67" other.icn || fail "$kind: the 67-character name was saved over"
            [ ! -e "$p67.bak" ] || fail "$kind: the long name was saved under"
            [ "$(stat -c %s out.icn 2>/dev/null)" = 1920 ] || fail "$kind: the next answer did not save"
            [ "$(grep -c "^$refused\$" out)" = 1 ] || fail "$kind: no refusal in words"
            [ "$(grep -o 'Enter path & file name to save' out | wc -l)" = 2 ] ||
                fail "$kind: the save prompt did not come again"
        done
        stop_xvfb
        # The demonstration's name, past the 126 characters a line holds, from a pipe and a named
        # pipe: cut, it would be the 126-character library that is there. (No display: after its
        # parameters the program ends, saying so.)
        cut=$(printf 'n%.0s' {1..126})
        cp lib.icn "$cut"
        for kind in pipe fifo; do
            answers="a${cut}m\nabsent\n4 0\n1\n"
            if [ "$kind" = pipe ]; then
                # shellcheck disable=SC2059
                printf "$answers" | env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$glyphtry" >out 2>err || true
            else
                rm -f answers && mkfifo answers
                # shellcheck disable=SC2059
                (printf "$answers" >answers &)
                env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$glyphtry" <answers >out 2>err || true
            fi
            grep -q "^The answer is longer than the 126 characters it may have, and is not used.\$" out ||
                fail "$kind: glyphtry did not refuse the long name"
            grep -q "^Enter icon file name : absent\$" out || fail "$kind: glyphtry did not ask again"
        done
        ;;
    *)
        echo "streams_test: unknown scenario $scenario" >&2
        exit 2
        ;;
esac
