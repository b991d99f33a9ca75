#!/usr/bin/env bash
# run.sh -- measures glyphwr and glyphtry themselves beside the X11 bitmap editor, all in one run
# on an Xvfb of its own, and prints one table with every figure next to its goal.
# Usage: bench/run.sh build/release     (GLYPH_BENCH_RUNS: start-up rounds, 7 by default;
#                                        GLYPH_BENCH_PRESSES: presses per program, 1000)
# SPDX-License-Identifier: MIT
set -euo pipefail
build=$(realpath "${1:?usage: bench/run.sh BUILD_FOLDER}")
bench="$build/bench/window_bench"
bare="$build/bench/bare_window"
glyphwr="$build/editor/glyphwr"
glyphtry="$build/demo/glyphtry"
for tool in "$bench" "$bare" "$glyphwr" "$glyphtry"; do
    [ -x "$tool" ] || { echo "run.sh: $tool is not built" >&2; exit 1; }
done
command -v bitmap >/dev/null || { echo "run.sh: bitmap (x11-apps) is not installed" >&2; exit 1; }
runs=${GLYPH_BENCH_RUNS:-7}
presses=${GLYPH_BENCH_PRESSES:-1000}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "run.sh: $*" >&2
    exit 1
}
# shellcheck source=../tests/support/private_display.sh
. "$(dirname "$(realpath "$0")")/../tests/support/private_display.sh"
start_xvfb 1280x1024
# The programs run in a folder of their own, with the sample library to load.
cp "$build/demo/glyphtry.dat" "$work/"
cd "$work"

# How each program is started, as a user starts it from a terminal with the answers piped in: the
# editor loads the sample library, the demonstration takes its built-in parameters, bitmap opens
# an empty 16 x 16 bitmap.
run_glyphwr=(--input $'glyphtry.dat\n' "$glyphwr")
run_glyphtry=(--input c "$glyphtry")
run_bitmap=(bitmap "$work/empty.xbm")
# The floor: a plain XCB client that shows a picture of the screen's size and does nothing else.
run_bare=("$bare")

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a + 0 <= b + 0) ? "met" : "NOT MET"}'; }

# Start-up and peak memory: the programs and the bare window in turn, round after round (A B C D A
# B C D ...), each
# timed from its fork to its window mapped and to the last change of its picture in the second
# after, and measured at the end of that second.
for ((i = 0; i < runs; i++)); do
    "$bench" startup "${run_bitmap[@]}" >>"$work/bitmap.start"
    "$bench" startup "${run_glyphwr[@]}" >>"$work/glyphwr.start"
    "$bench" startup "${run_glyphtry[@]}" >>"$work/glyphtry.start"
    "$bench" startup "${run_bare[@]}" >>"$work/bare.start"
done
for p in bitmap glyphwr glyphtry bare; do
    declare "${p}_map=$(cut -d' ' -f1 "$work/$p.start" | median)"
    declare "${p}_ms=$(cut -d' ' -f2 "$work/$p.start" | median)"
    declare "${p}_kb=$(cut -d' ' -f3 "$work/$p.start" | median)"
done

# Idle CPU: the three mapped side by side for the same 10 s.
"$bench" idle 10 "${run_bitmap[@]}" >"$work/bitmap.idle" &
"$bench" idle 10 "${run_glyphwr[@]}" >"$work/glyphwr.idle" &
"$bench" idle 10 "${run_glyphtry[@]}" >"$work/glyphtry.idle" &
wait %2 %3 %4

# Press to frame: the editor fills and clears grid cell (5, 6) of a new library, the
# demonstration rewrites its report line for a left and a right press beside the menu, and a
# stand-in redraws its whole picture for every press.
read -r wr_median wr_p99 wr_missed <<<"$("$bench" latency "$presses" 338,76,338,76 \
    --input $'new.icn\ny' "$glyphwr")"
read -r try_median try_p99 try_missed <<<"$("$bench" latency "$presses" 600,300,600,300 \
    "${run_glyphtry[@]}")"
read -r full_median full_p99 full_missed poll_median poll_p99 <<<"$(GLYPH_BENCH_POLL_MARK="$work/mark" \
    "$bench" latency "$presses" 600,300,600,300 "$bench" target "$work/mark")"

wr_ratio=$(ratio "$glyphwr_ms" "$bitmap_ms")
try_ratio=$(ratio "$glyphtry_ms" "$bitmap_ms")
wr_rss=$(ratio "$glyphwr_kb" "$bitmap_kb")
try_rss=$(ratio "$glyphtry_kb" "$bitmap_kb")
wr_idle=$(cat "$work/glyphwr.idle")
try_idle=$(cat "$work/glyphtry.idle")
bitmap_idle=$(cat "$work/bitmap.idle")
worst() { awk -v a="$1" -v b="$2" 'BEGIN {print (a > b) ? a : b}'; }

echo "glyph beside bitmap, one run: Xvfb $DISPLAY, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)," \
    "medians of $runs start-ups, $presses presses each"
echo
echo "| Figure | glyphwr | glyphtry | bitmap | bare XCB window | Goal | |"
echo "|---|---|---|---|---|---|---|"
printf '| start-up, fork to the first picture shown whole | %.1f ms (%s x) | %.1f ms (%s x) | %.1f ms | %.1f ms (%s x) | <= 0.5 x bitmap | %s |\n' \
    "$glyphwr_ms" "$wr_ratio" "$glyphtry_ms" "$try_ratio" "$bitmap_ms" "$bare_ms" \
    "$(ratio "$bare_ms" "$bitmap_ms")" "$(verdict "$(worst "$wr_ratio" "$try_ratio")" 0.5)"
printf '| the same, fork to the window mapped | %.1f ms (%s x) | %.1f ms (%s x) | %.1f ms | %.1f ms (%s x) | | |\n' \
    "$glyphwr_map" "$(ratio "$glyphwr_map" "$bitmap_map")" "$glyphtry_map" \
    "$(ratio "$glyphtry_map" "$bitmap_map")" "$bitmap_map" "$bare_map" "$(ratio "$bare_map" "$bitmap_map")"
printf '| peak RSS of an idle mapped window | %d kB (%s x) | %d kB (%s x) | %d kB | %d kB (%s x) | <= 0.55 x bitmap | %s |\n' \
    "$glyphwr_kb" "$wr_rss" "$glyphtry_kb" "$try_rss" "$bitmap_kb" "$bare_kb" \
    "$(ratio "$bare_kb" "$bitmap_kb")" "$(verdict "$(worst "$wr_rss" "$try_rss")" 0.55)"
printf '| idle CPU while waiting for a click | %d ticks in 10 s | %d ticks in 10 s | %d ticks | | 0 | %s |\n' \
    "$wr_idle" "$try_idle" "$bitmap_idle" "$(verdict "$(worst "$wr_idle" "$try_idle")" 0)"
printf '| press to frame shown, median / 99th percentile | %.2f / %.2f ms | %.2f / %.2f ms | | | | |\n' \
    "$wr_median" "$wr_p99" "$try_median" "$try_p99"
printf '| a full redraw, from the poll to the frame shown, median / 99th percentile | %.2f / %.2f ms | | | | <= 2 ms | %s |\n' \
    "$poll_median" "$poll_p99" "$(verdict "$poll_median" 2)"
printf '| the same, from the press (drawing 224,000 pixels one by one included) | %.2f / %.2f ms | | | | | |\n' \
    "$full_median" "$full_p99"
missed=$((wr_missed + try_missed + full_missed))
[ "$missed" = 0 ] || echo "($missed presses showed no frame within 1 s and are left out)"
