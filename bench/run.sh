#!/usr/bin/env bash
# run.sh -- runs the benchmarks against a build folder on an Xvfb of their own and prints every
# figure next to its target.
# Usage: bench/run.sh build/release
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_FOLDER}
bench="$build/bench/window_bench"
[ -x "$bench" ] || { echo "run.sh: $bench is not built" >&2; exit 1; }
runs=${GLYPH_BENCH_RUNS:-15}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a + 0 <= b + 0) ? "ok" : "OVER"}'; }

echo "glyph window benchmarks (display $DISPLAY, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"

read -r _ status_cpu status_polls _ press_cpu press_polls <<<"$("$bench" idle 5 | tr '\n' ' ')"
printf '  idle poll loop, function 3 + cursor:  %6.3f %% of one core (%s polls in 5 s)  target < 0.5 %%  %s\n' \
    "$status_cpu" "$status_polls" "$(verdict "$status_cpu" 0.5)"
printf '  idle poll loop, function 5:           %6.3f %% of one core (%s polls in 5 s)  target < 0.5 %%  %s\n' \
    "$press_cpu" "$press_polls" "$(verdict "$press_cpu" 0.5)"

# CPU time (ms) the display server has used so far: on X the server scales the picture.
server_cpu_ms() {
    awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) * 1000 / hz}' "/proc/$xvfb_pid/stat"
}
redraws=200
server_before=$(server_cpu_ms)
read -r _ scale _ present _ present_cpu <<<"$("$bench" redraw "$redraws")"
server_ms=$(awk -v a="$server_before" -v b="$(server_cpu_ms)" -v n="$redraws" 'BEGIN {printf "%.3f", (b - a) / n}')
printf '  full redraw at 1280 x 960, scaling:   %6.3f ms                                target < 1 ms    %s\n' \
    "$scale" "$(verdict "$scale" 1)"
printf '  full redraw, the poll that shows it:  %6.3f ms of CPU, %.3f ms until shown    target < 1 ms    %s\n' \
    "$present_cpu" "$present" "$(verdict "$present_cpu" 1)"
printf '  full redraw, display server CPU:      %6.3f ms (window opening included)\n' "$server_ms"

# Start-up to a mapped window and idle peak RSS, side by side with bitmap, alternating runs.
: >"$work/ours" >"$work/bitmap"
for ((i = 0; i < runs; i++)); do
    "$bench" mapwatch bitmap >>"$work/bitmap"
    "$bench" mapwatch "$bench" wait >>"$work/ours"
done
ours_ms=$(cut -d' ' -f1 "$work/ours" | median)
bitmap_ms=$(cut -d' ' -f1 "$work/bitmap" | median)
ours_kb=$(cut -d' ' -f2 "$work/ours" | median)
bitmap_kb=$(cut -d' ' -f2 "$work/bitmap" | median)
time_ratio=$(awk -v a="$ours_ms" -v b="$bitmap_ms" 'BEGIN {printf "%.2f", a / b}')
rss_ratio=$(awk -v a="$ours_kb" -v b="$bitmap_kb" 'BEGIN {printf "%.2f", a / b}')
printf '  start-up to mapped window:            %6.1f ms, bitmap %.1f ms: %s x (median of %d)  target <= 1.5 x  %s\n' \
    "$ours_ms" "$bitmap_ms" "$time_ratio" "$runs" "$(verdict "$time_ratio" 1.5)"
printf '  idle mapped window, peak RSS:         %6d kB, bitmap %d kB: %s x              target <= 2.5 x  %s\n' \
    "$ours_kb" "$bitmap_kb" "$rss_ratio" "$(verdict "$rss_ratio" 2.5)"
