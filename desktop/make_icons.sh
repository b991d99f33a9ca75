#!/usr/bin/env bash
# make_icons.sh -- exports the programs' icons from icons.txt at the icon theme's sizes, into
# icons/SIZExSIZE/, where they are kept in the tree: glyphlib export magnifies each icon by a
# whole factor, and ImageMagick colours it white on blue and puts it on a square. Sizes that are
# 16 times a whole number come from the 16 x 16 icon (2 for glyphwr, 4 for glyphtry), 24 and 48
# from the 24 x 20 one (1 and 3), centred with clear rows above and below.
# Usage: make_icons.sh GLYPHLIB [FOLDER]   (FOLDER: where icons/ goes, default beside this script)
# Run it again after icons.txt changes; the desktop tests check that the kept icons are its output.
# SPDX-License-Identifier: MIT
set -euo pipefail
glyphlib=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
out=${2:-$here}/icons
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-icons.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$glyphlib" build "$here/icons.txt" -o "$work/icons.icn"
# Exports icon $1 magnified $2 times, takes its top-left $3 x $4 pixels, and writes it white on
# blue, centred on a clear square of $5, to $6.
export_icon() {
    local icon=$1 scale=$2 width=$3 height=$4 size=$5 file=$6
    "$glyphlib" export "$work/icons.icn" --icon "$icon" --scale "$scale" -o "$work/icon.png"
    mkdir -p "$(dirname "$file")"
    convert "$work/icon.png" -crop "${width}x${height}+0+0" +repage \
        -fill '#0000AA' -opaque white -fill white -opaque black \
        -background none -gravity center -extent "${size}x${size}" -strip "PNG32:$file"
}
for program in glyphwr:1:2 glyphtry:3:4; do
    IFS=: read -r name wide square <<<"$program"
    for size in 16 32 64 128 256; do
        export_icon "$square" $((size / 16)) "$size" "$size" "$size" \
            "$out/${size}x${size}/io.github.glyph.$name.png"
    done
    for size in 24 48; do
        export_icon "$wide" $((size / 24)) "$size" $((size * 20 / 24)) "$size" \
            "$out/${size}x${size}/io.github.glyph.$name.png"
    done
done
