#!/usr/bin/env bash
# A sweep of 36 runs of a small regression problem (3 shapes x 4 weight seeds
# x 3 folds, 2,000 patterns of a smooth function of two inputs): the wall
# time of sweep --jobs 2 beside the same manifest lines run one after
# another, and what a run costs beyond its own training (the CPU time its
# record gives).
# Usage: bench/sweep-bench.sh [path/to/corvalith-cli]
set -euo pipefail
cli=$(realpath "${1:-build/cli/corvalith-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Ran on: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $("$cli" --version)"
awk 'BEGIN { print "x1,x2,y"; for (i = 0; i < 2000; i++) { a = (i % 50) / 49; b = ((i * 37) % 2000) / 1999;
             printf "%.6f,%.6f,%.6f\n", a, b, sin(3 * a) * cos(2 * b) + 0.5 * a * b } }' > "$work/data.csv"
cat > "$work/sweep.json" << SWEEP
{"data": "data.csv", "shapes": ["2-4-1", "2-8-1", "2-16-1"],
 "algorithms": [{"algorithm": "rprop", "iterations": 3000, "validation-failures": 1000000}],
 "weightSeeds": [1, 2, 3, 4], "splitSeeds": [1], "folds": 3}
SWEEP

seconds() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# User and system time of this shell's finished children, in seconds; times
# runs in this shell itself, as a subshell has children of its own.
childCpu() { times > "$work/times"; tail -n 1 "$work/times" | awk '{ gsub(/[ms]/, " "); print $1 * 60 + $2 + $3 * 60 + $4 }'; }
"$cli" sweep "$work/sweep.json" --out "$work/one" --plan-only > /dev/null
# Wall time, and the CPU time of every process the lines started (a busy
# machine stretches the first, not the second).
start=$(seconds)
childCpu > "$work/cpu"
cpuBefore=$(cat "$work/cpu")
while IFS= read -r line; do /bin/sh -c "$line" > /dev/null; done < "$work/one/runs.txt"
oneByOne=$(calc "$(seconds) - $start")
childCpu > "$work/cpu"
linesCpu=$(calc "$(cat "$work/cpu") - $cpuBefore")

start=$(seconds)
"$cli" sweep "$work/sweep.json" --out "$work/jobs" --jobs 2 > /dev/null
jobs=$(calc "$(seconds) - $start")

# The runs' own training time, from their records.
trainingCpu() { "$cli" summarize "$1" --format json | python3 -c \
  'import json, sys; print(sum(r["cpu_seconds"] for r in json.load(sys.stdin)))'; }
training=$(trainingCpu "$work/one")
trainingJobs=$(trainingCpu "$work/jobs")
runs=$(wc -l < "$work/one/runs.txt")
for f in "$work"/one/runs/*/network.crv; do cmp "$f" "$work/jobs/runs/$(basename "$(dirname "$f")")/network.crv"; done
printf 'runs: %d, training CPU time of all runs: %.2f s (%.3f s a run)\n' "$runs" "$training" "$(calc "$training / $runs")"
printf 'one after another: %.2f s wall, %.2f s CPU; beyond training a run costs %.3f s CPU (%.1f %% of its training)' \
  "$oneByOne" "$linesCpu" "$(calc "($linesCpu - $training) / $runs")" "$(calc "100 * ($linesCpu - $training) / $training")"
printf ' and %.3f s wall (%.1f %%)\n' "$(calc "($oneByOne - $training) / $runs")" "$(calc "100 * ($oneByOne - $training) / $training")"
printf 'sweep --jobs 2:    %.2f s wall, %.2f times as fast; the networks are the same bytes\n' "$jobs" \
  "$(calc "$oneByOne / $jobs")"
# Two runs at once on cores that share a unit train slower each: this says how much.
printf 'the --jobs 2 runs trained in %.2f s CPU, %.2f times the runs one after another\n' "$trainingJobs" \
  "$(calc "$trainingJobs / $training")"
