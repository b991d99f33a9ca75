#!/usr/bin/env bash
# give_back_test.sh -- runs give_back_probe, a program that calls the kit, on its own Xvfb: every
# signal action, the signal stack and the terminal's modes are the program's again after each
# session, and its own handlers get the signals that come.
# Usage: give_back_test.sh path/to/give_back_probe
# SPDX-License-Identifier: MIT
set -euo pipefail
probe=$1
work=$(mktemp -d)
export LSAN_OPTIONS=suppressions="$(dirname "$(realpath "$0")")/../system_leaks.supp"

fail() {
    echo "give_back_test: $*" >&2
    cat "$work/err" >&2 2>/dev/null || true
    exit 1
}
# shellcheck source=../support/private_display.sh
. "$(dirname "$(realpath "$0")")/../support/private_display.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT

start_xvfb 1024x768
code=0
timeout -k 2 60 "$probe" >"$work/out" 2>"$work/err" || code=$?
[ "$code" = 0 ] || fail "the probe ended with $code"
[ "$(cat "$work/out")" = "given back" ] || fail "the probe said: $(cat "$work/out")"
