#!/usr/bin/env bash
# build_script_test.sh -- build.sh's -j N and JOBS: every value it cannot use is refused before
# anything is installed, built or run, with exit code 2; the values it takes reach the command.
# Usage: build_script_test.sh SOURCE_DIR
# SPDX-License-Identifier: MIT
set -euo pipefail
script=$1/build.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-build-script.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "build_script_test: $*" >&2
    failures=$((failures + 1))
}

# Runs build.sh with the arguments (and JOBS from $jobs_env, when set); leaves rc, out and err.
run() {
    rc=0
    env ${jobs_env+JOBS="$jobs_env"} "$script" "$@" </dev/null >"$work/out" 2>"$work/err" || rc=$?
}

refused="the number of jobs must be a whole number from 1 to 1024"
# Past 65,535 jobs make waits on its own token pipe for ever, deaf to Ctrl-C; past 1,024 no
# machine has the cores. The command is none build.sh knows, so that a value taken by mistake
# starts nothing.
for value in 0 -5 08 4x 1e3 ' 4' '' 1025 65536 99999999999999999999; do
    for way in before after joined environment; do
        unset jobs_env
        case $way in
            before) run -j "$value" nosuch ;;
            after) run nosuch -j "$value" ;;
            joined) [ -n "$value" ] || continue; run "-j$value" nosuch ;;
            environment) [ -n "$value" ] || continue; jobs_env=$value; run nosuch ;;
        esac
        [ "$rc" = 2 ] && [ ! -s "$work/out" ] && grep -qF "$refused, not '$value'" "$work/err" ||
            fail "-j '$value' ($way): exit $rc, $(head -n 1 "$work/err"), $(head -c 80 "$work/out")"
    done
done
# A value it takes goes through to the command, which here is none it knows: the usage.
unset jobs_env
for arguments in "-j 1 nosuch" "-j1024 nosuch" "nosuch -j 16"; do
    read -r -a words <<<"$arguments"
    run "${words[@]}"
    [ "$rc" = 2 ] && [ ! -s "$work/out" ] && grep -q '^usage: ./build.sh' "$work/err" &&
        ! grep -qF "$refused" "$work/err" || fail "$arguments: exit $rc, $(head -n 1 "$work/err")"
done
[ "$failures" = 0 ]
