#!/usr/bin/env bash
# glyphlib_test.sh -- glyphlib as a user runs it: round trips through text, PNG and XBM judged by its
# own readers and by outside ones (bmtoa, atobm, ImageMagick), malformed inputs refused with the
# target untouched, show and diff against golden texts, exit codes and help; saves in folders
# shared with other users (a planted link, access lists, another owner, a bind mount).
#
# Usage: glyphlib_test.sh SECTION GLYPHLIB PATTERNS.txt SAMPLE.txt SAMPLE.dat
#   SECTION: roundtrip | outside | malformed | pictures | manners | shared
# Quiet when it passes; on failure it says which case failed and what was seen.
set -euo pipefail

section=$1
glyphlib=$(realpath "$2")
patterns=$(realpath "$3")
sample_text=$(realpath "$4")
sample=$(realpath "$5")
golden="$(dirname "$(realpath "$0")")/golden"
# ImageMagick's own programs, whatever else the path holds.
convert=/usr/bin/convert
identify=/usr/bin/identify

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphlib-test.XXXXXX")
chmod 755 "$work"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
    echo "glyphlib_test $section: $*" >&2
    failures=$((failures + 1))
}

# Runs a command, keeping its output in out, its errors in err and its exit code in rc.
run() {
    set +e
    "$@" >out 2>err
    rc=$?
    set -e
}

# Expects exit code $1 of the last run, naming the case $2.
expect_rc() {
    if [ "$rc" != "$1" ]; then
        fail "$2: exit code $rc, expected $1; stderr: $(head -c 300 err)"
    fi
}

# The 20 rows of icon $2 of the text file $1, "#" and ".".
rows_of() {
    awk -v n="$2" '/^;/ || /^$/ { next } /^icon / { k = $2; next } k == n { print }' "$1"
}

# A text with comments, names and empty lines dropped: what dump writes, minus its empty lines.
plain_text() {
    awk '/^;/ || /^$/ { next } /^icon / { print "icon " $2; next } { print }' "$1"
}

# A plain PBM from ImageMagick, turned into rows of "#" (black) and ".".
pbm_rows() {
    "$convert" "$1" -compress none pbm:- | awk 'NR == 1 { next } NR == 2 { width = $1; next }
        { for (i = 1; i <= NF; ++i) line = line ($i == 1 ? "#" : ".") }
        END { for (i = 1; i <= length(line); i += width) print substr(line, i, width) }'
}

"$glyphlib" build "$patterns" -o patterns.dat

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
text from standard input@sed '$((row + 3))s/.\$//' "$patterns"@"$glyphlib" build - -o case/target.dat <case/input@standard input: line $((row + 3))
truncated PNG@good_png | head -c -20@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image
PNG with its header cut@good_png | head -c 20@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image (a chunk runs past the end of the file)
PNG signature alone@good_png | head -c 8@"$glyphlib" import case/input case/target.dat --icon 3@case/input: a damaged or incomplete PNG image (it has no IEND chunk)
PNG with a damaged header@good_png | sed 's/IHDR/IHDX/'@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a readable PNG image
not an image@echo hello@"$glyphlib" import case/input case/target.dat --icon 3@case/input: not a PNG or XBM image
empty image file@true@"$glyphlib" import case/input case/target.dat --icon 3@case/input: an empty file, not a PNG or XBM image
PNG of the wrong size@"$convert" -size 48x40 xc:white png:-@"$glyphlib" import case/input case/target.dat --icon 3@the image is 48 x 40 pixels; an icon is 24 x 20
contact sheet as an icon@"$glyphlib" export patterns.dat -o - --format png@"$glyphlib" import case/input case/target.dat --icon 3@the image is 255 x 295 pixels
XBM of the wrong size@echo '....' | atobm -chars .#@"$glyphlib" import case/input case/target.dat --icon 3@the bitmap is 4 x 1 pixels; an icon is 24 x 20
XBM short of a byte@good_xbm | sed 's/, 0x..};/};/'@"$glyphlib" import case/input case/target.dat --icon 3@the bitmap holds 59 bytes; a 24 x 20 bitmap holds 60
XBM with a byte over 255@good_xbm | sed '4s/0x../0x100/'@"$glyphlib" import case/input case/target.dat --icon 3@line 4: a byte of the bitmap is over 255
XBM syntax fault@good_xbm | sed 's/\[\]/[/'@"$glyphlib" import case/input case/target.dat --icon 3@line 3: expected "]"
XBM of 32 bitmaps@"$glyphlib" export patterns.dat -o - --format xbm@"$glyphlib" import case/input case/target.dat --icon 3@the file holds 32 bitmaps, not 1
X10 bitmap@good_xbm | sed 's/unsigned char/unsigned short/'@"$glyphlib" import case/input case/target.dat --icon 3@an X10 bitmap
icon 0@good_png@"$glyphlib" import case/input case/target.dat --icon 0@icon number 0 is not a number from 1 to 32
icon 33@good_png@"$glyphlib" import case/input case/target.dat --icon 33@icon number 33 is not a number from 1 to 32
icon x@true@"$glyphlib" export case/target.dat --icon x -o case/target.dat@icon number x is not a number from 1 to 32
scale 17@true@"$glyphlib" export case/target.dat --scale 17 -o case/target.dat --format png@scale 17 is not a whole number from 1 to 16
show 33@true@"$glyphlib" show case/target.dat 1 33@icon number 33 is not a number from 1 to 32
library one byte short@head -c 1919 patterns.dat@"$glyphlib" export case/input -o case/target.dat --format c@case/input: not an icon library: it holds 31 records
import into a short library@head -c 1919 patterns.dat; good_png >case/image.png@"$glyphlib" import case/image.png case/input --icon 1; r=\$?; rm case/image.png; exit \$r@case/input: not an icon library
library that is a folder@mkdir case/folder@"$glyphlib" show case/folder; r=\$?; rmdir case/folder; exit \$r@case/folder: is a folder, not an icon library
library that is a pipe@mkfifo case/pipe@timeout 10 "$glyphlib" dump case/pipe; r=\$?; rm case/pipe; exit \$r@case/pipe: is not a regular file
missing library@true@"$glyphlib" diff case/none.dat case/target.dat@case/none.dat: no such file
target in a missing folder@true@"$glyphlib" build "$patterns" -o case/no/target.dat@case/no/target.dat: no such folder
target folder that may not be written@chmod 555 case@setpriv --reuid=65534 --regid=65534 --clear-groups "$glyphlib" build "$patterns" -o case/target.dat; r=\$?; chmod 755 case; exit \$r@case/target.dat: permission denied
disk full part way@true@(trap '' XFSZ; ulimit -f 1; "$glyphlib" build "$patterns" -o case/target.dat)@case/target.dat: write error
EOF
    ;;

pictures)
    # show and diff against golden texts; half blocks on a terminal, "#" and "." elsewhere.
    COLUMNS=80 "$glyphlib" show patterns.dat 1 3 7 8 >show_ascii.txt
    cmp -s show_ascii.txt "$golden/show_ascii.txt" || fail "show (not a terminal) differs: $(diff "$golden/show_ascii.txt" show_ascii.txt | head -5)"
    COLUMNS=60 LC_ALL=C.UTF-8 script -qec "$glyphlib show patterns.dat 3 7 17" /dev/null | tr -d '\r' >show_blocks.txt
    cmp -s show_blocks.txt "$golden/show_blocks.txt" || fail "show on a terminal differs: $(diff "$golden/show_blocks.txt" show_blocks.txt | head -5)"
    # Without COLUMNS the terminal's own width counts: 50 columns hold two icons, 49 one.
    for columns in 50 49; do
        env -u COLUMNS LC_ALL=C.UTF-8 script -qec "stty cols $columns rows 30; $glyphlib show patterns.dat 3 7 17" /dev/null | tr -d '\r' >"show_$columns.txt"
    done
    cmp -s show_50.txt "$golden/show_blocks.txt" || fail "show on a terminal 50 wide differs: $(diff "$golden/show_blocks.txt" show_50.txt | head -5)"
    [ "$(head -1 show_49.txt)" = 3 ] || fail "show on a terminal 49 wide starts with $(head -1 show_49.txt)"
    COLUMNS=60 LC_ALL=C.UTF-8 script -qec "$glyphlib show --ascii patterns.dat 3 7 17" /dev/null | tr -d '\r' >show_forced.txt
    COLUMNS=60 LC_ALL=C script -qec "$glyphlib show patterns.dat 3 7 17" /dev/null | tr -d '\r' >show_not_utf8.txt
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

manners)
    # Help and version; each command's usage in the overall help and in its own.
    run "$glyphlib" --help
    expect_rc 0 "--help"
    mv out help.txt
    for command in show dump build export import check diff; do
        usage=$(grep "^  glyphlib $command " help.txt | sed 's/^  //') || true
        [ -n "$usage" ] || fail "--help does not list $command"
        run "$glyphlib" "$command" --help
        expect_rc 0 "$command --help"
        [ "$(head -1 out)" = "usage: $usage" ] || fail "$command --help says \"$(head -1 out)\", the overall help \"$usage\""
        run "$glyphlib" "$command" --bogus
        expect_rc 2 "$command --bogus"
        grep -q "^usage: glyphlib $command " err || fail "$command --bogus: no usage on stderr"
        [ -s out ] && fail "$command --bogus printed on stdout"
    done
    run "$glyphlib" --version
    expect_rc 0 "--version"
    grep -qE '^glyphlib [0-9]' out || fail "--version says $(cat out)"
    run "$glyphlib"
    expect_rc 2 "no arguments"
    run "$glyphlib" --bogus
    expect_rc 2 "unknown option"
    grep -q '^usage: glyphlib' err || fail "unknown option: no usage on stderr"
    run "$glyphlib" frobnicate
    expect_rc 2 "unknown command"
    run "$glyphlib" export patterns.dat -o icons.gif
    expect_rc 2 "export to an unknown suffix"
    grep -q 'give --format' err || fail "export to .gif: $(cat err)"
    run "$glyphlib" build "$patterns"
    expect_rc 2 "build without -o"

    # check: the size rule, the blank icons, read-only files; exit 0 or 1.
    cp patterns.dat long.dat && head -c 59 /dev/zero >>long.dat
    cp patterns.dat longer.dat && head -c 60 /dev/zero >>longer.dat
    head -c 1919 patterns.dat >short.dat
    : >empty.dat
    cp patterns.dat readonly.dat && chmod 444 readonly.dat
    chmod 666 patterns.dat long.dat longer.dat short.dat empty.dat
    while IFS='|' read -r file code message; do
        run setpriv --reuid=65534 --regid=65534 --clear-groups "$glyphlib" check "$file"
        expect_rc "$code" "check $file"
        grep -qF -- "$message" out || fail "check $file says \"$(cat out) $(cat err)\", expected \"$message\""
    done <<'EOF'
patterns.dat|0|patterns.dat: both programs load it: 32 icons, 1 blank
long.dat|0|32 icons, 1 blank; the 59 bytes after the 1,920th are never read
longer.dat|1|refused: its 1980 bytes hold 33 whole records
short.dat|1|refused: its 1919 bytes hold 31 whole records
empty.dat|1|refused: its 0 bytes hold 0 whole records
readonly.dat|1|refused: both programs open a library for reading and writing
EOF
    run "$glyphlib" check missing.dat
    expect_rc 2 "check of a missing file"
    [ "$(cat err)" = "glyphlib: missing.dat: no such file" ] || fail "check of a missing file says $(cat err)"
    # A read-only library can be looked at and exported.
    run setpriv --reuid=65534 --regid=65534 --clear-groups "$glyphlib" dump readonly.dat
    expect_rc 0 "dump of a read-only library"
    # Writing on a closed standard output is a failure.
    run sh -c "'$glyphlib' dump patterns.dat >&-"
    expect_rc 2 "dump to a closed standard output"
    ;;

shared)
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # A link planted by nobody in a folder open to all, to root's private file: root's save there
    # is refused and names the link; the private file keeps its bytes (fs.protected_symlinks is off
    # on the machines this runs on, so glyphlib's own rule is what is tried).
    printf 'password=1\n' >secret.conf
    chmod 600 secret.conf
    mkdir -m 1777 sticky
    "${as_nobody[@]}" ln -s "$work/secret.conf" sticky/new.icn
    run "$glyphlib" build "$patterns" -o sticky/new.icn
    expect_rc 2 "a save through a planted link"
    [ "$(cat err)" = "glyphlib: sticky/new.icn: the symbolic link sticky/new.icn is another user's, in a folder that all may write to: it is not followed, and nothing was written" ] ||
        fail "the planted link is refused with: $(cat err)"
    [ "$(cat secret.conf)" = "password=1" ] || fail "the private file was written"
    [ "$(stat -c %a secret.conf)" = 600 ] || fail "the private file's bits changed"
    # Root's own link there is followed, as the kernel would follow it.
    ln -s "$work/own.icn" sticky/own.icn
    run "$glyphlib" build "$patterns" -o sticky/own.icn
    expect_rc 0 "a save through root's own link in the sticky folder"
    cmp -s own.icn patterns.dat || fail "root's own link did not lead to its file"

    # A library with an access list and an attribute keeps both, and its bits, when root saves it,
    # and nobody keeps the access the list gave.
    cp patterns.dat listed.dat
    chmod 640 listed.dat
    setfacl -m u:nobody:rw listed.dat
    setfattr -n user.origin -v 'drawn by hand' listed.dat
    before="$(getfacl -cp listed.dat; getfattr --absolute-names -d listed.dat | tail -n +2; stat -c %a listed.dat)"
    run "$glyphlib" build "$sample_text" -o listed.dat
    expect_rc 0 "root's save of a library with an access list"
    after="$(getfacl -cp listed.dat; getfattr --absolute-names -d listed.dat | tail -n +2; stat -c %a listed.dat)"
    [ "$after" = "$before" ] || fail "root's save lost what the library carried: $before / $after"
    run "${as_nobody[@]}" "$glyphlib" build "$patterns" -o listed.dat
    expect_rc 0 "nobody's save through the access list"
    after="$(getfacl -cp listed.dat; getfattr --absolute-names -d listed.dat | tail -n +2; stat -c %a listed.dat)"
    [ "$after" = "$before" ] || fail "nobody's save lost what the library carried: $before / $after"
    cmp -s listed.dat patterns.dat || fail "nobody's save did not reach the library"

    # In a set-group-ID folder, another user's save of A's group-writable library leaves it A's.
    mkdir shared
    chown 4242:4243 shared
    chmod 2777 shared
    cp patterns.dat shared/a.dat
    chown 4242:4242 shared/a.dat
    chmod 666 shared/a.dat
    run "${as_nobody[@]}" "$glyphlib" build "$sample_text" -o shared/a.dat
    expect_rc 0 "nobody's save of another user's library in a set-group-ID folder"
    [ "$(stat -c '%u:%g %a' shared/a.dat)" = "4242:4242 666" ] ||
        fail "the library changed hands: $(stat -c '%u:%g %a' shared/a.dat)"

    # A library that a bind mount puts in place is saved, in place (a mount namespace of its own).
    cp "$sample" under.dat
    cp "$sample" over.dat
    if unshare --mount --propagation private sh -c 'mount --bind over.dat under.dat' 2>/dev/null; then
        run unshare --mount --propagation private sh -c \
            'mount --bind over.dat under.dat && exec "$0" build "$1" -o under.dat' "$glyphlib" "$patterns"
        expect_rc 0 "a save of a bind-mounted library"
        cmp -s over.dat patterns.dat || fail "the bind-mounted library was not saved"
        cmp -s under.dat "$sample" || fail "the file under the mount was written"
    fi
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
