# window_picture.sh -- for test scripts to source: where a program's picture lies on the X screen.
# shellcheck shell=bash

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
