#!/usr/bin/env bash
# desktop_test.sh -- what a Linux desktop reads of the installed kit, each part judged by the
# desktop's own tools, and the thumbnail command behind it.
# Usage: desktop_test.sh SECTION BUILD_DIR SOURCE_DIR
#   entries      the installed menu entries pass desktop-file-validate, the metainfo passes
#                appstreamcli validate; their programs, icons and folders are installed
#   icons        the icons in desktop/icons/ are what make_icons.sh makes of icons.txt now, and each
#                is a square PNG of its folder's size
#   mime         the shared MIME database built from the installed type (update-mime-database into
#                a scratch folder) gives library names the type, in any case, and other names not
#   thumbnailer  the installed thumbnailer's Exec line, run as a file manager runs it (%i a path,
#                blanks and all, %s the size, %o a new file), writes a PNG that ImageMagick reads
#                and that fits the size; a file that is no library leaves nothing
#   thumbnail    glyphlib thumbnail's picture, pixel for pixel against the library's cells at
#                scale 1 and 2, its reduction keeping the mean grey, its URIs and its refusals
# Quiet when it passes.
# SPDX-License-Identifier: MIT
set -euo pipefail
section=$1
build=$(realpath "$2")
source=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/glyph-desktop.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "desktop_test $section: $*" >&2
    failures=$((failures + 1))
}

app=io.github.glyph
sizes=(16 24 32 48 64 128 256)
glyphlib=$build/glyphlib/glyphlib

# Installs the programs' component into $work/prefix (as a user's --prefix install) and sets
# `prefix` and `share`.
install_kit() {
    prefix=$work/prefix
    share=$prefix/share
    cmake --install "$build" --prefix "$prefix" --component programs >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; exit 1; }
}

# Runs a command into $work/out and $work/err; leaves its exit code in rc.
run() {
    rc=0
    "$@" >"$work/out" 2>"$work/err" || rc=$?
}

# The value of key $2 in the desktop or key file $1 (its first group only).
key() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# A lopsided library in the text form, $1: in icon n, cell (1, 1), a bar of n cells along row 2
# (n - 24 along row 3 past 24), cell (24, 20) in odd icons only and cell (n % 24 + 1, 19), so a
# swapped row and column, a mirrored icon or a tile out of order shows.
write_text_library() {
    awk 'BEGIN {
        for (n = 1; n <= 32; n++) {
            print "icon " n
            for (r = 1; r <= 20; r++) {
                line = ""
                for (c = 1; c <= 24; c++) {
                    on = (c == 1 && r == 1) || (r == 2 && c <= n) || (r == 3 && n > 24 && c <= n - 24) ||
                         (c == 24 && r == 20 && n % 2 == 1) || (r == 19 && c == n % 24 + 1)
                    line = line (on ? "#" : ".")
                }
                print line
            }
        }
    }' >"$1"
}

# The sheet that library text $1 must give at scale 1, as a plain PGM in $2, worked out here from
# the text alone: four columns of eight tiles of 24 x 20, numbered down each column, two pixels of
# paper (170) between and around them, set cells 0, clear cells 255.
expected_sheet() {
    awk 'BEGIN { W = 106; H = 178; for (y = 0; y < H; y++) for (x = 0; x < W; x++) p[y, x] = 170 }
         /^icon / { n = $2; r = 0; next }
         /^[#.]+$/ { left = 2 + int((n - 1) / 8) * 26; top = 2 + ((n - 1) % 8) * 22
                     for (c = 1; c <= 24; c++) p[top + r, left + c - 1] = substr($0, c, 1) == "#" ? 0 : 255
                     r++ }
         END { print "P2"; print W, H; print 255
               for (y = 0; y < H; y++) { line = ""; for (x = 0; x < W; x++) line = line p[y, x] " "; print line } }' "$1" >"$2"
}

# The number of pixels in which pictures $1 and $2 differ (ImageMagick's compare).
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

case "$section" in
    entries)
        install_kit
        for entry in "$share/applications/$app.glyphwr.desktop" "$share/applications/$app.glyphtry.desktop"; do
            [ -f "$entry" ] || { fail "$entry is not installed"; continue; }
            run desktop-file-validate "$entry"
            [ "$rc" = 0 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] ||
                fail "desktop-file-validate $(basename "$entry"): $(cat "$work/out" "$work/err")"
            [ "$(key "$entry" Terminal)" = true ] || fail "$(basename "$entry") does not start in a terminal"
            [ -x "$prefix/bin/$(key "$entry" TryExec)" ] || fail "$(basename "$entry")'s TryExec is not installed"
            icon=$(key "$entry" Icon)
            for size in "${sizes[@]}"; do
                [ -f "$share/icons/hicolor/${size}x$size/apps/$icon.png" ] ||
                    fail "$(basename "$entry")'s icon $icon has no ${size}x$size picture"
            done
        done
        # The editor opens library files; the demonstration starts where choice C finds its library.
        [ "$(key "$share/applications/$app.glyphwr.desktop" Exec)" = "glyphwr %f" ] || fail "the editor's entry does not pass the file"
        grep -qxF 'MimeType=application/x-glyph-icon-library;' "$share/applications/$app.glyphwr.desktop" ||
            fail "the editor's entry does not open icon libraries"
        folder=$(key "$share/applications/$app.glyphtry.desktop" Path)
        [ "$folder" = "$share/glyph" ] && [ -f "$folder/glyphtry.dat" ] ||
            fail "the demonstration's entry starts in '$folder', which holds no glyphtry.dat"
        metainfo=$share/metainfo/$app.glyphwr.metainfo.xml
        run appstreamcli validate --no-net --pedantic "$metainfo"
        [ "$rc" = 0 ] && ! grep -qE '^[EWI]: ' "$work/out" ||
            fail "appstreamcli validate: $(cat "$work/out" "$work/err")"
        for launchable in $(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo"); do
            [ -f "$share/applications/$launchable" ] || fail "the metainfo launches $launchable, which is not installed"
        done
        grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"
        image=$(sed -n 's|.*<image>.*/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")
        [ -n "$image" ] && [ -f "$source/$image" ] || fail "the metainfo's screenshot '$image' is not in the tree"
        ;;
    icons)
        "$source/desktop/make_icons.sh" "$glyphlib" "$work" 2>"$work/err" || fail "make_icons.sh failed: $(cat "$work/err")"
        for program in glyphwr glyphtry; do
            for size in "${sizes[@]}"; do
                kept=$source/desktop/icons/${size}x$size/$app.$program.png
                made=$work/icons/${size}x$size/$app.$program.png
                [ "$(identify -format '%m %wx%h' "$kept" 2>&1)" = "PNG ${size}x$size" ] ||
                    fail "$kept is not a PNG of ${size}x$size"
                [ "$(differing "$kept" "$made")" = 0 ] || fail "$kept is not what make_icons.sh makes of icons.txt"
            done
        done
        # The icons are white on the editor's blue, their padding clear.
        [ "$(convert "$source/desktop/icons/256x256/$app.glyphwr.png" -format '%[pixel:p{0,0}] %[pixel:p{20,20}]' info:)" = "srgba(255,255,255,1) srgba(0,0,170,1)" ] ||
            fail "the 256 pixel icon is not white on blue"
        [ "$(convert "$source/desktop/icons/24x24/$app.glyphwr.png" -format '%[fx:p{0,0}.a] %[fx:p{0,2}.a]' info:)" = "0 1" ] ||
            fail "the 24 pixel icon's rows above the icon are not clear"
        ;;
    mime)
        install_kit
        data=$work/data
        mkdir -p "$data/mime/packages"
        cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/glyph.xml" "$data/mime/packages/"
        update-mime-database "$data/mime" >/dev/null 2>"$work/err" || fail "update-mime-database: $(cat "$work/err")"
        mkdir "$work/files"
        while IFS='|' read -r name type; do
            head -c 1920 /dev/zero >"$work/files/$name"
            got=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$data gio info -a standard::content-type \
                "$work/files/$name" 2>&1 | sed -n 's/^ *standard::content-type: //p')
            [ "$got" = "$type" ] || fail "$name has the type '$got', not '$type'"
        done <<'LIST'
lib.icn|application/x-glyph-icon-library
SHOUT.ICN|application/x-glyph-icon-library
ICONS.$$$|application/x-glyph-icon-library
icons.$$$|application/x-glyph-icon-library
glyphtry.dat|application/x-glyph-icon-library
other.dat|application/octet-stream
lib.icn.txt|text/plain
LIST
        ;;
    thumbnailer)
        install_kit
        entry=$share/thumbnailers/glyph.thumbnailer
        [ "$(head -n 4 "$entry" | grep -c '^\[Thumbnailer Entry\]$')" = 1 ] || fail "no [Thumbnailer Entry] group"
        [ -x "$prefix/bin/$(key "$entry" TryExec)" ] || fail "its TryExec is not installed"
        [ "$(key "$entry" MimeType)" = "application/x-glyph-icon-library;" ] || fail "it is not for icon libraries"
        read -r -a exec_words <<<"$(key "$entry" Exec)"
        library="$work/my icons/lib ($((RANDOM)) %s).icn"
        mkdir -p "$(dirname "$library")"
        cp "$build/demo/glyphtry.dat" "$library"
        printf 'not a library' >"$work/my icons/broken.icn"
        # Each word of Exec is one argument, its field codes put in as they stand, as the
        # thumbnailers of file managers run it: a path is never split at its blanks.
        # The codes are put in in one pass, so a "%s" in the path stays as it is.
        thumbnail_of() {
            local input=$1 size=$2 output=$3 word arguments=() expanded i code
            for word in "${exec_words[@]}"; do
                expanded=
                for ((i = 0; i < ${#word}; i++)); do
                    if [ "${word:i:1}" != % ]; then
                        expanded+=${word:i:1}
                        continue
                    fi
                    code=${word:i+1:1}
                    i=$((i + 1))
                    case "$code" in
                        i) expanded+=$input ;;
                        s) expanded+=$size ;;
                        o) expanded+=$output ;;
                        %) expanded+=% ;;
                        *) fail "Exec holds the field code %$code" ;;
                    esac
                done
                arguments+=("$expanded")
            done
            PATH=$prefix/bin:/usr/bin:/bin run "${arguments[@]}"
        }
        for size in 16 100 128 256 512 1024; do
            out=$work/thumbs-$size/thumbnail.png
            mkdir -p "$(dirname "$out")"
            thumbnail_of "$library" "$size" "$out"
            [ "$rc" = 0 ] && [ ! -s "$work/err" ] || { fail "size $size: exit $rc, $(cat "$work/err")"; continue; }
            read -r format width height < <(identify -format '%m %w %h\n' "$out" 2>&1) || true
            [ "$format" = PNG ] || { fail "size $size: ImageMagick does not read a PNG"; continue; }
            [ "$width" -le "$size" ] && [ "$height" -le "$size" ] && [ "$height" -ge $((size / 2)) ] ||
                fail "size $size: the picture is $width x $height"
            [ "$(find "$(dirname "$out")" -mindepth 1 | wc -l)" = 1 ] || fail "size $size: files beside the picture"
        done
        out=$work/thumbs-broken/thumbnail.png
        mkdir -p "$(dirname "$out")"
        thumbnail_of "$work/my icons/broken.icn" 128 "$out"
        [ "$rc" != 0 ] && [ -s "$work/err" ] && [ -z "$(ls -A "$(dirname "$out")")" ] ||
            fail "a file that is no library: exit $rc, $(ls -A "$(dirname "$out")")"
        ;;
    thumbnail)
        write_text_library "$work/lopsided.txt"
        "$glyphlib" build "$work/lopsided.txt" -o "$work/lopsided.icn"
        expected_sheet "$work/lopsided.txt" "$work/expected.pgm"
        # 178 and 355 fit the sheet once, 356 twice.
        for case in 178:1 355:1 356:2; do
            IFS=: read -r size scale <<<"$case"
            run "$glyphlib" thumbnail "$work/lopsided.icn" "$size" -o "$work/sheet.png"
            [ "$rc" = 0 ] || { fail "size $size: exit $rc, $(cat "$work/err")"; continue; }
            convert "$work/expected.pgm" -sample "$((scale * 100))%" "$work/expected-$scale.pgm"
            [ "$(identify -format '%wx%h' "$work/sheet.png")" = "$((106 * scale))x$((178 * scale))" ] ||
                fail "size $size: the picture is $(identify -format '%wx%h' "$work/sheet.png")"
            [ "$(differing "$work/sheet.png" "$work/expected-$scale.pgm")" = 0 ] ||
                fail "size $size: $(differing "$work/sheet.png" "$work/expected-$scale.pgm") pixels differ from the library's cells"
        done
        # Reduced, the picture keeps the sheet's mean grey: each pixel is the mean of what it covers.
        for size in 128 89 31; do
            run "$glyphlib" thumbnail "$work/lopsided.icn" "$size" -o "$work/small.png"
            [ "$(identify -format '%h' "$work/small.png")" = "$size" ] || fail "size $size: $(identify "$work/small.png")"
            mean=$(convert "$work/small.png" -format '%[fx:mean*255]' info:)
            want=$(convert "$work/expected.pgm" -format '%[fx:mean*255]' info:)
            awk -v a="$mean" -v b="$want" 'BEGIN { exit !(a - b < 1.5 && b - a < 1.5) }' ||
                fail "size $size: the mean grey is $mean, the sheet's $want"
        done
        # A file:// URI, with its escapes, names the same file; other URIs and broken ones are refused.
        mkdir "$work/a b%"
        cp "$work/lopsided.icn" "$work/a b%/l.icn"
        run "$glyphlib" thumbnail "file://${work// /%20}/a%20b%25/l.icn" 178 -o "$work/uri.png"
        [ "$rc" = 0 ] && [ "$(differing "$work/uri.png" "$work/expected.pgm")" = 0 ] || fail "a file:// URI: exit $rc, $(cat "$work/err")"
        run "$glyphlib" thumbnail "file://localhost${work}/a%20b%25/l.icn" 178 -o "$work/uri.png"
        [ "$rc" = 0 ] || fail "a file://localhost URI: exit $rc, $(cat "$work/err")"
        while IFS='|' read -r input size message; do
            rm -f "$work/refused.png"
            run "$glyphlib" thumbnail "$input" "$size" -o "$work/refused.png"
            [ "$rc" = 2 ] && [ ! -e "$work/refused.png" ] && grep -qF -- "$message" "$work/err" ||
                fail "thumbnail '$input' $size: exit $rc, $(head -n 1 "$work/err")"
        done <<LIST
$work/lopsided.icn|0|size 0 is not a number of pixels from 1 to 65535
$work/lopsided.icn|65536|size 65536 is not a number of pixels
$work/lopsided.icn|12px|size 12px is not a number of pixels
file://elsewhere/x.icn|128|is no local file
file:///x%2.icn|128|has a broken %XX escape
file:///x%00.icn|128|has a broken %XX escape
$work/none.icn|128|$work/none.icn:
LIST
        run "$glyphlib" thumbnail "$work/lopsided.icn" 128
        [ "$rc" = 2 ] && grep -qF -- '-o PNG' "$work/err" || fail "no -o: exit $rc"
        # Standard input in, standard output out.
        "$glyphlib" thumbnail - 178 -o - <"$work/lopsided.icn" >"$work/piped.png" 2>"$work/err" ||
            fail "through pipes: $(cat "$work/err")"
        [ "$(differing "$work/piped.png" "$work/expected.pgm")" = 0 ] || fail "the piped picture differs"
        ;;
    *)
        echo "desktop_test: unknown section $section" >&2
        exit 2
        ;;
esac
[ "$failures" = 0 ]
