#!/usr/bin/env bash
# glyphlib_test.sh -- glyphlib as a user runs it: exit codes and help, long names, "-" and the
# terminal, names with escape sequences as a terminal gets them, headers named as the standard's
# names, hostile limits and users, saves in folders shared with other users (a planted link,
# access lists, another owner, a bind mount).
#
# Usage: glyphlib_test.sh SECTION GLYPHLIB PATTERNS.txt SAMPLE.txt SAMPLE.dat PNG_BOMB PTY_RUN
#   SECTION: manners | names | habits | terminal | standard | hostile | shared
# Quiet when it passes; on failure it says which case failed and what was seen.
# SPDX-License-Identifier: MIT
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$(realpath "$0")")/common.sh" "$@"

case "$section" in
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

    # Icon numbers as the parameter files write them: a sign, or "$" and hexadecimal digits.
    while read -r written plain; do
        "$glyphlib" show --ascii patterns.dat "$written" | tail -n +2 >written.txt
        "$glyphlib" show --ascii patterns.dat "$plain" | tail -n +2 >plain.txt
        cmp -s written.txt plain.txt || fail "show $written is not icon $plain"
        "$glyphlib" export patterns.dat --icon "$written" -o written.xbm
        [ "$(bmtoa -chars .# written.xbm)" = "$(rows_of "$patterns" "$plain")" ] || fail "export --icon $written is not icon $plain"
        "$glyphlib" import written.xbm numbered.dat --icon="$written"
        [ "$(rows_of <("$glyphlib" dump numbered.dat) "$plain")" = "$(rows_of "$patterns" "$plain")" ] || fail "import --icon $written did not set icon $plain"
    done <<'EOF'
$1F 31
$1f 31
+5 5
$20 32
+$A 10
007 7
EOF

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
readonly.dat|0|readonly.dat: both programs load it: 32 icons, 1 blank; it is read-only here (permission denied): the editor shows it, and saves its icons under another name
EOF
    run "$glyphlib" check missing.dat
    expect_rc 2 "check of a missing file"
    [ "$(cat err)" = "glyphlib: missing.dat: no such file or directory" ] || fail "check of a missing file says $(cat err)"
    # A read-only library can be looked at and exported.
    run setpriv --reuid=65534 --regid=65534 --clear-groups "$glyphlib" dump readonly.dat
    expect_rc 0 "dump of a read-only library"
    # A full disk is told in the system's words, as everywhere.
    for command in "dump patterns.dat" "--help" "--version" "check patterns.dat"; do
        run sh -c "'$glyphlib' $command >/dev/full"
        expect_rc 2 "$command to a full disk"
        [ "$(cat err)" = "glyphlib: standard output: no space left on device" ] || fail "$command to a full disk says $(cat err)"
    done
    # Writing on a closed standard output is a failure.
    run sh -c "'$glyphlib' dump patterns.dat >&-"
    expect_rc 2 "dump to a closed standard output"
    ;;

names)
    # Names are used whole. A folder such that $D/precious.icn is exactly 79 characters.
    prefix="$work/"
    D="$work/$(printf 'd%.0s' $(seq $((79 - ${#prefix} - 13))))"
    mkdir -p "$D"
    [ "$(printf %s "$D/precious.icn" | wc -c)" = 79 ] || fail "the 79-character name is $(printf %s "$D/precious.icn" | wc -c) long"
    cp patterns.dat "$D/precious.icn"
    blank_text >blank.txt
    run "$glyphlib" build blank.txt -o "$D/precious.icn.new"
    expect_rc 0 "build -o a name of 83 characters"
    cmp -s "$D/precious.icn" patterns.dat || fail "build -o precious.icn.new changed precious.icn"
    head -c 1920 /dev/zero | cmp -s - "$D/precious.icn.new" || fail "precious.icn.new is not the 32 blank icons"
    # A longer name is made under that whole name, beside the others.
    long_name="$D/precious.icn.$(printf 'L%.0s' $(seq 150))"
    "$glyphlib" build "$patterns" -o "$long_name" || fail "build -o a name of ${#long_name} characters"
    cmp -s "$long_name" patterns.dat || fail "the library of a long name differs"
    [ "$(ls "$D" | wc -l)" = 3 ] || fail "the folder holds $(ls "$D" | tr '\n' ' ')"
    # A name one character past another is not that one.
    run "$glyphlib" dump "$D/precious.icnX"
    expect_rc 2 "dump of a name that does not exist"
    [ "$(cat err)" = "glyphlib: $D/precious.icnX: no such file or directory" ] || fail "dump precious.icnX says $(cat err)"
    # An existing name of 84 characters is read, checked, exported and imported into.
    name84="$D/$(printf 'e%.0s' $(seq $((84 - ${#D} - 1))))"
    [ "${#name84}" = 84 ] || fail "the 84-character name is ${#name84} long"
    cp patterns.dat "$name84"
    "$glyphlib" dump "$name84" | cmp -s - <("$glyphlib" dump patterns.dat) || fail "dump of an 84-character name"
    run "$glyphlib" check "$name84"
    expect_rc 0 "check of an 84-character name"
    grep -qF "$name84: both programs load it" out || fail "check of an 84-character name says $(cat out)"
    "$glyphlib" export "$name84" --icon 4 -o "$name84.png"
    "$glyphlib" import "$name84.png" "$name84" --icon 5
    [ "$(rows_of <("$glyphlib" dump "$name84") 5)" = "$(rows_of "$patterns" 4)" ] || fail "import into an 84-character name"
    # diff's captions of two long names of one folder show their ends.
    cp "$sample" "$D/other.icn"
    run "$glyphlib" diff "$D/precious.icn" "$D/other.icn"
    [ "$(sed -n 2p out)" = "...dddddddd/precious.icn  ...ddddddddddd/other.icn" ] || fail "diff of two long names is captioned \"$(sed -n 2p out)\""
    # A name of some 3,000 characters through a chain of folders: made, read and told whole.
    deep="$work"
    for i in $(seq 14); do deep="$deep/$i$(printf "f%.0s" $(seq 200))"; done
    mkdir -p "$deep"
    deep_name="$deep/lib.dat"
    "$glyphlib" build "$patterns" -o "$deep_name" || fail "build -o a name of ${#deep_name} characters"
    run "$glyphlib" check "$deep_name"
    [ "$(cat out)" = "$deep_name: both programs load it: 32 icons, 1 blank" ] || fail "check of a name of ${#deep_name} characters says $(head -c 200 out)"
    "$glyphlib" export "$deep_name" -o "$deep/icons.h"
    grep -qF "from $deep_name," "$deep/icons.h" || fail "the header does not name its library whole"
    ;;

habits)
    # "-" for every file: standard input for what is read, standard output for what is written.
    "$glyphlib" show patterns.dat 1 7 >by_name.txt
    cat patterns.dat | "$glyphlib" show - 1 7 | cmp -s - by_name.txt || fail "show - differs from show NAME"
    "$glyphlib" dump - <patterns.dat | cmp -s - <("$glyphlib" dump patterns.dat) || fail "dump - differs"
    cat "$patterns" | "$glyphlib" build - -o - | cat >piped.dat
    cmp -s piped.dat patterns.dat || fail "build - -o - through pipes differs"
    cat patterns.dat | "$glyphlib" export - -o - --format png | "$identify" -format %wx%h - >size.txt
    [ "$(cat size.txt)" = 255x295 ] || fail "export - -o - gives an image of $(cat size.txt)"
    "$glyphlib" export patterns.dat --icon 9 -o nine.png
    cp "$sample" a.dat && "$glyphlib" import nine.png a.dat --icon 5
    cp "$sample" b.dat && cat nine.png | "$glyphlib" import - b.dat --icon 5
    cmp -s a.dat b.dat || fail "import - LIBRARY differs"
    "$glyphlib" import nine.png - --icon 5 <"$sample" | cat >c.dat
    cmp -s a.dat c.dat || fail "import IMAGE - differs"
    "$glyphlib" export patterns.dat --icon 9 -o /dev/stdout --format png | cmp -s - nine.png || fail "export -o /dev/stdout into a pipe differs"
    run "$glyphlib" diff - a.dat <"$sample"
    expect_rc 1 "diff - a.dat"
    grep -q '^icon 5: ' out && [ "$(grep -c '^icon ' out)" = 1 ] || fail "diff - a.dat: $(grep '^icon' out)"
    grep -q 'standard input' out || fail "diff - does not name standard input"
    run "$glyphlib" diff - - <"$sample"
    expect_rc 2 "diff - -"
    grep -q 'can be read only once' err || fail "diff - - says $(cat err)"

    # check of several files: a line for each, the worst exit code.
    head -c 1919 patterns.dat >short.dat
    run "$glyphlib" check patterns.dat a.dat
    expect_rc 0 "check of two libraries"
    [ "$(grep -c 'both programs load it' out)" = 2 ] || fail "check of two libraries says $(cat out)"
    run "$glyphlib" check patterns.dat short.dat - <a.dat
    expect_rc 1 "check of a good, a short and a piped library"
    [ "$(cut -d: -f1 out | tr '\n' ,)" = "patterns.dat,short.dat,standard input," ] || fail "check of three says $(cat out)"
    grep -q '^short.dat: refused: its 1919 bytes hold 31 whole records' out || fail "check short.dat: $(cat out)"
    run "$glyphlib" check missing.dat patterns.dat short.dat
    expect_rc 2 "check with a missing file"
    [ "$(cat err)" = "glyphlib: missing.dat: no such file or directory" ] && [ "$(wc -l <out)" = 2 ] || fail "check with a missing file: $(cat out err)"
    head -c 5000 /dev/zero | "$glyphlib" check - >out || true
    grep -q '^standard input: refused: it holds more than 1,979 bytes' out || fail "check of a long standard input: $(cat out)"
    # Any number of files and icons that the command line holds (64 were the most).
    run "$glyphlib" check $(yes patterns.dat | head -5000)
    expect_rc 0 "check of 5,000 names"
    [ "$(grep -c '^patterns.dat: both programs load it' out)" = 5000 ] || fail "check of 5,000 names gave $(wc -l <out) lines"
    COLUMNS=80 run "$glyphlib" show --ascii patterns.dat $(for i in $(seq 3000); do echo 7 30; done)
    expect_rc 0 "show of 6,000 icons"
    COLUMNS=80 "$glyphlib" show --ascii patterns.dat 7 30 7 >three.txt
    [ "$(wc -l <out)" = $((2000 * 21 + 1999)) ] && [ "$(head -21 out)" = "$(head -21 three.txt)" ] || fail "show of 6,000 icons: $(head -3 out)"

    # Binary output to a terminal (a pty of script) is refused unless --force; text goes to it.
    while IFS='@' read -r name command code message; do
        "$pty_run" bash -c "$command" </dev/null >tty.txt 2>&1 && rc=0 || rc=$?
        [ "$rc" = "$code" ] || fail "$name on a terminal: exit code $rc, expected $code: $(head -c 200 tty.txt)"
        grep -qF -- "$message" tty.txt || fail "$name on a terminal: \"$(head -c 200 tty.txt)\" lacks \"$message\""
    done <<EOF
build -o -@$glyphlib build $patterns -o -@2@glyphlib: standard output: is a terminal, and a library is binary: redirect it to a file or a pipe, or give --force
export a PNG to -@$glyphlib export patterns.dat -o - --format png@2@standard output: is a terminal, and a PNG image is binary
export a PNG to /dev/stdout@$glyphlib export patterns.dat -o /dev/stdout --format png@2@standard output: is a terminal, and a PNG image is binary
import into -@$glyphlib import nine.png - --icon 5 <patterns.dat@2@standard output: is a terminal, and a library is binary
build -o - --force@$glyphlib build $patterns -o - --force; echo written@0@written
export an XBM to -@$glyphlib export patterns.dat --icon 1 -o - --format xbm@0@#define icon_width 24
export a header to -@$glyphlib export patterns.dat --icon 1 -o - --format c@0@const glyph::IconRecord icon = {{
EOF
    # Into a file, and then its first bytes: a pipe to head would end the writer early (SIGPIPE).
    "$pty_run" bash -c "$glyphlib export patterns.dat -o - --format png --force" </dev/null >png_tty.txt
    head -c 4 png_tty.txt | tail -c 3 >magic.txt
    [ "$(cat magic.txt)" = PNG ] || fail "export --force to a terminal wrote $(od -c magic.txt | head -1)"

    # Suffixes in any case; .hpp and .hh are headers.
    for out in ICON.PNG icon.Png icon.XBM icon.H icon.hpp icon.HH icon.hh; do
        "$glyphlib" export patterns.dat --icon 6 -o "$out" || fail "export -o $out"
    done
    [ "$("$identify" -format %wx%h ICON.PNG)" = 24x20 ] || fail "ICON.PNG is no PNG of 24 x 20"
    [ "$(bmtoa -chars .# icon.XBM)" = "$(rows_of "$patterns" 6)" ] || fail "icon.XBM is not icon 6"
    for header in icon.H icon.hpp icon.HH icon.hh; do
        grep -q '^const glyph::IconRecord icon = {{' "$header" || fail "$header is no header: $(head -3 "$header")"
    done

    # A magnified PNG comes back at its scale: glyphlib's own, and ImageMagick's; --scale K asks
    # for that one; a stray pixel in a block of 25 does not change its cell.
    for n in 3 7 30; do
        "$glyphlib" export patterns.dat --icon "$n" --scale 4 -o "four$n.png"
        "$glyphlib" import "four$n.png" scaled.dat --icon "$n"
        "$glyphlib" import "four$n.png" scaled_named.dat --icon "$n" --scale 4
        "$glyphlib" export patterns.dat --icon "$n" -o one.png
        "$convert" one.png -sample 500% "five$n.png"
        "$convert" "five$n.png" -fill white -draw 'point 0,0' -fill black -draw 'point 119,99' "stray$n.png"
        "$glyphlib" import "five$n.png" magick.dat --icon "$n"
        "$glyphlib" import "stray$n.png" stray.dat --icon "$n"
    done
    for library in scaled.dat scaled_named.dat magick.dat stray.dat; do
        for n in 3 7 30; do
            [ "$(rows_of <("$glyphlib" dump "$library") "$n")" = "$(rows_of "$patterns" "$n")" ] || fail "icon $n through a magnified PNG into $library differs"
        done
    done
    run "$glyphlib" import four3.png scaled.dat --icon 3 --scale 5
    expect_rc 2 "import of scale 4 asked as 5"
    grep -qF 'the image is 96 x 80 pixels; at scale 5 an icon is 120 x 100' err || fail "import --scale 5 says $(cat err)"
    # An XBM magnified 3 times (each cell a 3 x 3 block, drawn by atobm) reads the same way; in
    # icon 30, whose cell (1, 1) is clear, a block with 4 of its 9 pixels set stays clear and one
    # with 5 set is set; --scale 2 refuses it.
    magnify3() { awk '{ line = ""; for (i = 1; i <= length($0); ++i) { c = substr($0, i, 1); line = line c c c } print line; print line; print line }'; }
    for n in 3 7 30; do
        rows_of "$patterns" "$n" | magnify3 | atobm -chars .# -name big >"big$n.xbm"
        "$glyphlib" import "big$n.xbm" xbm_scaled.dat --icon "$n"
        [ "$(rows_of <("$glyphlib" dump xbm_scaled.dat) "$n")" = "$(rows_of "$patterns" "$n")" ] || fail "icon $n through an XBM at scale 3 differs"
    done
    [ "$(rows_of "$patterns" 30 | head -1 | cut -c1)" = "." ] || fail "icon 30 starts with a set cell, which the next cases need clear"
    while read -r blots expected; do
        rows_of "$patterns" 30 | magnify3 | sed "$blots" | atobm -chars .# -name blot >blot.xbm
        "$glyphlib" import blot.xbm blot.dat --icon 30
        [ "$(rows_of <("$glyphlib" dump blot.dat) 30 | head -1)" = "$expected$(rows_of "$patterns" 30 | head -1 | cut -c2-)" ] || fail "a block of 9 pixels blotted by '$blots' does not give \"$expected\""
    done <<'EOF'
1s/^../##/;2s/^../##/ .
1s/^../##/;2s/^../##/;3s/^./#/ #
EOF
    run "$glyphlib" import big3.xbm xbm_scaled.dat --icon 3 --scale 2
    expect_rc 2 "import of an XBM of scale 3 asked as 2"
    grep -qF 'the bitmap is 72 x 60 pixels; at scale 2 an icon is 48 x 40' err || fail "XBM import --scale 2 says $(cat err)"
    # An interlaced PNG of ImageMagick's reads too.
    "$convert" five3.png -interlace PNG interlaced.png
    "$glyphlib" import interlaced.png interlaced.dat --icon 3
    [ "$(rows_of <("$glyphlib" dump interlaced.dat) 3)" = "$(rows_of "$patterns" 3)" ] || fail "an interlaced PNG reads otherwise"

    # C++ names: made valid from any file name and compiled; --name sets one; a bad one is refused.
    mkdir -p installed/glyph/common
    cp "$source_root/common/icon_data.h" installed/glyph/common/
    while read -r out expected; do
        "$glyphlib" export patterns.dat --icon 2 -o "$out"
        grep -q "^const glyph::IconRecord $expected = {{" "$out" || fail "-o $out names $(grep '^const' "$out")"
        printf '#include "%s"\nint main() { return %s.bytes[0]; }\n' "$out" "$expected" >use.cpp
        # In the source tree, and with the kit's headers as installed (only include/ on the path).
        g++ -std=c++17 -fsyntax-only -I"$source_root" -I. use.cpp 2>cc.txt || fail "-o $out does not compile in the tree: $(head -3 cc.txt)"
        g++ -std=c++17 -fsyntax-only -Iinstalled -I. use.cpp 2>cc.txt || fail "-o $out does not compile with the installed headers: $(head -3 cc.txt)"
    done <<'EOF'
class.h class_icon
5icons.h icon_5icons
my-icons.hpp my_icons
new.hh new_icon
_x.h x
a__b.h a_b
int.H int_icon
glyph.h glyph_icon
EOF
    "$glyphlib" export patterns.dat -o named.h --name toolbar_icons
    grep -q '^const glyph::IconRecord toolbar_icons\[glyph::kLibraryIcons + 1\] = {' named.h || fail "--name toolbar_icons: $(grep '^const' named.h)"
    "$glyphlib" export patterns.dat -o named.xbm --icon 3 --name tool
    grep -q '^#define tool_width 24' named.xbm || fail "--name for XBM: $(head -1 named.xbm)"
    # A name of 150 characters is written whole and read back.
    long_name=$(printf 'n%.0s' $(seq 150))
    "$glyphlib" export patterns.dat -o long.xbm --icon 3 --name "$long_name"
    grep -q "^#define ${long_name}_width 24" long.xbm || fail "a long --name is not written whole"
    "$glyphlib" import long.xbm long.dat --icon 3 || fail "an XBM of a 150-character name does not read"
    for bad in class 9lives a__b _x "two words" ""; do
        run "$glyphlib" export patterns.dat -o bad.h --name "$bad"
        expect_rc 2 "--name \"$bad\""
        grep -q 'is no usable C++ name' err || fail "--name \"$bad\" says $(head -1 err)"
    done
    [ -e bad.h ] && fail "a refused --name wrote bad.h"

    # diff --ascii on a terminal gives the rows of a file.
    COLUMNS=80 "$glyphlib" diff "$sample" a.dat >diff_file.txt || true
    COLUMNS=80 LC_ALL=C.UTF-8 "$pty_run" bash -c "$glyphlib diff --ascii $sample a.dat" | tr -d '\r' >diff_tty.txt || true
    cmp -s diff_file.txt diff_tty.txt || fail "diff --ascii on a terminal differs from diff into a file"

    # Help: -h, --help and help COMMAND alike; each command's help tells defaults and "-".
    for command in show dump build export import check diff; do
        "$glyphlib" "$command" --help >h1.txt
        "$glyphlib" "$command" -h >h2.txt
        "$glyphlib" help "$command" >h3.txt
        cmp -s h1.txt h2.txt && cmp -s h1.txt h3.txt || fail "$command: -h, --help and help $command differ"
        grep -q '"-"' h1.txt || fail "$command --help says nothing of \"-\""
        [ "$(wc -l <h1.txt)" -ge 5 ] || fail "$command --help is $(wc -l <h1.txt) lines"
    done
    "$glyphlib" export --help | grep -q 'K from 1 to 16 (default: 1)' || fail "export --help gives no scale range and default"
    "$glyphlib" -h | cmp -s - <("$glyphlib" --help) && "$glyphlib" help | cmp -s - <("$glyphlib" --help) || fail "-h, help and --help differ"
    run "$glyphlib" help frobnicate
    expect_rc 2 "help of an unknown command"
    ;;

terminal)
    # Names a terminal would act on (escape sequences, BEL, C1 controls, bytes that are no UTF-8,
    # direction overrides) reach it quoted, in every message: the bytes written hold none of them.
    title=$'\e]0;pwned\a.icn'
    clear=$'\e[2J\e[H'
    bidi=$'evil\u202Egnp.icn'
    cp patterns.dat "$title"
    cp patterns.dat "$bidi"
    cp "$sample" other.dat
    head -c 100 patterns.dat >"$clear"
    "$glyphlib" export patterns.dat --icon 2 -o two.png
    # Each case, fields split by "@": the command (its words, eval'd), its exit code, what it must say.
    while IFS='@' read -r command code expected; do
        eval "run $command"
        expect_rc "$code" "$command"
        cat out err >seen
        if LC_ALL=C grep -qaP '[\x00-\x08\x0B-\x1F\x7F]|\xC2[\x80-\x9F]|\xE2\x80[\xAA-\xAE]|\xE2\x81[\xA6-\xA9]' seen ||
            ! iconv -f UTF-8 -t UTF-8 seen >/dev/null 2>&1; then
            fail "$command: a control, a direction override or no UTF-8 reached the terminal: $(od -c seen | head -5)"
        fi
        [ -z "$expected" ] || grep -qF -- "$expected" seen || fail "$command: \"$(head -c 300 seen)\" lacks \"$expected\""
    done <<'EOF'
"$glyphlib" check "$title"@0@$'\033]0;pwned\a.icn': both programs load it
"$glyphlib" check "$bidi" "$clear"@1@$'\033[2J\033[H': refused
"$glyphlib" dump "$title.x"@2@glyphlib: $'\033]0;pwned\a.icn.x': no such file or directory
"$glyphlib" diff "$title" other.dat@1@$'\033]0;pwned\a.icn'     other.dat
"$glyphlib" diff other.dat "$bidi"@1@other.dat                 ...l\342\200\256gnp.icn'
"$glyphlib" export "$title" -o "x$clear.gif"@2@cannot tell the format from the name $'x\033[2J\033[H.gif'
"$glyphlib" export "$bidi" -o "$title.png" --icon 1@0@
"$glyphlib" build "$patterns" -o "no$title/lib.icn"@2@glyphlib: $'no\033]0;pwned\a.icn/lib.icn': no such file or directory
"$glyphlib" import two.png "$clear" --icon 2@2@glyphlib: $'\033[2J\033[H': not an icon library
"$glyphlib" import "$title" x.icn --icon 2@2@glyphlib: $'\033]0;pwned\a.icn': not a PNG, XBM or PBM image
"$glyphlib" show "$title" $'\u009b2J'@2@icon number $'\302\2332J' is not a number
"$glyphlib" show "$title" $'\x9b2J'@2@icon number $'\2332J' is not a number
"$glyphlib" show "$title" $'\xff'@2@icon number $'\377' is not a number
"$glyphlib" "$clear"@2@unknown command $'\033[2J\033[H'
"$glyphlib" check --"$title"@2@unknown option $'--\033]0;pwned\a.icn'
"$glyphlib" help "$clear"@2@unknown command $'\033[2J\033[H'
EOF
    # The header names its library quoted, and the compiler finds no direction override in it.
    "$glyphlib" export "$bidi" -o bidi.h
    grep -qF "from \$'evil\\342\\200\\256gnp.icn', for" bidi.h || fail "the header names its library as $(head -1 bidi.h)"
    printf '#include "bidi.h"\n' >bidi.cpp
    g++ -std=c++17 -Wbidi-chars=any -Werror -fsyntax-only -I"$source_root" bidi.cpp 2>cc.txt || fail "the header of $bidi does not compile cleanly: $(head -3 cc.txt)"
    # A name of "é" is shown as it is; diff cuts a long one between characters.
    accents=$(printf '\303\251%.0s' $(seq 30)).icn
    cp patterns.dat "$accents"
    run "$glyphlib" diff "$accents" other.dat
    [ "$(sed -n 2p out)" = "...$(printf '\303\251%.0s' $(seq 17)).icn  other.dat" ] || fail "diff of a name of 30 \"é\" is captioned \"$(sed -n 2p out)\""

    # In a terminal (a tmux pane): the title stays and the screen is not cleared; the pane shows
    # the names quoted.
    socket=glyphlib_test_$$
    tmux -L "$socket" -f /dev/null new-session -d -x 150 -y 30 \
        "echo before; '$glyphlib' check *; '$glyphlib' dump \"\$(printf 'a\\033]0;pwned\\007')\"; tmux -L $socket wait-for -S done; sleep 60"
    tmux -L "$socket" wait-for done
    [ "$(tmux -L "$socket" display -p '#{pane_title}')" != pwned ] || fail "a name set the terminal's title"
    tmux -L "$socket" capture-pane -p >pane.txt
    tmux -L "$socket" kill-server
    grep -qx before pane.txt || fail "a name cleared the terminal: $(head -5 pane.txt)"
    grep -qF "\$'\\033]0;pwned\\a.icn': both programs load it" pane.txt || fail "the pane shows $(cat pane.txt)"
    ;;

standard)
    # A header named as a name of the standard headers compiles: its constant takes a suffix. Every
    # name that this system's compiler and C library give (standard_names.sh) is tried, as one
    # icon, all in one program after every standard header; the compiler is the judge.
    "$(dirname "$(realpath "$0")")/standard_names.sh" >names.txt
    [ "$(wc -l <names.txt)" -gt 1000 ] || fail "the compiler gives only $(wc -l <names.txt) standard names"
    mkdir -p h/all
    { echo '#include <bits/stdc++.h>'; echo '#include <cerrno>'; } >use.cpp
    missing=0
    while read -r standard; do
        "$glyphlib" export patterns.dat --icon 1 -o "h/$standard.h"
        grep -q "^const glyph::IconRecord ${standard}_icon = {{" "h/$standard.h" || missing=$((missing + 1))
        echo "#include \"h/$standard.h\"" >>use.cpp
    done <names.txt
    [ "$missing" = 0 ] || fail "$missing standard names are not in glyphlib's table (glyphlib/standard_names.cpp)"
    # The names of the trouble that was seen, all 32 icons each, and some of the standard's
    # functions and C++'s own namespace.
    for out in std.h uint8_t.h int32_t.h INT8_MAX.hpp NULL.h EOF.h stdin.h errno.h time.h printf.hh linux.h unix.h; do
        "$glyphlib" export patterns.dat -o "h/all/$out"
        echo "#include \"h/all/$out\"" >>use.cpp
    done
    grep -q '^const glyph::IconRecord INT8_MAX_icons\[' h/all/INT8_MAX.hpp || fail "INT8_MAX.hpp names $(grep '^const' h/all/INT8_MAX.hpp)"
    echo 'int main() { return std_icons[1].bytes[0] + uint8_t_icons[2].bytes[1] + errno_icon.bytes[0]; }' >>use.cpp
    for standard in gnu++17 c++17 c++20; do
        g++ -std=$standard -fsyntax-only -I"$source_root" use.cpp 2>cc.txt || fail "the headers named as standard names do not compile with -std=$standard: $(grep -m3 error cc.txt)"
    done
    # --name with such a name is refused with the reason; nothing is written.
    for taken in SIZE_MAX std errno uint8_t printf; do
        run "$glyphlib" export patterns.dat -o taken.h --name "$taken"
        expect_rc 2 "--name $taken"
        grep -qF -- "--name $taken is no usable C++ name: the C and C++ standard headers define it" err || fail "--name $taken says $(head -1 err)"
    done
    [ -e taken.h ] && fail "a refused --name wrote taken.h"
    ;;

hostile)
    # check as the unprivileged user nobody, of a library it may read and not write.
    cp patterns.dat readonly.dat && chmod 444 readonly.dat
    run as_nobody "$glyphlib" check readonly.dat
    expect_rc 0 "check of a read-only library as nobody"
    [ "$(cat out)" = "readonly.dat: both programs load it: 32 icons, 1 blank; it is read-only here (permission denied): the editor shows it, and saves its icons under another name" ] || fail "check readonly.dat as nobody says $(cat out)"
    # check asks whether a library may be written without opening it for writing, which a file
    # watcher would take for a write: strace sees every open (skipped where nothing may be traced).
    if strace -o /dev/null true 2>/dev/null; then
        # (LeakSanitizer cannot work under a tracer, so a sanitized glyphlib runs without it here.)
        ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,openat2,creat -o trace.txt "$glyphlib" check patterns.dat readonly.dat >/dev/null
        grep -q 'readonly.dat' trace.txt || fail "strace saw no open of the library: $(cat trace.txt)"
        ! grep -E 'patterns.dat|readonly.dat' trace.txt | grep -E 'O_RDWR|O_WRONLY|O_CREAT|creat\(' || fail "check opened a library for writing"
    fi
    # A library that may not be read at all.
    cp patterns.dat secret.dat && chmod 600 secret.dat
    run as_nobody "$glyphlib" dump secret.dat
    expect_rc 2 "dump of an unreadable library as nobody"
    [ "$(cat err)" = "glyphlib: secret.dat: permission denied" ] || fail "dump secret.dat as nobody says $(cat err)"

    # A read-only mount (a tmpfs in a mount namespace of its own): the library is looked at,
    # checked as read-only, and a save says why it fails. Skipped where no mount may be made.
    "$glyphlib" export patterns.dat --icon 9 -o nine.png
    mkdir mnt
    if unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=1m tmpfs mnt' 2>/dev/null; then
        unshare --mount --propagation private bash -c '
            mount -t tmpfs -o size=1m tmpfs mnt && cp patterns.dat mnt/lib.dat &&
            mount -o remount,ro mnt &&
            { "$0" build "$1" -o mnt/lib.dat 2>build.err; echo $? >build.rc; } &&
            { "$0" check mnt/lib.dat >check.out 2>&1; echo $? >check.rc; } &&
            { "$0" import nine.png mnt/new.dat --icon 1 2>import.err; echo $? >import.rc; }' \
            "$glyphlib" "$patterns" || fail "the read-only mount could not be made (unshare -m, mount)"
        [ "$(cat build.rc)" = 2 ] && [ "$(cat build.err)" = "glyphlib: mnt/lib.dat: read-only file system" ] || fail "build onto a read-only mount: $(cat build.rc) $(cat build.err)"
        [ "$(cat check.rc)" = 0 ] && grep -qF 'it is read-only here (read-only file system)' check.out || fail "check on a read-only mount: $(cat check.rc) $(cat check.out)"
        [ "$(cat import.rc)" = 2 ] && grep -qF 'mnt/new.dat: read-only file system' import.err || fail "import onto a read-only mount: $(cat import.rc) $(cat import.err)"
    fi

    # Under a limit of 30,000 kB of address space every command does its work (not under
    # AddressSanitizer, whose shadow memory alone is larger than any such limit).
    asan=$(ldd "$glyphlib" | grep -c libasan || true)
    if [ "$asan" = 0 ]; then
        cp patterns.dat limited.dat
        "$glyphlib" export patterns.dat --icon 9 --scale 16 -o big.png
        "$png_bomb" 1000 >bomb.png
        while read -r command; do
            (ulimit -v 30000; eval "$command") >limited.out 2>limited.err && rc=0 || rc=$?
            [ "$rc" = 0 ] || fail "under ulimit -v 30000, $command: exit code $rc: $(head -c 200 limited.err)"
        done <<EOF
"$glyphlib" show limited.dat
"$glyphlib" dump limited.dat
"$glyphlib" build "$patterns" -o limited.dat
"$glyphlib" export limited.dat --scale 16 -o sheet.png
"$glyphlib" import big.png limited.dat --icon 3
"$glyphlib" check limited.dat
"$glyphlib" diff limited.dat patterns.dat; [ \$? = 1 ]
"$glyphlib" import bomb.png limited.dat --icon 3; [ \$? = 2 ]
EOF
    fi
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
    # A planted link whose name a terminal would act on is named quoted, in the name and the reason.
    "${as_nobody[@]}" ln -s "$work/secret.conf" sticky/$'\e[2J.icn'
    run "$glyphlib" build "$patterns" -o sticky/$'\e[2J.icn'
    expect_rc 2 "a save through a planted link named with an escape"
    [ "$(cat err)" = "glyphlib: \$'sticky/\\033[2J.icn': the symbolic link \$'sticky/\\033[2J.icn' is another user's, in a folder that all may write to: it is not followed, and nothing was written" ] ||
        fail "the planted link named with an escape is refused with: $(cat -v err)"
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
