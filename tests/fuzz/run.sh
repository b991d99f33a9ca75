#!/usr/bin/env bash
# run.sh -- fuzzes every fuzz target of a clang build folder (the "fuzz" preset) at once: the
# targets listed in its fuzz_targets.txt with their seed corpora, and any other libFuzzer program
# named *_fuzzer found there, from an empty corpus. New inputs go to a working corpus in the build
# folder; the seed corpora in the source tree are only read. An input that breaks a target is kept
# as BUILD/fuzz_work/NAME-crash-* (or -timeout-, -leak-, -oom-): once the fault is mended, copy it
# into the target's seed corpus, so that the suite replays it from then on.
#   tests/fuzz/run.sh BUILD [SECONDS]       each target for SECONDS (default 30); quiet unless one breaks
#   tests/fuzz/run.sh --long BUILD [RUNS]   each target for RUNS executions (default 1000000); prints
#                                           the executions and time of each
# SPDX-License-Identifier: MIT
set -euo pipefail

long=0
if [ "${1:-}" = "--long" ]; then
    long=1
    shift
fi
build=${1:?usage: run.sh [--long] BUILD [SECONDS | RUNS]}
build=$(cd "$build" && pwd)
amount=${2:-}
if ((long)); then amount=${amount:-1000000}; else amount=${amount:-30}; fi

work=$build/fuzz_work
mkdir -p "$work"

# The targets: "program seed-corpus" lines.
targets=()
listed=" "
if [ -f "$build/fuzz_targets.txt" ]; then
    while read -r program corpus; do
        [ -n "$program" ] || continue
        targets+=("$program $corpus")
        listed+="$program "
    done <"$build/fuzz_targets.txt"
fi
while IFS= read -r -d '' program; do
    case "$listed" in *" $program "*) continue ;; esac
    grep -qa "LLVMFuzzerTestOneInput" "$program" && grep -qa "libFuzzer" "$program" || continue
    targets+=("$program -")
done < <(find "$build" -type f -name '*_fuzzer' -perm -u+x -print0)
((${#targets[@]})) || { echo "run.sh: no fuzz targets in $build" >&2; exit 1; }

limit=(-max_total_time="$amount")
((long)) && limit=(-runs="$amount")

pids=()
names=()
for entry in "${targets[@]}"; do
    program=${entry%% *}
    corpus=${entry#* }
    name=$(basename "$program")
    mkdir -p "$work/$name"
    seeds=()
    [ "$corpus" != "-" ] && seeds=("$corpus")
    "$program" "${limit[@]}" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/$name-" \
        "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done

failed=0
summary=""
for i in "${!pids[@]}"; do
    name=${names[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -1)
    seconds=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log" | tail -1)
    line="$name: ${runs:-?} executions (${seconds:-?} per second)"
    if ((status != 0)); then
        failed=1
        echo "run.sh: $name broke (exit $status); the input is in $work/$name-*" >&2
        tail -n 40 "$work/$name.log" >&2
        line+=" BROKE"
    fi
    summary+="$line"$'\n'
done
printf '%s' "$summary" >"$work/summary.txt"
((long)) && printf '%s' "$summary"
exit "$failed"
