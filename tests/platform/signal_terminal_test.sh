#!/usr/bin/env bash
# signal_terminal_test.sh -- every ending signal and fault, sent while a key is awaited on a real
# terminal (a tmux pane, the key mode in force): the terminal's modes afterwards are those from
# before, and the exit status is 128 + signal.
# Usage: signal_terminal_test.sh path/to/platform_helper
set -euo pipefail
helper=$1
# Under the address sanitizer its own fault handler would take the program's place.
export ASAN_OPTIONS=handle_segv=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
work=$(mktemp -d)
socket=glyph_signal_terminal_$$

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "signal_terminal_test: $*" >&2
    for f in "$work"/*; do echo "--- $f:" >&2; cat "$f" >&2 || true; done
    exit 1
}

wait_for() {
    local i
    for ((i = 0; i < 100; i++)); do
        if [ -s "$1" ] && grep -qF -- "$2" "$1"; then return 0; fi
        sleep 0.1
    done
    fail "no '$2' in $1"
}

# One pane per signal, all at once; each records its modes before and after and its status.
signals=(HUP INT QUIT TERM XFSZ SEGV ABRT)
for s in "${signals[@]}"; do
    tmux -L "$socket" -f /dev/null new-session -d -s "$s" -x 80 -y 25 \
        "stty -g > $work/$s.before; ulimit -c 0; ASAN_OPTIONS=$ASAN_OPTIONS sh -c 'echo \$\$ > $work/$s.pid; exec $helper keys' > $work/$s.out; echo \$? > $work/$s.rc; stty -g > $work/$s.after; sleep 60"
done
for s in "${signals[@]}"; do
    wait_for "$work/$s.out" "ready"
    tmux -L "$socket" send-keys -t "$s" a
done
for s in "${signals[@]}"; do
    wait_for "$work/$s.out" "97"
    kill -"$s" "$(cat "$work/$s.pid")"
done
for s in "${signals[@]}"; do
    wait_for "$work/$s.rc" ""
    wait_for "$work/$s.after" ":"
    expected=$((128 + $(kill -l "$s")))
    [ "$(cat "$work/$s.rc")" = "$expected" ] || fail "SIG$s: exit status $(cat "$work/$s.rc"), not $expected"
    cmp -s "$work/$s.before" "$work/$s.after" || fail "SIG$s left the terminal in the key mode"
done
exit 0
