#!/usr/bin/env bash
# terminal_test.sh -- key reads on a real terminal (a tmux pane): no echo, cursor keys as 0 and a
# scan code, the Escape key, a line read back in the terminal's own mode, and Ctrl-C and an exit()
# during a key read, which must leave the terminal's modes as they were.
# Usage: terminal_test.sh path/to/platform_helper
# SPDX-License-Identifier: MIT
set -euo pipefail
helper=$1
test_name=terminal_test
# shellcheck source=../support/tmux_panes.sh
. "$(dirname "$(realpath "$0")")/../support/tmux_panes.sh"

# Runs the helper's key loop in a pane of its own; records the terminal modes before and after,
# and the exit code.
start_helper() {
    local name=$1 mode=${2:-keys}
    tmux -L "$socket" -f /dev/null new-session -d -s "$name" -x 80 -y 25 \
        "stty -g > $work/$name.before; $helper $mode > $work/$name.out; echo \$? > $work/$name.rc; stty -g > $work/$name.after; sleep 60"
    wait_for_text "$work/$name.out" "ready"
}

send() {
    tmux -L "$socket" send-keys -t "$1" "${@:2}"
    sleep 0.2
}

# Keys: x, the up arrow, F7, a lone Escape, then q; then a typed line.
start_helper keys
send keys x
send keys Up
send keys F7
send keys Escape
sleep 0.3
send keys q
wait_for_text "$work/keys.out" "113"
send keys -l "hello there"
send keys Enter
wait_for_text "$work/keys.rc" "0"
expected=$'ready\n120 0 72 0 65 27 113 \nline=hello there'
[ "$(cat "$work/keys.out")" = "$expected" ] || fail "keys read as: $(cat "$work/keys.out")"
screen=$(tmux -L "$socket" capture-pane -p -t keys)
grep -q "hello there" <<<"$screen" || fail "the typed line was not echoed by the terminal"
grep -q "x" <<<"${screen//hello there/}" && fail "a key read was echoed: $screen"
cmp -s "$work/keys.before" "$work/keys.after" || fail "the terminal's modes changed"

# A line read of at most 5 characters on the terminal: the keys past the limit are refused as they
# are typed (a bell each), so the screen shows exactly the line that is used; Backspace, Ctrl-U and
# a cursor key edit it; the modes come back afterwards.
tmux -L "$socket" -f /dev/null new-session -d -s line -x 80 -y 25 \
    "stty -g > $work/line.before; $helper line 5 $work/line.text; echo \$? > $work/line.rc; stty -g > $work/line.after; sleep 60"
sleep 0.5
send line -l "zzz"
send line C-u
send line -l "abcdefgh"
send line BSpace
send line Left
send line -l "X"
send line Enter
wait_for_text "$work/line.rc" "0"
[ "$(cat "$work/line.text")" = "abcdX" ] || fail "the line read as: $(cat "$work/line.text")"
screen=$(tmux -L "$socket" capture-pane -p -t line)
grep -qx "abcdX" <<<"$screen" || fail "the screen does not show the line used: $screen"
grep -q "zzz\|efgh" <<<"$screen" && fail "refused or erased characters are on the screen: $screen"
cmp -s "$work/line.before" "$work/line.after" || fail "the line edit changed the terminal's modes"

# Ctrl-C while a key is awaited.
start_helper interrupt
send interrupt a
send interrupt C-c
wait_for_text "$work/interrupt.rc" "130"
[ "$(cat "$work/interrupt.out")" = $'ready\n97 ' ] || fail "before Ctrl-C: $(cat "$work/interrupt.out")"
wait_for_text "$work/interrupt.after" ":"
cmp -s "$work/interrupt.before" "$work/interrupt.after" || fail "Ctrl-C left the terminal in the key mode"

# exit() from another thread while a key is awaited.
start_helper exiting exit-in-key
wait_for_text "$work/exiting.rc" "3"
wait_for_text "$work/exiting.after" ":"
cmp -s "$work/exiting.before" "$work/exiting.after" || fail "an exit() during a key read left the key mode"
exit 0
