# window_picture.sh -- for test scripts to source: a program's window on the X screen, where its
# picture lies in it, the pointer moved and clicked on picture pixels, and a screenshot of the
# window judged against the picture it must show. The sourcing script sets `work` (its folder).
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

# Prints "left top width height" of the client area of window $1 on the screen.
window_area() {
    local info
    info=$(xwininfo -id "$1") || return 1
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
         /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}' <<<"$info"
}

# Prints "left top width height" of the picture in the window area "left top width height" given
# as $1 .. $4: the largest 4:3 rectangle that fits it, centred in it. Fails while the area is
# smaller than 640 x 350.
picture_in_area() {
    local x=$1 y=$2 w=$3 h=$4 pw ph
    if [ $((w * 3)) -le $((h * 4)) ]; then pw=$w ph=$((w * 3 / 4)); else ph=$h pw=$((h * 4 / 3)); fi
    [ "$pw" -ge 640 ] && [ "$ph" -ge 350 ] || return 1
    echo "$((x + (w - pw) / 2)) $((y + (h - ph) / 2)) $pw $ph"
}

# Prints "left top width height" of the picture in window $1. Fails while the window is smaller
# than 640 x 350.
window_picture() {
    local area
    area=$(window_area "$1") || return 1
    # shellcheck disable=SC2086
    picture_in_area $area
}

# Finds the visible window whose name matches the pattern $1, its client area and where its
# picture lies: sets `window`, `area` and `picture` (each "left top width height" but the first).
# Fails while there is none, or it is too small.
find_window() {
    window=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    [ -n "$window" ] || return 1
    area=$(window_area "$window") || return 1
    # shellcheck disable=SC2086
    picture=$(picture_in_area $area)
}

# Prints the screen point "x y" at the middle of the block of window pixels that shows picture
# pixel ($1, $2) of 640 x 350 in the picture found last.
window_point() {
    local left top width height
    read -r left top width height <<<"$picture"
    echo "$((left + (2 * $1 + 1) * width / 1280)) $((top + (2 * $2 + 1) * height / 700))"
}

# Moves the pointer onto picture pixel ($1, $2).
point_at() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(window_point "$1" "$2")
}

# Clicks X button $3 (1, the left, unless given) on picture pixel ($1, $2): the pointer there, then
# a press held a moment as a hand holds it, and the release.
click_at() {
    point_at "$1" "$2"
    sleep 0.1
    xdotool mousedown "${3:-1}"
    sleep 0.15
    xdotool mouseup "${3:-1}"
    sleep 0.15
}

# True when a screenshot shows, at every pixel of the window found last that lies on the screen,
# the 640 x 350 picture in the file $1 as the window scales it: black around the picture where the
# window is not 4:3, and in the picture, window pixel px of a picture W wide shows picture pixel
# floor(px * 640 / W), and the same for rows. ImageMagick's `compare` is the judge, against the
# picture scaled by `-sample`, whose sampling point is put a hair (0.01 %) past each window pixel's
# top-left corner: at the corner itself its floating-point sum can fall just short of a whole
# number. The shot's pixels that differ are counted in "$work/shot.log", and marked red in
# "$work/differ.png".
picture_shows() {
    local x y w h left top width height differ screen_w screen_h vx vy vw vh
    read -r x y w h <<<"$area"
    read -r left top width height <<<"$picture"
    import -window root -depth 8 "$work/shot.ppm" 2>"$work/shot.log" || return 1
    # The part of the window on the screen: all of it, unless it is larger or moved off an edge.
    read -r screen_w screen_h < <(identify -format '%w %h\n' "$work/shot.ppm") || return 1
    vx=$((x > 0 ? x : 0)) vy=$((y > 0 ? y : 0))
    vw=$(((x + w < screen_w ? x + w : screen_w) - vx)) vh=$(((y + h < screen_h ? y + h : screen_h) - vy))
    convert "$work/shot.ppm" -crop "${vw}x${vh}+${vx}+${vy}" +repage "$work/shown.ppm" &&
        convert -size "${vw}x${vh}" xc:black \
            \( "$1" -define sample:offset=0.01 -sample "${width}x${height}!" \) \
            -geometry "$(printf '%+d%+d' $((left - vx)) $((top - vy)))" -composite -depth 8 \
            "$work/expected.ppm" ||
        return 1
    differ=$(compare -metric AE "$work/shown.ppm" "$work/expected.ppm" "$work/differ.png" 2>&1) || true
    echo "$differ of the ${vw} x ${vh} window pixels on the screen differ from ${1##*/} (its" \
        "${width} x ${height} at screen point ${left},${top})" >"$work/shot.log"
    [ "$differ" = 0 ]
}
