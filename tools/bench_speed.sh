#!/usr/bin/env bash
# Builds the engine in Release and prints the speed of BENCH: the median nodes per second of
# several runs, with the node count (the search's signature) and the median time.
# Usage: tools/bench_speed.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
make build >&2
engine=build/release/pbrain-korvel
nps=() times=() nodes=""
for ((i = 1; i <= runs; i++)); do
  summary=$("$engine" bench | tail -n 1)  # Time (ms) T Nodes N nps R
  read -r _ _ t _ n _ r <<<"$summary"
  times+=("$t")
  nps+=("$r")
  nodes=$n
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
echo "runs $runs nodes $nodes median time (ms) $(median "${times[@]}") median nps $(median "${nps[@]}")"
