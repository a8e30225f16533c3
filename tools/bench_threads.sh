#!/usr/bin/env bash
# Speed-up of BENCH with several search threads.
#
#   tools/bench_threads.sh [-n RUNS] [THREADS] [ENGINE]
#
# Runs `ENGINE BENCH THREADS 1` and `ENGINE BENCH THREADS n` in turn (1 n 1 n ...), RUNS times
# each (default 5; THREADS defaults to 2, ENGINE to build/release/pbrain-korvel), and prints the
# median nodes per second of each, the ratio of the medians and the median of the pairs' ratios.
# Alternation matters on a shared machine: a change of load hits both alike. With several threads
# the node count varies from run to run; the speed is total nodes over wall-clock time. Progress
# goes to stderr; stdout carries only the result lines.
set -euo pipefail

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

runs=5
if [[ ${1:-} == -n ]]; then
  runs=${2:?usage: tools/bench_threads.sh [-n RUNS] [THREADS] [ENGINE]}
  shift 2
fi
threads=${1:-2}
engine=$(realpath "${2:-$(dirname "$0")/../build/release/pbrain-korvel}")
[[ $runs =~ ^[1-9][0-9]*$ && $threads =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: tools/bench_threads.sh [-n RUNS] [THREADS] [ENGINE]" >&2
  exit 2
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The nodes per second of one BENCH run with the given thread count.
nps_of() {
  local summary
  summary=$(cd "$scratch" && "$engine" BENCH THREADS "$1" | tail -n 1)  # Time (ms) T Nodes N nps R
  read -r _ _ _ _ _ _ nps <<<"$summary"
  [[ $nps =~ ^[0-9]+$ ]] || { echo "bench_threads: no BENCH summary from $engine" >&2; exit 1; }
  echo "$nps"
}

one=() many=() ratios=()
for ((i = 1; i <= runs; ++i)); do
  a=$(nps_of 1)
  b=$(nps_of "$threads")
  one+=("$a") many+=("$b")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", b / a}')")
  echo "run $i: 1 thread $a nps, $threads threads $b nps" >&2
done
m1=$(median "${one[@]}") mn=$(median "${many[@]}")
echo "1 thread: median $m1 nps"
echo "$threads threads: median $mn nps"
awk -v a="$m1" -v b="$mn" -v r="$(median "${ratios[@]}")" \
  'BEGIN {printf "speed-up: %.3f (medians), %.3f (median of the pairs)\n", b / a, r}'
