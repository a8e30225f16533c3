#!/usr/bin/env bash
# Speed-up of BENCH with several search threads.
#
#   tools/bench_threads.sh [-n RUNS] [THREADS] [ENGINE]
#
# Runs `ENGINE BENCH THREADS 1` and `ENGINE BENCH THREADS n` in turn (1 n 1 n ...), RUNS times
# each (default 5; THREADS defaults to 2, ENGINE to build/release/pbrain-korvel), and prints the
# median nodes per second of each, the ratio of the medians and the median of the pairs' ratios.
# Alternation matters on a shared machine: a change of load hits both alike. With several threads
# the node count varies from run to run; the speed is total nodes over wall-clock time. Besides,
# the nodes per second of CPU time the system charged (user + system) are given: a busy machine
# disturbs them less, and their ratio shows how much each thread slows the others down (1.0: not
# at all; the speed-up on n idle cores is then close to n). Progress goes to stderr; stdout carries
# only the result lines.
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

# One BENCH run with the given thread count; prints its nodes per second of wall-clock time and
# of CPU time.
run_bench() {
  local summary cpu nodes nps
  summary=$(cd "$scratch" && { TIMEFORMAT='%U %S'; time "$engine" BENCH THREADS "$1" | tail -n 1; } 2>"$scratch/cpu")
  read -r _ _ _ _ nodes _ nps <<<"$summary"  # Time (ms) T Nodes N nps R
  [[ $nps =~ ^[0-9]+$ ]] || { echo "bench_threads: no BENCH summary from $engine" >&2; exit 1; }
  read -r cpu <<<"$(tail -n 1 "$scratch/cpu")"
  awk -v n="$nodes" -v r="$nps" -v u="${cpu% *}" -v s="${cpu#* }" 'BEGIN {printf "%d %d\n", r, n / (u + s)}'
}

one=() many=() ratios=() cpu_one=() cpu_many=()
for ((i = 1; i <= runs; ++i)); do
  read -r a ca <<<"$(run_bench 1)"
  read -r b cb <<<"$(run_bench "$threads")"
  one+=("$a") many+=("$b") cpu_one+=("$ca") cpu_many+=("$cb")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", b / a}')")
  echo "run $i: 1 thread $a nps ($ca per CPU s), $threads threads $b nps ($cb per CPU s)" >&2
done
m1=$(median "${one[@]}") mn=$(median "${many[@]}")
c1=$(median "${cpu_one[@]}") cn=$(median "${cpu_many[@]}")
echo "1 thread: median $m1 nps, $c1 nodes per CPU second"
echo "$threads threads: median $mn nps, $cn nodes per CPU second"
awk -v a="$m1" -v b="$mn" -v r="$(median "${ratios[@]}")" -v c1="$c1" -v cn="$cn" \
  'BEGIN {printf "speed-up: %.3f (medians), %.3f (median of the pairs); per CPU second: %.3f\n", b / a, r, cn / c1}'
