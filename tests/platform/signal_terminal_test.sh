#!/usr/bin/env bash
# signal_terminal_test.sh -- every ending signal and fault, sent while a key is awaited on a real
# terminal (a tmux pane, the key mode in force): the terminal's modes afterwards are those from
# before, and the exit status is 128 + signal.
# Usage: signal_terminal_test.sh path/to/platform_helper
# SPDX-License-Identifier: MIT
set -euo pipefail
helper=$1
# Under the address sanitizer its own fault handler would take the program's place.
export ASAN_OPTIONS=handle_segv=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
test_name=signal_terminal_test
# shellcheck source=../support/tmux_panes.sh
. "$(dirname "$(realpath "$0")")/../support/tmux_panes.sh"

# One pane per signal, all at once; each records its modes before and after and its status.
signals=(HUP INT QUIT TERM XFSZ SEGV ABRT)
for s in "${signals[@]}"; do
    tmux -L "$socket" -f /dev/null new-session -d -s "$s" -x 80 -y 25 \
        "stty -g > $work/$s.before; ulimit -c 0; ASAN_OPTIONS=$ASAN_OPTIONS sh -c 'echo \$\$ > $work/$s.pid; exec $helper keys' > $work/$s.out; echo \$? > $work/$s.rc; stty -g > $work/$s.after; sleep 60"
done
for s in "${signals[@]}"; do
    wait_for_text "$work/$s.out" "ready"
    tmux -L "$socket" send-keys -t "$s" a
done
for s in "${signals[@]}"; do
    wait_for_text "$work/$s.out" "97"
    kill -"$s" "$(cat "$work/$s.pid")"
done
for s in "${signals[@]}"; do
    wait_for_text "$work/$s.rc" ""
    wait_for_text "$work/$s.after" ":"
    expected=$((128 + $(kill -l "$s")))
    [ "$(cat "$work/$s.rc")" = "$expected" ] || fail "SIG$s: exit status $(cat "$work/$s.rc"), not $expected"
    cmp -s "$work/$s.before" "$work/$s.after" || fail "SIG$s left the terminal in the key mode"
done
# The terminal goes away under a key wait with no hang-up signal reaching the program: it runs in
# a session of its own, as under a shell that passes the signal on late or never. The end of the
# input is the hang-up all the same, never an answer.
tmux -L "$socket" -f /dev/null new-session -d -s gone -x 80 -y 25 \
    "setsid sh -c '$helper catch $work/gone.icn > $work/gone.out; echo \$? > $work/gone.rc'; sleep 60"
wait_for_text "$work/gone.out" "ready"
tmux -L "$socket" kill-session -t gone
wait_for_text "$work/gone.rc" ""
[ "$(cat "$work/gone.rc")" = 129 ] || fail "a terminal gone away: exit status $(cat "$work/gone.rc"), not 129"
grep -qx "noticed 1" "$work/gone.out" || fail "a terminal gone away was not taken for a hang-up"
[ -z "$(find "$work" -name '*glyph-save-*')" ] || fail "a terminal gone away left a temporary file"
exit 0
