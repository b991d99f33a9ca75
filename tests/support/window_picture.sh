# window_picture.sh -- for test scripts to source: a program's window on the X screen, and where
# its picture lies in it.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

# Prints "left top width height" of the picture in window $1: the largest 4:3 rectangle that fits
# the window's client area, centred in it. Fails while the window is smaller than 640 x 350.
window_picture() {
    local info x y w h pw ph
    info=$(xwininfo -id "$1") || return 1
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    w=$(awk '/Width:/ {print $NF}' <<<"$info")
    h=$(awk '/Height:/ {print $NF}' <<<"$info")
    if [ $((w * 3)) -le $((h * 4)) ]; then pw=$w ph=$((w * 3 / 4)); else ph=$h pw=$((h * 4 / 3)); fi
    [ "$pw" -ge 640 ] && [ "$ph" -ge 350 ] || return 1
    echo "$((x + (w - pw) / 2)) $((y + (h - ph) / 2)) $pw $ph"
}

# Finds the visible window whose name matches the pattern $1, and where its picture lies: sets
# `window` and `picture` ("left top width height"). Fails while there is none, or it is too small.
find_window() {
    window=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    [ -n "$window" ] || return 1
    picture=$(window_picture "$window")
}
