#!/usr/bin/env bash
# window_soak.sh -- glyphwr in a real window on its own Xvfb for SECONDS (default 60) of random
# pointer input from xdotool: moves, presses and drags of every button and combination, all over
# the window but the SAVE/EXIT bar. It must not crash, its resident memory at the end must be
# within 5 % of that after the first second, and a SAVE afterwards must still work. Quiet when it
# passes; the figures go to FIGURES (one line: seconds, actions, memory after 1 s and at the end).
# Usage: window_soak.sh GLYPHWR FIGURES [SECONDS]
# SPDX-License-Identifier: MIT
set -euo pipefail
glyphwr=$(realpath "$1")
figures=$2
seconds=${3:-60}

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphwr-soak.XXXXXX")
socket="glyphwr-soak-$$"
pane=soak
# shellcheck source=../support/private_display.sh
. "$(dirname "$(realpath "$0")")/../support/private_display.sh"
# shellcheck source=../support/window_picture.sh
. "$(dirname "$(realpath "$0")")/../support/window_picture.sh"

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window_soak: $*" >&2
    tmux -L "$socket" capture-pane -p -t soak >&2 2>/dev/null || true
    exit 1
}

resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }

start_xvfb 1280x1024

start_pane \
    "DISPLAY=$DISPLAY sh -c 'echo \$\$ > pid; exec \"$glyphwr\"'; echo \$? > rc; sleep 3600"
wait_for "the load prompt" pane_has "Enter file name of icons to retrieve :"
type_keys soak.icn
press_enter
wait_for "the new-file question" pane_has "Start new file (Y/N) ?"
type_keys y
pid=$(cat "$work/pid")

window=
picture=
wait_for "the window" find_window '^glyphwr'

# One batch of random actions as one xdotool command chain; every button is let go at its end.
batch() {
    local chain=() i x y b
    for ((i = 0; i < 40; i++)); do
        x=$((RANDOM % 640))
        y=$((RANDOM % 350))
        # Not on the bar, whose buttons would end the editing.
        if ((x >= 285 && x <= 380 && y >= 262)); then y=$((y - 100)); fi
        chain+=(mousemove $(window_point "$x" "$y"))
        case $((RANDOM % 10)) in
            0 | 1) chain+=(mousedown $((RANDOM % 3 + 1))) ;;
            2 | 3) chain+=(mouseup $((RANDOM % 3 + 1))) ;;
            4) b=$((RANDOM % 3 + 1)); chain+=(mousedown "$b" mousemove $(window_point $(((x + 13) % 640)) "$y") mouseup "$b") ;;
        esac
        chain+=(sleep 0.01)
    done
    chain+=(mouseup 1 mouseup 2 mouseup 3)
    xdotool "${chain[@]}" 2>/dev/null || true
    actions=$((actions + 40))
}

actions=0
start=$SECONDS
first_kb=
while ((SECONDS - start < seconds)); do
    batch
    kill -0 "$pid" 2>/dev/null || fail "glyphwr ended during the soak (exit $(cat "$work/rc" 2>/dev/null))"
    if [ -z "$first_kb" ] && ((SECONDS - start >= 1)); then first_kb=$(resident_kb); fi
done
end_kb=$(resident_kb)
echo "$seconds s, $actions actions, resident ${first_kb} kB after 1 s, ${end_kb} kB at the end" >"$figures"
((end_kb * 100 <= first_kb * 105 && end_kb * 100 >= first_kb * 95)) ||
    fail "resident memory went from $first_kb kB to $end_kb kB"

# Still working: SAVE, and Enter for the default name.
xdotool mousemove $(window_point 310 280) sleep 0.3 click 1
wait_for "the save prompt" pane_has "Enter path & file name to save (default: soak.icn ) :"
press_enter
wait_for "the end" test -s "$work/rc"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
[ "$(stat -c %s "$work/soak.icn")" = 1920 ] || fail "the saved library is not 1,920 bytes"
# The left button on the grid sets cells: a blank library means the input never reached the editor.
[ "$(tr -d '\0' <"$work/soak.icn" | wc -c)" -gt 0 ] || fail "the random input drew nothing"
exit 0
