#!/usr/bin/env bash
# formats_test.sh -- glyphlib's forms as a user meets them: round trips through text, PNG, PBM and
# XBM judged by its own readers and by outside ones (bmtoa, atobm, ImageMagick, netpbm), malformed
# inputs refused with the target untouched, show and diff against golden texts.
#
# Usage: formats_test.sh SECTION GLYPHLIB PATTERNS.txt SAMPLE.txt SAMPLE.dat PNG_BOMB PTY_RUN
#   SECTION: roundtrip | outside | malformed | pictures
# Quiet when it passes; on failure it says which case failed and what was seen.
# SPDX-License-Identifier: MIT
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$(realpath "$0")")/common.sh" "$@"

case "$section" in
roundtrip)
    # Text: dump gives back the source's icons, and build gives back the library byte for byte.
    for library in patterns.dat "$sample"; do
        "$glyphlib" dump "$library" >dumped.txt
        "$glyphlib" build - -o rebuilt.dat <dumped.txt
        cmp -s rebuilt.dat "$library" || fail "dump then build of $library differs"
        [ "$(stat -c %s rebuilt.dat)" = 1920 ] || fail "the rebuilt library is not 1,920 bytes"
    done
    # A text may come from a pipe, as a shell's <(...) gives one; and a library with a second hard
    # link is saved under both names.
    ln rebuilt.dat hard.dat
    "$glyphlib" build <(cat "$patterns") -o rebuilt.dat || fail "build from a pipe failed"
    cmp -s hard.dat patterns.dat || fail "build from a pipe into a hard-linked library differs"
    rm hard.dat
    # A text that starts with a UTF-8 byte-order mark, as some editors save it, and has CR LF ends.
    { printf '\357\273\277'; sed 's/$/\r/' "$patterns"; } >marked.txt
    "$glyphlib" build marked.txt -o marked.dat || fail "build of a text with a byte-order mark failed"
    cmp -s marked.dat patterns.dat || fail "a text with a byte-order mark builds otherwise"
    "$glyphlib" dump patterns.dat | grep -v '^$' >dumped.txt
    plain_text "$patterns" | cmp -s - dumped.txt || fail "dump of patterns.dat is not its source"
    "$glyphlib" dump "$sample" | grep -v '^$' >dumped.txt
    plain_text "$sample_text" | cmp -s - dumped.txt || fail "dump of the sample is not its source"

    # PNG and XBM, one icon at a time, read back by glyphlib itself into fresh libraries.
    for n in $(seq 1 32); do
        "$glyphlib" export patterns.dat --icon "$n" -o "icon$n.png"
        "$glyphlib" import "icon$n.png" from_png.dat --icon "$n"
        "$glyphlib" export patterns.dat --icon "$n" -o "icon$n.xbm"
        "$glyphlib" import "icon$n.xbm" from_xbm.dat --icon "$n"
    done
    cmp -s from_png.dat patterns.dat || fail "icons through PNG and back differ: $("$glyphlib" diff patterns.dat from_png.dat | head -3)"
    cmp -s from_xbm.dat patterns.dat || fail "icons through XBM and back differ: $("$glyphlib" diff patterns.dat from_xbm.dat | head -3)"

    # XBM's numbers as C writes them: octal (030 is 24, 0377 is 255) and decimal read as hex does.
    for n in 3 7 30; do
        "$glyphlib" export patterns.dat --icon "$n" -o hex.xbm
        perl -pe 's/0x([0-9a-f]{2})/sprintf("0%o", hex($1))/ge; s/_width 24/_width 030/; s/_height 20/_height 024/' hex.xbm >octal.xbm
        perl -pe 's/0x([0-9a-f]{2})/hex($1)/ge' hex.xbm >decimal.xbm
        grep -q '0377\|030' octal.xbm || fail "the octal XBM of icon $n holds no octal number"
        for form in octal decimal; do
            "$glyphlib" import "$form.xbm" "$form.dat" --icon "$n"
            [ "$(rows_of <("$glyphlib" dump "$form.dat") "$n")" = "$(rows_of "$patterns" "$n")" ] || fail "icon $n through an XBM in $form differs"
        done
    done

    # Format by --format, whatever the name; import judges by content, not by name.
    "$glyphlib" export patterns.dat --icon 7 --format xbm -o seven.png
    "$glyphlib" export patterns.dat --icon 7 --format png -o seven.xbm
    "$glyphlib" import seven.png by_content.dat --icon 7
    "$glyphlib" import seven.xbm by_content.dat --icon 8
    "$glyphlib" dump by_content.dat >by_content.txt
    [ "$(rows_of by_content.txt 7)" = "$(rows_of "$patterns" 7)" ] || fail "XBM named .png was not read as XBM"
    [ "$(rows_of by_content.txt 8)" = "$(rows_of "$patterns" 7)" ] || fail "PNG named .xbm was not read as PNG"
    [ "$(rows_of by_content.txt 1)" = "$(rows_of "$patterns" 1)" ] || fail "a new library's other icons are not blank"

    # A link to a library not there yet: the library is made where the link points.
    ln -s linked.dat link.dat
    "$glyphlib" import icon2.png link.dat --icon 2
    [ -L link.dat ] && [ "$(stat -c %s linked.dat)" = 1920 ] || fail "import through a link to a new library"

    # Import keeps every other icon of an existing library.
    cp "$sample" kept.dat
    "$glyphlib" import icon2.png kept.dat --icon 5
    "$glyphlib" diff "$sample" kept.dat >diff.txt && fail "diff found no change after an import"
    [ "$(grep -c '^icon ' diff.txt)" = 1 ] && grep -q '^icon 5:' diff.txt || fail "import changed more than icon 5: $(grep '^icon' diff.txt)"
    ;;

outside)
    # bmtoa reads the XBM glyphlib writes; atobm writes XBM that glyphlib reads.
    for n in $(seq 1 32); do
        "$glyphlib" export patterns.dat --icon "$n" -o "icon$n.xbm"
        [ "$(bmtoa -chars .# "icon$n.xbm")" = "$(rows_of "$patterns" "$n")" ] || fail "bmtoa reads icon $n otherwise"
        rows_of "$patterns" "$n" | atobm -chars .# -name drawn >"drawn$n.xbm"
        "$glyphlib" import "drawn$n.xbm" from_atobm.dat --icon "$n"
    done
    cmp -s from_atobm.dat patterns.dat || fail "icons drawn by atobm import otherwise: $("$glyphlib" diff patterns.dat from_atobm.dat | head -3)"

    # All 32 in one XBM: 32 named bitmaps, each read by bmtoa on its own.
    "$glyphlib" export patterns.dat -o all.xbm
    [ "$(grep -c '^static unsigned char all_[0-9]*_bits\[\] = {' all.xbm)" = 32 ] || fail "all.xbm does not hold 32 named bitmaps"
    awk '/^#define .*_width/ { ++k } { print > ("piece" k ".xbm") }' all.xbm
    for n in $(seq 1 32); do
        grep -q "^#define all_${n}_width 24" "piece$n.xbm" || fail "bitmap $n of all.xbm is not named all_$n"
        [ "$(bmtoa -chars .# "piece$n.xbm")" = "$(rows_of "$patterns" "$n")" ] || fail "bmtoa reads bitmap $n of all.xbm otherwise"
    done

    # ImageMagick reads the PNG glyphlib writes, at scale 1 and magnified; it writes PNG that
    # glyphlib reads (1-bit grey, 8-bit palette, 16-bit RGB).
    for n in $(seq 1 32); do
        "$glyphlib" export patterns.dat --icon "$n" -o icon.png
        [ "$(pbm_rows icon.png)" = "$(rows_of "$patterns" "$n")" ] || fail "ImageMagick reads icon $n otherwise"
        rows_of "$patterns" "$n" | awk 'BEGIN { print "P1\n24 20" } { gsub(/#/, "1 "); gsub(/\./, "0 "); print }' >drawn.pbm
        case $((n % 3)) in
            0) "$convert" drawn.pbm "drawn$n.png" ;;
            1) "$convert" drawn.pbm PNG8:"drawn$n.png" ;;
            2) "$convert" drawn.pbm -depth 16 -type TrueColor PNG48:"drawn$n.png" ;;
        esac
        "$glyphlib" import "drawn$n.png" from_magick.dat --icon "$n"
    done
    cmp -s from_magick.dat patterns.dat || fail "icons drawn by ImageMagick import otherwise: $("$glyphlib" diff patterns.dat from_magick.dat | head -3)"
    "$glyphlib" export patterns.dat --icon 17 --scale 3 -o big.png
    [ "$("$identify" -format %wx%h big.png)" = 72x60 ] || fail "icon at scale 3 is $("$identify" -format %wx%h big.png)"
    "$convert" big.png -sample 24x20! small.png
    [ "$(pbm_rows small.png)" = "$(rows_of "$patterns" 17)" ] || fail "icon 17 at scale 3 is not icon 17 magnified"
    for scale in 1 2 16; do
        "$glyphlib" export "$sample" --scale "$scale" -o sheet.png
        [ "$("$identify" -format %wx%h sheet.png)" = "$((255 * scale))x$((295 * scale))" ] || fail "sheet at scale $scale is $("$identify" -format %wx%h sheet.png)"
    done

    # netpbm reads the PBM glyphlib writes, raw and plain, at scale 1 and magnified; its plain
    # form is netpbm's own, byte for byte.
    for n in $(seq 1 32); do
        "$glyphlib" export patterns.dat --icon "$n" -o icon.pbm
        [ "$(pamfile icon.pbm)" = "icon.pbm:	PBM raw, 24 by 20" ] || fail "pamfile says $(pamfile icon.pbm)"
        [ "$(netpbm_rows icon.pbm)" = "$(rows_of "$patterns" "$n")" ] || fail "netpbm reads the PBM of icon $n otherwise"
        "$glyphlib" export patterns.dat --icon "$n" --format pbm-plain -o plain.pbm
        pnmtoplainpnm icon.pbm | cmp -s - plain.pbm || fail "the plain PBM of icon $n is not netpbm's plain form of the raw one"
    done
    "$glyphlib" export patterns.dat --icon 17 --scale 4 -o big.pbm
    "$glyphlib" export patterns.dat --icon 17 --scale 4 --format pbm-plain -o big_plain.pbm
    [ "$(pamfile big.pbm)" = "big.pbm:	PBM raw, 96 by 80" ] || fail "icon 17 at scale 4 is $(pamfile big.pbm)"
    pnmtoplainpnm big.pbm | cmp -s - big_plain.pbm || fail "the plain PBM at scale 4 is not netpbm's plain form"
    [ "$(netpbm_rows <(pamscale -xsize 24 -ysize 20 -nomix big.pbm | pamditherbw -threshold 2>/dev/null | pamtopnm))" = "$(rows_of "$patterns" 17)" ] || fail "icon 17 at scale 4 is not icon 17 magnified"
    # The contact sheet is the PNG's, pixel for pixel, as netpbm reads both.
    for scale in 1 3; do
        "$glyphlib" export "$sample" --scale "$scale" -o sheet.pbm
        "$glyphlib" export "$sample" --scale "$scale" -o sheet.png
        [ "$(pamfile sheet.pbm)" = "sheet.pbm:	PBM raw, $((255 * scale)) by $((295 * scale))" ] || fail "the PBM sheet at scale $scale is $(pamfile sheet.pbm)"
        pngtopnm sheet.png | ppmtopgm | pgmtopbm -threshold | cmp -s - sheet.pbm || fail "the PBM sheet at scale $scale is not the PNG sheet"
    done
    # glyphlib reads the PBM netpbm writes: text drawn by pbmtext, cut to 24 x 20 (icon 1), that
    # magnified by pamenlarge (any scale, and --scale 4), its plain form, a comment in its header.
    pbmtext -builtin fixed 'Hi' | pamcut -left 0 -top 0 -width 24 -height 20 -pad >drawn.pbm
    pamenlarge 4 drawn.pbm >drawn4.pbm
    pnmtoplainpnm drawn.pbm >drawn_plain.pbm
    { echo P4; echo '# drawn by pbmtext'; tail -c +3 drawn.pbm; } >commented.pbm
    [ "$(netpbm_rows drawn.pbm | grep -c '#')" -gt 3 ] || fail "pbmtext drew nothing: $(netpbm_rows drawn.pbm)"
    for image in drawn.pbm drawn4.pbm drawn_plain.pbm commented.pbm "drawn4.pbm --scale 4"; do
        rm -f drawn.dat
        "$glyphlib" import $image drawn.dat --icon 9 || fail "import of $image failed"
        [ "$(rows_of <("$glyphlib" dump drawn.dat) 9)" = "$(netpbm_rows drawn.pbm)" ] || fail "$image imports otherwise"
    done
    # And back: netpbm's reading of the raw PBM of what was imported is what pbmtext drew.
    "$glyphlib" export drawn.dat --icon 9 -o again.pbm
    cmp -s again.pbm <(pamtopnm drawn.pbm) || fail "the icon imported from pbmtext's drawing exports otherwise"

    # An unknown chunk that is not critical (a small first letter) is passed over, as PNG says:
    # an icon with a private chunk put in before its data reads as the icon (ImageMagick reads it).
    "$glyphlib" export patterns.dat --icon 5 -o five.png
    python3 - five.png private.png <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at = data.index(b"IDAT") - 4
kind, body = b"prIv", b"private"
chunk = struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
open(sys.argv[2], "wb").write(data[:at] + chunk + data[at:])
PY
    "$identify" private.png >/dev/null || fail "ImageMagick does not read the PNG with a private chunk"
    "$glyphlib" import private.png private.dat --icon 5
    [ "$(rows_of <("$glyphlib" dump private.dat) 5)" = "$(rows_of "$patterns" 5)" ] || fail "a PNG with a private chunk reads otherwise"

    # Darker than mid-grey after alpha over white is set: colour, expected cell.
    while read -r colour expected; do
        "$convert" -size 24x20 xc:white -alpha set -fill "$colour" -draw 'point 0,0' -draw 'point 23,19' PNG32:grey.png
        "$glyphlib" import grey.png grey.dat --icon 1
        got=$("$glyphlib" dump grey.dat | sed -n 2p | cut -c1)
        [ "$got" = "$expected" ] || fail "a pixel of $colour imports as \"$got\", expected \"$expected\""
    done <<'EOF'
rgba(0,0,0,1.0) #
rgba(127,127,127,1.0) #
rgba(129,129,129,1.0) .
rgba(0,0,0,0.0) .
rgba(0,0,0,0.25) .
rgba(0,0,0,0.75) #
rgba(255,0,0,1.0) #
rgba(0,255,0,1.0) .
EOF
    ;;

malformed)
    # Each case, fields split by "@": its name, a command making the input file's content, the
    # command that must refuse it, and its message.
    # Every target starts as a copy of patterns.dat and must be untouched, with nothing left beside.
    good_png() { "$glyphlib" export patterns.dat --icon 3 -o - --format png; }
    good_xbm() { "$glyphlib" export patterns.dat --icon 3 -o - --format xbm; }
    # A PNG of 24 x 20 made by hand: bit depth $1, colour type $2, and a chunk of type $3 before
    # its data (none for "-").
    made_png() {
        python3 - "$@" <<'PY'
import struct, sys, zlib
depth, colour, extra = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\xff" * ((24 * depth + 7) // 8) for _ in range(20))
out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 24, 20, depth, colour, 0, 0, 0))
if extra != "-":
    out += chunk(extra.encode(), b"hello")
out += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
sys.stdout.buffer.write(out)
PY
    }
    row=$(grep -n '^icon 2 ' "$patterns" | cut -d: -f1)
    while IFS='@' read -r name make command message; do
        mkdir -p "case" && rm -rf case/*
        cp patterns.dat case/target.dat
        eval "$make" >case/input
        run bash -c "$command"
        expect_rc 2 "$name"
        head -1 err | grep -qF -- "$message" || fail "$name: stderr \"$(cat err)\" lacks \"$message\""
        # One line, and for a usage error the usage after it.
        [ "$(sed -n '2,$p' err | grep -vc '^usage: glyphlib ')" = 0 ] || fail "$name: more on stderr: $(cat err)"
        cmp -s case/target.dat patterns.dat || fail "$name: the target was changed"
        [ "$(ls -A case | tr '\n' ' ')" = "input target.dat " ] || fail "$name: left $(ls -A case | tr '\n' ' ')"
    done <<EOF
short row@sed '$((row + 3))s/.\$//' "$patterns"@"$glyphlib" build case/input -o case/target.dat@case/input: line $((row + 3)): row 3 of icon 2 has 23 cells; an icon row has 24
long row@sed '$((row + 20))s/\$/./' "$patterns"@"$glyphlib" build case/input -o case/target.dat@line $((row + 20)): row 20 of icon 2 has 25 cells
stray character@sed '$((row + 1))s/^./x/' "$patterns"@"$glyphlib" build case/input -o case/target.dat@line $((row + 1)): "x" in column 1; an icon row holds only "#" and "."
trailing blank@sed '$((row + 5))s/\$/ /' "$patterns"@"$glyphlib" build case/input -o case/target.dat@line $((row + 5)): a blank in column 25
tab in a row@sed '$((row + 5))s/^./\t/' "$patterns"@"$glyphlib" build case/input -o case/target.dat@line $((row + 5)): byte 09 in column 1
wrong icon number@sed 's/^icon 2 .*/icon 3/' "$patterns"@"$glyphlib" build case/input -o case/target.dat@line $row: expected "icon 2", found "icon 3"
31 icons@sed '/^icon 32/,\$d' "$patterns"@"$glyphlib" build case/input -o case/target.dat@the text holds 31 icons; a library holds exactly 32
33 icons@{ cat "$patterns"; echo icon 33; rows_of "$patterns" 1; }@"$glyphlib" build case/input -o case/target.dat@text after icon 32
ends inside an icon@head -n $((row + 8)) "$patterns"@"$glyphlib" build case/input -o case/target.dat@the text ends inside icon 2, after 8 of its 20 rows
empty text@true@"$glyphlib" build case/input -o case/target.dat@the text holds 0 icons
one icon@sed '/^icon 2/,\$d' "$patterns"@"$glyphlib" build case/input -o case/target.dat@the text holds 1 icon; a library holds exactly 32
PNG whose data inflates to 1,000 MiB@"$png_bomb" 1000@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged PNG image: its compressed data inflates to more than its 24 x 20 pixels hold
PNG of 4 MiB whose data inflates to 4,000 MiB@"$png_bomb" 4000@"$glyphlib" import case/input case/target.dat --icon 3@case/input: too large for a PNG icon: its picture takes more than 1280 KiB
text from standard input@sed '$((row + 3))s/.\$//' "$patterns"@"$glyphlib" build - -o case/target.dat <case/input@standard input: line $((row + 3))
truncated PNG@good_png | head -c -20@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image
PNG with its header cut@good_png | head -c 20@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image (a chunk runs past the end of the file)
PNG signature alone@good_png | head -c 8@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image (it has no IEND chunk)
PNG with a damaged header@good_png | sed 's/IHDR/IHDX/'@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a readable PNG image
PNG of bit depth 3@made_png 3 0 -@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a valid PNG image: its header gives a bit depth of 3 for grey pixels, which PNG does not have (1, 2, 4, 8 or 16)
PNG of bit depth 4 in RGB@made_png 4 2 -@"$glyphlib" import case/input case/target.dat --icon 3@its header gives a bit depth of 4 for RGB pixels, which PNG does not have (8 or 16)
PNG of colour type 5@made_png 8 5 -@"$glyphlib" import case/input case/target.dat --icon 3@its header gives colour type 5, which PNG does not have
PNG with an unknown critical chunk@made_png 1 0 ABCD@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a PNG image that glyphlib cannot draw: it holds a critical chunk, "ABCD", of a kind that glyphlib does not know
PNG with a chunk type of no letters@made_png 1 0 AB1D@"$glyphlib" import case/input case/target.dat --icon 3@a damaged PNG image (a chunk's type, 41 42 31 44, is not four letters)
not an image@echo hello@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a PNG, XBM or PBM image
empty image file@true@"$glyphlib" import case/input case/target.dat --icon 3@case/input: an empty file, not a PNG, XBM or PBM image
PNG of the wrong size@"$convert" -size 50x40 xc:white png:-@"$glyphlib" import case/input case/target.dat --icon 3@the image is 50 x 40 pixels; an icon is 24 x 20, or magnified a whole number of times
PNG of another scale than asked@"$convert" -size 48x40 xc:white png:-@"$glyphlib" import case/input case/target.dat --icon 3 --scale 3@the image is 48 x 40 pixels; at scale 3 an icon is 72 x 60
PNG of a scale past 16@"$convert" -size 408x340 xc:white png:-@"$glyphlib" import case/input case/target.dat --icon 3@the image is 408 x 340 pixels
contact sheet as an icon@"$glyphlib" export patterns.dat -o - --format png@"$glyphlib" import case/input case/target.dat --icon 3@the image is 255 x 295 pixels
XBM of the wrong size@echo '....' | atobm -chars .#@"$glyphlib" import case/input case/target.dat --icon 3@the bitmap is 4 x 1 pixels; an icon is 24 x 20
XBM short of a byte@good_xbm | sed 's/, 0x..};/};/'@"$glyphlib" import case/input case/target.dat --icon 3@the bitmap holds 59 bytes; a 24 x 20 bitmap holds 60
XBM with a byte over 255@good_xbm | sed '4s/0x../0x100/'@"$glyphlib" import case/input case/target.dat --icon 3@line 4: a byte of the bitmap is over 255
XBM with an octal byte over 255@good_xbm | sed '4s/0x../0400/'@"$glyphlib" import case/input case/target.dat --icon 3@line 4: a byte of the bitmap is over 255
XBM with an octal byte of an 8@good_xbm | sed '4s/0x../018/'@"$glyphlib" import case/input case/target.dat --icon 3@line 4: expected a byte of the bitmap
XBM of a width past any number@good_xbm | sed 's/_width 24/_width 99999999999999999999/'@"$glyphlib" import case/input case/target.dat --icon 3@the bitmap is 99999999999999999999 x 20 pixels
XBM syntax fault@good_xbm | sed 's/\[\]/[/'@"$glyphlib" import case/input case/target.dat --icon 3@line 3: expected "]"
XBM of 32 bitmaps@"$glyphlib" export patterns.dat -o - --format xbm@"$glyphlib" import case/input case/target.dat --icon 3@the file holds 32 bitmaps, not 1
PBM of the wrong size@pbmmake 25 20@"$glyphlib" import case/input case/target.dat --icon 3@case/input: the image is 25 x 20 pixels; an icon is 24 x 20
PBM of another scale than asked@pbmmake 48 40@"$glyphlib" import case/input case/target.dat --icon 3 --scale 3@the image is 48 x 40 pixels; at scale 3 an icon is 72 x 60
truncated PBM@pbmmake 24 20 | head -c -5@"$glyphlib" import case/input case/target.dat --icon 3@case/input: an incomplete PBM image (it holds 55 of the 60 bytes of its pixels)
plain PBM cut short@pbmmake -plain 24 20 | head -c -30@"$glyphlib" import case/input case/target.dat --icon 3@case/input: an incomplete PBM image (it holds
plain PBM with a stray character@pbmmake -plain 24 20 | sed '4s/0/2/'@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged PBM image (byte 32 among the pixels
PBM without its height@printf 'P4\n24\n'@"$glyphlib" import case/input case/target.dat --icon 3@a damaged or incomplete PBM image (its header gives no width and height)
two PBM images@pbmmake 24 20; pbmmake 24 20@"$glyphlib" import case/input case/target.dat --icon 3@the file holds more than one PBM image
a PGM image@pbmmake 24 20 | pbmtopgm 1 1@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a PNG, XBM or PBM image
scale for XBM@true@"$glyphlib" export case/target.dat --scale 2 -o case/x.xbm@--scale is for PNG and PBM only
X10 bitmap@good_xbm | sed 's/unsigned char/unsigned short/'@"$glyphlib" import case/input case/target.dat --icon 3@an X10 bitmap
icon 0@good_png@"$glyphlib" import case/input case/target.dat --icon 0@icon number 0 is not a number from 1 to 32
icon 33@good_png@"$glyphlib" import case/input case/target.dat --icon 33@icon number 33 is not a number from 1 to 32
icon x@true@"$glyphlib" export case/target.dat --icon x -o case/target.dat@icon number x is not a number from 1 to 32
scale 17@true@"$glyphlib" export case/target.dat --scale 17 -o case/target.dat --format png@scale 17 is not a whole number from 1 to 16
show 33@true@"$glyphlib" show case/target.dat 1 33@icon number 33 is not a number from 1 to 32
icon \$21@true@"$glyphlib" show case/target.dat '\$1F' '\$21'@icon number \$21 is not a number from 1 to 32
icon 0x1F@true@"$glyphlib" export case/target.dat --icon 0x1F -o case/target.dat@icon number 0x1F is not a number from 1 to 32
icon -\$1@good_png@"$glyphlib" import case/input case/target.dat --icon='-\$1'@icon number -\$1 is not a number from 1 to 32
library one byte short@head -c 1919 patterns.dat@"$glyphlib" export case/input -o case/target.dat --format c@case/input: not an icon library: it holds 31 records
import into a short library@head -c 1919 patterns.dat; good_png >case/image.png@"$glyphlib" import case/image.png case/input --icon 1; r=\$?; rm case/image.png; exit \$r@case/input: not an icon library
library that is a folder@mkdir case/folder@"$glyphlib" show case/folder; r=\$?; rmdir case/folder; exit \$r@case/folder: is a directory
target that is a folder@mkdir case/folder@"$glyphlib" build "$patterns" -o case/folder; r=\$?; rmdir case/folder; exit \$r@case/folder: is a directory
library that is a pipe@mkfifo case/pipe@timeout 10 "$glyphlib" dump case/pipe; r=\$?; rm case/pipe; exit \$r@case/pipe: is not a regular file
missing library@true@"$glyphlib" diff case/none.dat case/target.dat@case/none.dat: no such file or directory
target in a missing folder@true@"$glyphlib" build "$patterns" -o case/no/target.dat@case/no/target.dat: no such file or directory
target folder that may not be written@chmod 555 case@setpriv --reuid=65534 --regid=65534 --clear-groups "$glyphlib" build "$patterns" -o case/target.dat; r=\$?; chmod 755 case; exit \$r@case/target.dat: permission denied
a link loop as the target@ln -s loop case/loop@"$glyphlib" build "$patterns" -o case/loop; r=\$?; rm case/loop; exit \$r@case/loop: too many levels of symbolic links
a link loop as the library@ln -s loop case/loop@"$glyphlib" dump case/loop; r=\$?; rm case/loop; exit \$r@case/loop: too many levels of symbolic links
a device as the target@true@"$glyphlib" export case/target.dat --icon 1 -o /dev/null --format xbm@/dev/null: is not a regular file (a device, a pipe or a socket): glyphlib writes regular files, and standard output as -o -
a name past what the kernel takes@true@"$glyphlib" build "$patterns" -o "case/\$(printf 'x/%.0s' \$(seq 2100))t.dat"@: file name too long
a part of a name past 255 bytes@true@"$glyphlib" dump "case/\$(printf 'y%.0s' \$(seq 256))"@: file name too long
disk full part way@true@(trap '' XFSZ; ulimit -f 1; "$glyphlib" build "$patterns" -o case/target.dat)@case/target.dat: file too large
EOF
    ;;

pictures)
    # show and diff against golden texts; half blocks on a terminal, "#" and "." elsewhere.
    COLUMNS=80 "$glyphlib" show patterns.dat 1 3 7 8 >show_ascii.txt
    cmp -s show_ascii.txt "$golden/show_ascii.txt" || fail "show (not a terminal) differs: $(diff "$golden/show_ascii.txt" show_ascii.txt | head -5)"
    COLUMNS=60 LC_ALL=C.UTF-8 "$pty_run" bash -c "$glyphlib show patterns.dat 3 7 17" | tr -d '\r' >show_blocks.txt
    cmp -s show_blocks.txt "$golden/show_blocks.txt" || fail "show on a terminal differs: $(diff "$golden/show_blocks.txt" show_blocks.txt | head -5)"
    # Without COLUMNS the terminal's own width counts: 50 columns hold two icons, 49 one.
    for columns in 50 49; do
        env -u COLUMNS LC_ALL=C.UTF-8 "$pty_run" bash -c "stty cols $columns rows 30; $glyphlib show patterns.dat 3 7 17" | tr -d '\r' >"show_$columns.txt"
    done
    cmp -s show_50.txt "$golden/show_blocks.txt" || fail "show on a terminal 50 wide differs: $(diff "$golden/show_blocks.txt" show_50.txt | head -5)"
    [ "$(head -1 show_49.txt)" = 3 ] || fail "show on a terminal 49 wide starts with $(head -1 show_49.txt)"
    COLUMNS=60 LC_ALL=C.UTF-8 "$pty_run" bash -c "$glyphlib show --ascii patterns.dat 3 7 17" | tr -d '\r' >show_forced.txt
    COLUMNS=60 LC_ALL=C "$pty_run" bash -c "$glyphlib show patterns.dat 3 7 17" | tr -d '\r' >show_not_utf8.txt
    COLUMNS=60 "$glyphlib" show patterns.dat 3 7 17 >show_file.txt
    cmp -s show_forced.txt show_file.txt || fail "show --ascii on a terminal differs from show into a file"
    cmp -s show_not_utf8.txt show_file.txt || fail "show on a terminal that takes no UTF-8 differs from show into a file"
    COLUMNS=10 "$glyphlib" show patterns.dat 4 5 >narrow.txt
    [ "$(head -1 narrow.txt)" = 4 ] && [ "$(sed -n 23p narrow.txt)" = 5 ] || fail "a narrow terminal does not get one icon to a band"

    "$glyphlib" dump patterns.dat | sed '/^icon 7$/,/^$/ s/^#/./; /^icon 30$/,+1 s/^\.\(.*\)$/#\1/' >changed.txt
    "$glyphlib" build changed.txt -o changed.dat
    run "$glyphlib" diff patterns.dat changed.dat
    expect_rc 1 "diff of two libraries"
    cmp -s out "$golden/diff.txt" || fail "diff differs: $(diff "$golden/diff.txt" out | head -5)"
    run "$glyphlib" diff patterns.dat patterns.dat
    expect_rc 0 "diff of a library with itself"
    [ -s out ] && fail "diff of equal libraries printed $(head -c 100 out)"
    ;;

*)
    echo "glyphlib_test: unknown section $section" >&2
    exit 2
    ;;
esac

if [ "$failures" != 0 ]; then
    echo "glyphlib_test $section: $failures failures" >&2
    exit 1
fi
