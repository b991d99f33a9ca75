# waits.sh -- for test scripts to source: the one wait of every script, a command tried every
# 0.1 s until it succeeds. The sourcing script defines `fail`, which reports a failure and exits.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

# Waits up to 15 seconds for the command after $1 to succeed; $1 says what is awaited.
wait_for() {
    local what=$1 i
    shift
    for ((i = 0; i < 150; i++)); do
        if "$@" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# True when file $1 is not empty and holds the text $2.
file_has() {
    [ -s "$1" ] && grep -qF -- "$2" "$1"
}

# Waits for file $1 to hold the text $2 (with $2 empty: to hold anything).
wait_for_text() {
    wait_for "'$2' in $1" file_has "$1" "$2"
}
