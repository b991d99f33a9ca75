#!/usr/bin/env bash
# window_test.sh -- runs glyphtry in a real window on its own Xvfb, its terminal in a tmux pane of
# its own, with clicks made by xdotool and screenshots checked pixel by pixel.
#
# Usage: window_test.sh SCENARIO GLYPHTRY SCREEN_CHECK LIBRARY
#   choice_c    the built-in set with the sample library: the menu, a report, the exit
#   choice_b    a parameter file: its echo on the terminal, its menu, its exit position
#   choice_b_pipe  the same, the parameter file a pipe with Linux line ends
#   menu_error  typed parameters naming a missing library: the message on the terminal, code 5
#   type_ahead  keys typed before a prompt answer no prompt, the icon numbers typed ahead over
#               several lines are kept, and the program ends with the terminal at a line start
#   no_display  no display at all: the driver message and code 1, with no window to wait on;
#               piped answers to every prompt are all taken
#   display_lost  the X server ends under the menu: one line on standard error, code 1, and the
#               terminal's modes as they were
#   wayland     a session with no X display, under the weston compositor: the menu in a screenshot,
#               a click read back in the report line, and the end by SIGTERM
# Quiet when it passes. On failure it says what went wrong and shows the terminal and the last
# screenshot's mismatches. Its folder is removed either way; GLYPH_KEEP=1 keeps it, with the
# screenshots, for a look.
# SPDX-License-Identifier: MIT
set -euo pipefail

scenario=$1
glyphtry=$(realpath "$2")
screen_check=$(realpath "$3")
library=$(realpath "$4")
# Under the sanitizers, a leak in the system's display libraries is not glyphtry's.
leaks="$(dirname "$(realpath "$0")")/../system_leaks.supp"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphtry-window.XXXXXX")
socket="glyphtry-window-$$"
pane=demo
failed=0
# shellcheck source=../support/private_display.sh
. "$(dirname "$(realpath "$0")")/../support/private_display.sh"

weston_pid=
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    stop_xvfb
    if [ "${GLYPH_KEEP:-0}" = 1 ]; then
        [ "$failed" = 0 ] || echo "--- screenshots and logs kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "window_test $scenario: $*" >&2
    echo "--- terminal:" >&2
    tmux -L "$socket" capture-pane -p -t demo >&2 2>/dev/null || true
    if [ -s "$work/err" ]; then
        echo "--- standard error:" >&2
        head -c 2000 "$work/err" >&2
    fi
    if [ -s "$work/shot.log" ]; then
        echo "--- the last screenshot:" >&2
        cat "$work/shot.log" >&2
    fi
    exit 1
}

cp "$library" "$work/glyphtry.dat"

# With no display there is no window to wait on: the program must say so and end with 1. The time
# limit turns a program that wrongly goes on into a failure rather than a hang.
if [ "$scenario" = no_display ]; then
    rc=0
    (cd "$work" && printf 'c' | env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions="$leaks" \
        timeout -k 2 10 "$glyphtry" >out.txt 2>err.txt) || rc=$?
    [ "$rc" = 1 ] || fail "the exit code is $rc, not 1 (stderr: $(head -c 300 "$work/err.txt"))"
    [ "$(tail -n 1 "$work/out.txt")" = "Must have EGA or VGA graphics." ] ||
        fail "the last line is not the driver message: $(tail -n 2 "$work/out.txt")"
    [ "$(cat "$work/err.txt")" = "glyphtry: neither DISPLAY nor WAYLAND_DISPLAY names a display" ] ||
        fail "the reason is not told: $(head -c 300 "$work/err.txt")"
    # Piped answers are all kept, every prompt's included, though they all come before it.
    rc=0
    (cd "$work" && printf 'amissing.dat\n4\n9 0\n1\n' | env -u DISPLAY -u WAYLAND_DISPLAY \
        LSAN_OPTIONS=suppressions="$leaks" timeout -k 2 10 "$glyphtry" >out.txt 2>err.txt) || rc=$?
    [ "$rc" = 1 ] || fail "piped answers: the exit code is $rc, not 1"
    expected=$'Enter icon file name : missing.dat\nEnter list of icon numbers to use (last should be 0) : 4\n9 0\nEnter icon position number to use for exit : 1\nMust have EGA or VGA graphics.'
    [ "$(tail -n 5 "$work/out.txt")" = "$expected" ] ||
        fail "piped answers were not all taken: $(tail -n 5 "$work/out.txt")"
    exit 0
fi

# ---- the display, and the program in its terminal
# Under the compositor the screen is just its output's size, so that the pointer never leaves its
# window: it follows the pointer by the moves it sees, and would lose its place outside.
screen_size=1280x1024
[ "$scenario" != wayland ] || screen_size=1280x960
start_xvfb "$screen_size"
session="DISPLAY=$DISPLAY"

if [ "$scenario" = wayland ]; then
    # The compositor shows its output in a window on the Xvfb, whose pointer it takes as its own
    # (its headless backend has no pointer at all, and SDL cannot start without one). The
    # program sees only the compositor: no DISPLAY. The kiosk shell shows the program's window
    # over the whole output, 4:3, so the picture fills it.
    mkdir -m 700 "$work/run"
    export XDG_RUNTIME_DIR="$work/run"
    weston --backend=x11-backend.so --use-pixman --width=1280 --height=960 \
        --shell=kiosk-shell.so --idle-time=0 --socket="glyph-$$" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    wait_for "weston to start" test -S "$work/run/glyph-$$"
    session="env -u DISPLAY WAYLAND_DISPLAY=glyph-$$ XDG_RUNTIME_DIR='$work/run'"
fi

# Started by a shell that notes its process number first; the paths hold no blanks or quotes.
program=$glyphtry
if [ "$scenario" = choice_b_pipe ]; then
    # The parameter file is a pipe on descriptor 3, as a shell's <(...) gives one, with Linux line
    # ends.
    printf '%s\n' '#!/bin/bash' 'exec 3< <(printf "glyphtry.dat\n3 17 0\n2\n")' 'exec "$1"' >"$work/launch.sh"
    program="bash $work/launch.sh $glyphtry"
fi
start_pane \
    "stty -g > '$work/modes_before'; $session LSAN_OPTIONS=suppressions='$leaks' sh -c 'echo \$\$ > $work/pid; exec $program' 2> '$work/err'; echo \$? > '$work/rc'; stty -g > '$work/modes_after'; printf END; sleep 3600"
wait_for "the A/B/C question" pane_has "(A/B/C) ? "

# shellcheck source=../support/window_picture.sh
. "$(dirname "$(realpath "$0")")/../support/window_picture.sh"
window=
picture=

shots=0
# Takes a screenshot and checks that it shows the menu of icons $1 (and the report line $2, if
# given). Only the last screenshot is kept, and a copy of the last one that passed.
screen_shows() {
    shots=$((shots + 1))
    import -window root -depth 8 "$work/shot.ppm" || return 1
    # shellcheck disable=SC2086
    "$screen_check" "$work/shot.ppm" $picture "$work/glyphtry.dat" "$@" 2>"$work/shot.log" || return 1
    cp "$work/shot.ppm" "$work/last-good.ppm"
}
expect_screen() {
    wait_for "the screen to show: $*" screen_shows "$@"
}

exit_code_is() { [ -s "$work/rc" ] && [ "$(cat "$work/rc")" = "$1" ]; }
window_gone() { ! xdotool search --onlyvisible --name '^glyphtry$' >/dev/null; }

report() { echo "Selected icon, coordinates, & button : $1   "; }

case "$scenario" in
    choice_c)
        type_keys c
        wait_for "the window" find_window '^glyphtry$'
        # On an X display nothing of SDL is loaded.
        pid=$(xdotool getwindowpid "$window")
        [ -r "/proc/$pid/maps" ] || fail "no process $pid for the window"
        ! grep -q libSDL2 "/proc/$pid/maps" || fail "glyphtry on X has loaded SDL"
        point_at 600 300
        expect_screen 8,1,10,20
        cp "$work/last-good.ppm" "$work/menu.ppm"
        # Icon 2 of the menu is library icon 1; the press is reported where it was made.
        click_at 20 45
        point_at 600 300
        expect_screen 8,1,10,20 "$(report "2  20 45 1")"
        cp "$work/last-good.ppm" "$work/report.ppm"
        # The top icon is the exit position.
        click_at 21 22
        wait_for "the program to end with 0" exit_code_is 0
        wait_for "the window to close" window_gone
        pane_has "C" || fail "the answer C is not on the terminal"
        ;;
    choice_b | choice_b_pipe)
        params=menu.par
        printf 'glyphtry.dat\r\n3 17 0\r\n2\r\n' >"$work/menu.par"
        [ "$scenario" = choice_b ] || params=/dev/fd/3
        # The Enter typed with the b was typed before the file name prompt: it answers nothing.
        send_keys b Enter
        wait_for "the file name prompt" pane_has "Enter file name with menu parameters : "
        sleep 0.5
        ! pane_has "No such file" || fail "the Enter typed ahead answered the file name prompt"
        type_keys "$params"
        press_enter
        wait_for "the echo of the list" pane_has "@3@17@0"
        wait_for "the window" find_window '^glyphtry$'
        point_at 600 300
        expect_screen 3,17
        # Position 1 is not the exit: it is reported and the demonstration goes on.
        click_at 15 12
        point_at 600 300
        expect_screen 3,17 "$(report "1  15 12 1")"
        [ ! -e "$work/rc" ] || fail "the program ended on a position that is not the exit"
        click_at 30 53
        wait_for "the program to end with 0" exit_code_is 0
        wait_for "the window to close" window_gone
        ;;
    menu_error)
        type_keys a
        wait_for "the file name prompt" pane_has "Enter icon file name : "
        type_keys missing.dat
        press_enter
        wait_for "the list prompt" pane_has "(last should be 0) : "
        type_keys "4 9 0"
        press_enter
        wait_for "the exit prompt" pane_has "to use for exit : "
        type_keys 1
        press_enter
        wait_for "the error message" pane_has "Program halted. Error: Icon data file not found."
        wait_for "the key prompt" pane_has "Press any key ... "
        window_gone || fail "the window is still open at the error message"
        sleep 0.3
        [ ! -e "$work/rc" ] || fail "the program ended before a key was pressed"
        type_keys x
        wait_for "the program to end with 5" exit_code_is 5
        ;;
    display_lost)
        type_keys c
        wait_for "the window" find_window '^glyphtry$'
        point_at 600 300
        expect_screen 8,1,10,20
        stop_xvfb
        wait_for "the program to end with 1" exit_code_is 1
        [ "$(cat "$work/err")" = "glyphtry: the graphics display was lost" ] ||
            fail "standard error is not the one line: $(head -c 300 "$work/err")"
        cmp -s "$work/modes_before" "$work/modes_after" || fail "the terminal's modes were not restored"
        ;;
    wayland)
        type_keys c
        picture="0 0 1280 960"
        # The pointer stands in the middle, clear of the menu, until the window shows.
        expect_screen 8,1,10,20
        pid=$(cat "$work/pid")
        grep -q libSDL2 "/proc/$pid/maps" || fail "glyphtry is not drawing through SDL"
        # The compositor follows the Xvfb's pointer by its moves, at its own speed, so where a
        # click lands is not known to the pixel: one well clear of the menu must be reported as
        # a press on no icon.
        xdotool mousemove 900 700
        sleep 0.2
        xdotool click 1
        expect_screen 8,1,10,20 "Selected icon, coordinates, & button : 0  "
        kill "$pid"
        wait_for "the program to end" test -s "$work/rc"
        [ "$(cat "$work/rc")" = 143 ] || fail "ended by SIGTERM with $(cat "$work/rc"), not 143"
        cmp -s "$work/modes_before" "$work/modes_after" || fail "the terminal's modes were not restored"
        ;;
    type_ahead)
        send_keys a Enter
        wait_for "the file name prompt" pane_has "Enter icon file name : "
        sleep 0.5
        ! pane_has "Enter list" || fail "the Enter typed ahead answered the file name prompt"
        type_keys missing.dat
        press_enter
        wait_for "the list prompt" pane_has "(last should be 0) : "
        # The list goes on over lines with no new prompt: what is typed ahead for it is kept. The
        # 1 typed before the exit prompt is not an answer to it.
        send_keys 4 Enter 9 Enter 0 Enter 1 Enter
        wait_for "the exit prompt" pane_has "to use for exit : "
        sleep 0.5
        ! pane_has "Program halted" || fail "the 1 typed ahead answered the exit prompt"
        type_keys 2
        press_enter
        wait_for "the key prompt" pane_has "Press any key ... "
        type_keys x
        wait_for "the program to end with 5" exit_code_is 5
        pane=$(tmux -L "$socket" capture-pane -p -t demo)
        [[ "$pane" == *$'Press any key ...\nEND'* ]] || fail "the program did not end at a line start"
        ;;
    *)
        echo "window_test: unknown scenario $scenario" >&2
        exit 2
        ;;
esac
tmux -L "$socket" capture-pane -p -t demo >"$work/terminal.txt"
