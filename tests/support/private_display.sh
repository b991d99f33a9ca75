# private_display.sh -- for the window test scripts to source: a private Xvfb and a private tmux
# server for one test, the keys typed in its pane, and the waits on them. The sourcing script sets
# `work` (its folder), `socket` (its tmux server's name) and `pane` (the session its program runs
# in), and defines `fail`, which reports a failure and exits.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

xvfb_pid=

# shellcheck source=waits.sh
. "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

# Starts an Xvfb with a screen of $1 (WIDTHxHEIGHT), and any further arguments, on a display number
# it picks itself, and makes it this shell's DISPLAY. Every real-window test and the benchmarks
# start their servers here. It never resets: a server that resets when its last client leaves drops
# every connection still being set up, so a program starting just as a short-lived client (an
# xdotool search) comes and goes would find no display.
start_xvfb() {
    local size=$1
    shift
    # A server started before in the same folder left its number there.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for "Xvfb to start" test -s "$work/display"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Ends the server, if one was started and not ended yet.
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
}

# Runs the shell command $1 in the pane, a terminal of 100 x 30 starting in the work folder.
start_pane() {
    tmux -L "$socket" -f /dev/null new-session -d -s "$pane" -x 100 -y 30 -c "$work" "$1"
}

# Types the text $1 in the pane, as it is.
type_keys() { tmux -L "$socket" send-keys -t "$pane" -l -- "$1"; }
# Sends the keys named, in one go as a quick hand types them: "y e s Enter", "C-c".
send_keys() { tmux -L "$socket" send-keys -t "$pane" "$@"; }
press_enter() { send_keys Enter; }

# True when the pane shows the text $1, which may run over several lines ($'\nEND': at a line's
# start). The pane as captured has no trailing spaces, so neither has the text looked for.
pane_has() {
    local want="${1%"${1##*[! ]}"}" shown
    shown=$(tmux -L "$socket" capture-pane -p -t "$pane") || return 1
    [[ "$shown" == *"$want"* ]]
}
