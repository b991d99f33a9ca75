#!/usr/bin/env bash
# window_test.sh -- the real window on its own Xvfb: size, picture and cursor in a screenshot
# (every window pixel, borders included, judged by ImageMagick; also after resizes to odd sizes
# taller and wider than 4:3, to a window wider than 16-bit coordinates reach and to the largest),
# the warped pointer, clicks read back through the driver, a held button let go when the focus
# leaves, drawing shown while the program waits for a key, and the close button; with the server scaling the picture from memory it shares with the program, with
# the picture sent to the server (no shared memory), and without the rendering extension, where
# the window's picture is scaled by the program and sent whole.
# Usage: window_test.sh path/to/window_probe
# SPDX-License-Identifier: MIT
set -euo pipefail
probe=$1
work=$(mktemp -d)
xvfb_pid=
probe_pid=

cleanup() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window_test: $*" >&2
    echo "--- probe output:" >&2
    cat "$work/out" >&2 || true
    cat "$work/err" >&2 || true
    exit 1
}

# shellcheck source=../support/private_display.sh
. "$(dirname "$(realpath "$0")")/../support/private_display.sh"
# shellcheck source=../support/window_picture.sh
. "$(dirname "$(realpath "$0")")/../support/window_picture.sh"
# Set by find_window: the probe's window, its area and where its picture lies.
# shellcheck disable=SC2034
window='' area='' picture=''

# Waits up to 20 s for a line of the probe's output that starts with $1.
wait_line() {
    local i
    for ((i = 0; i < 200; i++)); do
        grep -q "^$1" "$work/out" 2>/dev/null && return 0
        if ! kill -0 "$probe_pid" 2>/dev/null; then
            # The line may have come just before the probe ended.
            grep -q "^$1" "$work/out" 2>/dev/null && return 0
            fail "probe ended before \"$1\""
        fi
        sleep 0.1
    done
    fail "no \"$1\" from the probe"
}

expect_line() {
    grep -qx "$1" "$work/out" || fail "expected the line \"$1\""
}

# True when, within 10 s, a screenshot of the window, now $1 x $2, shows the picture the probe last
# saved at every window pixel, black around it; ImageMagick's findings are left in shot.log.
shows_picture() {
    local try size=
    for ((try = 0; try < 50; try++)); do
        if find_window '^glyphprobe$'; then
            size=$(area_size)
            [ "$size" = "$1 $2" ] && picture_shows "$work/picture.ppm" && return 0
        fi
        sleep 0.2
    done
    [ "$size" = "$1 $2" ] || echo "the window is ${size:-not found}, not $1 $2" >"$work/shot.log"
    return 1
}

# Prints "width height" of the window area found last.
area_size() {
    local w h
    read -r _ _ w h <<<"$area"
    echo "$w $h"
}

# One run against a fresh Xvfb started with the extra arguments given.
run_pass() {
    start_xvfb 1280x1024 "$@"

    # Its keys come through a pipe, held open here until the key is typed.
    rm -f "$work/keys"
    mkfifo "$work/keys"
    "$probe" "$work/picture.ppm" <"$work/keys" >"$work/out" 2>"$work/err" &
    probe_pid=$!
    exec 4>"$work/keys"
    wait_line ready
    grep -q '^driver [0-9]' "$work/out" || fail "the driver was refused"
    expect_line "reset FFFF 3"

    wid=$(xdotool search --sync --name '^glyphprobe$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    win_x=$X win_y=$Y
    [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x$HEIGHT, not 1280x960"

    # Move-to (420, 220) warped the pointer to the first window pixel of that screen pixel:
    # x 2 * 420, y ceil(220 * 960 / 350) = 604.
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" = $((win_x + 840)) ] && [ "$Y" = $((win_y + 604)) ] ||
        fail "pointer at $X,$Y, not at window pixel 840,604"

    # Window pixel (wx, wy) of the last screenshot, as rrggbb.
    pixel() {
        od -An -tx1 -j $((((win_y + $2) * 1280 + win_x + $1) * 3)) -N3 "$work/shot.rgb" |
            tr -d ' \n'
    }

    # Window pixel, expected colour, what it is. Screen rows map to window rows ceil(y * 960 / 350).
    checks=(
        "0 0 ff5555 top-left screen pixel, light red"
        "1 2 ff5555 its last window pixel"
        "2 0 0000aa its right neighbour, blue"
        "0 3 0000aa the pixel below it"
        "1278 0 55ff55 top-right screen pixel, light green"
        "0 958 ffff55 bottom-left screen pixel, yellow"
        "1279 959 ffffff bottom-right screen pixel, white"
        "40 83 00aaaa cyan bar's top-left"
        "39 83 0000aa left of the cyan bar"
        "40 82 0000aa above the cyan bar"
        "119 109 00aaaa cyan bar's bottom-right"
        "840 604 5555ff cursor's hotspot: brown inverted to light blue"
        "871 625 5555ff cursor's last inverted row"
        "871 626 ffffff cursor's first white row"
        "840 647 ffffff cursor's bottom-left"
        "872 604 aa5500 right of the cursor, brown"
        "840 648 aa5500 below the cursor, brown"
    )
    # The first frame comes with the probe's first poll; give it a few tries.
    for ((try = 0; try < 50; try++)); do
        import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || true
        wrong=
        for check in "${checks[@]}"; do
            read -r wx wy want what <<<"$check"
            got=$(pixel "$wx" "$wy" 2>/dev/null || echo none)
            [ "$got" = "$want" ] || wrong+="  window pixel $wx,$wy ($what): $got, not $want"$'\n'
        done
        [ -z "$wrong" ] && break
        sleep 0.2
    done
    [ -z "$wrong" ] || fail "screenshot differs:"$'\n'"$wrong"
    shows_picture 1280 960 ||
        fail "screenshot differs from the picture:"$'\n'"$(cat "$work/shot.log")"

    # A left press at window pixel (333, 500) is screen pixel (333 * 640 / 1280, 500 * 350 / 960).
    # While it is held, the focus goes to another window, where the release would never be
    # reported here: losing the focus lets the button go.
    xdotool mousemove --window "$wid" 333 500 mousedown 1
    wait_line "status 1"
    expect_line "status 1 166 182"
    xclock -geometry 40x20+0+0 &
    other_pid=$!
    other=$(xdotool search --sync --pid "$other_pid" | head -n 1)
    xdotool windowfocus "$other"
    wait_line presses
    expect_line "presses 1 at 166 182, then 0"
    xdotool mouseup 1
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null || true
    wait_line right

    # A right click on the picture's last window pixel is the screen's last pixel.
    xdotool mousemove --window "$wid" 1279 959 click 3
    wait_line drawn
    expect_line "status 2 639 349"

    # What the probe drew before it began to wait for a key is shown while it waits.
    shows_picture 1280 960 ||
        fail "the drawing before the key read is not shown:"$'\n'"$(cat "$work/shot.log")"
    printf k >&4
    exec 4>&-
    wait_line "await close"
    expect_line "key 107"

    # An odd size, 1279 x 980: the picture is 1279 x 959 at row 10, and no column or row width
    # divides evenly. The probe saved the picture again with the cursor where the click left it.
    xdotool windowsize "$wid" 1279 980
    shows_picture 1279 980 ||
        fail "after the resize, the screenshot differs:"$'\n'"$(cat "$work/shot.log")"

    # Wider than 4:3, 1201 x 701: the picture is 934 x 701 at column 133, black columns either
    # side, and again neither way divides evenly.
    xdotool windowsize "$wid" 1201 701
    shows_picture 1201 701 ||
        fail "after the resize to 1201 x 701, the screenshot differs:"$'\n'"$(cat "$work/shot.log")"

    # Wider than a request's 16-bit coordinates reach, 65535 x 1000, moved left so that the screen
    # shows window columns 31800 on: the picture, 1333 x 1000 at window column 32101, is drawn by
    # requests that cannot start where it does, its right border lies past column 32767 too, and
    # a press there reads back as the picture pixel under it.
    xdotool windowmove "$wid" -31800 0
    xdotool windowsize "$wid" 65535 1000
    shows_picture 65535 1000 ||
        fail "at 65535 x 1000, the screenshot differs:"$'\n'"$(cat "$work/shot.log")"
    # Screen point 1000,500 is window pixel 32800,500: picture pixel 699 * 640 / 1333, 500 * 350 / 1000.
    xdotool mousemove 1000 500 click 1
    wait_line "press 1"
    expect_line "press 1 335 175"
    # The cursor moved there is drawn by a request of its own, which starts past column 32767 too.
    shows_picture 65535 1000 ||
        fail "at 65535 x 1000, the cursor is not shown where it moved:"$'\n'"$(cat "$work/shot.log")"

    # The largest 4:3 window, 65535 x 49151 (the picture 65534 x 49151), at the screen's corner,
    # where the server would once have been sent 3.2 billion requests a frame. Screen pixel 0,0
    # covers window columns 0 to 102 and rows 0 to 140; the pixels are judged clear of its edges,
    # which may lie a window pixel off at this size.
    xdotool windowmove "$wid" 0 0
    xdotool windowsize "$wid" 65535 49151
    screen_pixel() {
        od -An -tx1 -j $((($2 * 1280 + $1) * 3)) -N3 "$work/shot.rgb" | tr -d ' \n'
    }
    checks=("0 0 ff5555" "101 0 ff5555" "0 139 ff5555" "101 139 ff5555" "105 10 0000aa"
        "10 143 0000aa")
    for ((try = 0; try < 50; try++)); do
        import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || true
        wrong=
        for check in "${checks[@]}"; do
            read -r sx sy want <<<"$check"
            got=$(screen_pixel "$sx" "$sy" 2>/dev/null || echo none)
            [ "$got" = "$want" ] || wrong+="  screen point $sx,$sy: $got, not $want"$'\n'
        done
        [ -z "$wrong" ] && break
        sleep 0.2
    done
    [ -z "$wrong" ] || fail "at 65535 x 49151, the screenshot differs:"$'\n'"$wrong"

    "$probe" close "$wid"
    wait_line closed
    status=0
    wait "$probe_pid" || status=$?
    probe_pid=
    [ "$status" = 0 ] || fail "probe ended with $status"
    stop_xvfb
    rm -f "$work/display" "$work/out" "$work/err"
}

run_pass
run_pass -extension MIT-SHM
run_pass -extension RENDER
