#!/usr/bin/env bash
# A sweep planned with --plan-only and run by GNU parallel, as the README
# says, gives byte for byte the networks that sweep --jobs gives; its records
# replay and summarize.
# Usage: tests/sweep-parallel.sh path/to/corvalith-cli path/to/examples/sine.csv
set -euo pipefail
cli=$(realpath "$1")
data=$(realpath "$2")
command -v parallel > /dev/null || { echo "GNU parallel is missing: run scripts/install-deps"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/sweep.json" << SWEEP
{"data": "$data", "shapes": ["1-2-1", "1-4-1"], "algorithms": [{"algorithm": "rprop", "iterations": 60}],
 "weightSeeds": [1, 2], "splitSeeds": [5], "folds": 2}
SWEEP
"$cli" sweep "$work/sweep.json" --out "$work/local" --jobs 2 > /dev/null
"$cli" sweep "$work/sweep.json" --out "$work/parallel" --plan-only
cd "$work"
timeout 300 parallel -j 2 < parallel/runs.txt > parallel.log

runs=0
for network in local/runs/*/network.crv; do
  run=$(basename "$(dirname "$network")")
  cmp "$network" "parallel/runs/$run/network.crv"
  runs=$((runs + 1))
done
[ "$runs" -eq 8 ] || { echo "$runs networks, not 8"; exit 1; }
# The sweep takes what parallel ran as done: records, networks and data agree.
resumed=$("$cli" sweep "$work/sweep.json" --out "$work/parallel")
grep -q '^8 runs already done, 0 to run$' <<< "$resumed" \
  || { echo "sweep does not take the runs parallel made as done: $resumed"; exit 1; }
one=parallel/runs/1-2-1_tanh-linear_rprop_w1_s5_f2of2
"$cli" replay "$one/record.json" "$one/start.crv" "$data" --quiet
summary=$("$cli" summarize parallel --group-by shape --format markdown)
echo "$summary"
[ "$(echo "$summary" | grep -c '^| 1-[24]-1 | 4 | 0 |')" -eq 2 ] || { echo "the summary is not of 2 shapes of 4 runs"; exit 1; }
echo "GNU parallel: $runs networks byte for byte those of sweep --jobs"
