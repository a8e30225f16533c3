#!/usr/bin/env bash
# Speed of BENCH.
#
#   tools/bench_speed.sh [-c CPU] [RUNS]          builds the engine in Release and prints the
#                                                 median of RUNS runs (default 5)
#   tools/bench_speed.sh [-c CPU] [-n RUNS] A B   runs two engine binaries in turn (A B A B ...),
#                                                 RUNS times each (default 7), and prints both
#                                                 medians and the ratio B/A
#   -w 'WORDS'                                    more command-line words after BENCH, for
#                                                 example -w 'RULE 4' for the renju benchmark
#
# Every run is pinned to one processor (-c CPU; by default the first one this script may use;
# -c none runs unpinned; needs taskset). On a virtual machine the processors need not run at the
# same speed at the same time: here one of two often ran BENCH 40% slower than the other for
# minutes, so unpinned runs that the system moved between them measured the processors, not the
# engines. Alternation matters on a shared machine: a change of load hits both binaries alike, and
# the ratio of each A/B pair is taken as well as the ratio of the medians. Besides the engine's own
# figure (nodes per second of wall-clock time) the CPU time the system charged to each run is
# given, which a busy machine disturbs less. Both binaries must report the same node count (the
# search's signature); the script fails when they do not. Progress goes to stderr; stdout carries
# only the result lines.
set -euo pipefail

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# Runs BENCH once in a scratch directory (the engine creates ./log there); sets run_time (ms of
# the engine's report), run_nodes, run_nps and run_cpu (user + system seconds).
bench_once() {
  local engine=$1 summary cpu
  summary=$(cd "$scratch" && { TIMEFORMAT='%U %S'; time "${pin[@]}" "$engine" BENCH "${words[@]}" | tail -n 1; } 2>"$scratch/cpu")
  read -r _ _ run_time _ run_nodes _ run_nps <<<"$summary"  # Time (ms) T Nodes N nps R
  read -r cpu <<<"$(tail -n 1 "$scratch/cpu")"
  run_cpu=$(awk -v u="${cpu% *}" -v s="${cpu#* }" 'BEGIN {printf "%.3f", u + s}')
  if [[ ! $run_nodes =~ ^[0-9]+$ ]]; then
    echo "bench_speed: $engine printed no BENCH summary" >&2
    exit 1
  fi
}

usage() {
  echo "usage: tools/bench_speed.sh [-c CPU|none] [-w WORDS] [RUNS] | tools/bench_speed.sh [-c CPU|none] [-w WORDS] [-n RUNS] ENGINE_A ENGINE_B" >&2
  exit 2
}

# The first processor of this process's affinity list ("0-3,6" -> 0), empty without taskset.
first_allowed_cpu() {
  command -v taskset >/dev/null || return 0
  local list
  list=$(taskset -cp $$ 2>/dev/null | sed -n 's/.*: *//p')
  [[ $list =~ ^[0-9]+ ]] && echo "${BASH_REMATCH[0]}"
  return 0
}

runs=""
cpu_choice=""
words=()
while [[ $# -gt 0 ]]; do
  case $1 in
    -n) [[ $# -ge 2 ]] || usage; runs=$2; shift 2 ;;
    -c) [[ $# -ge 2 ]] || usage; cpu_choice=$2; shift 2 ;;
    -w) [[ $# -ge 2 ]] || usage; read -ra words <<<"$2"; shift 2 ;;
    *) break ;;
  esac
done
pin=()
if [[ -z $cpu_choice ]]; then
  cpu_choice=$(first_allowed_cpu)
  [[ -n $cpu_choice ]] || { echo "bench_speed: taskset not found; runs are not pinned" >&2; cpu_choice=none; }
fi
if [[ $cpu_choice != none ]]; then
  [[ $cpu_choice =~ ^[0-9]+$ ]] || usage
  command -v taskset >/dev/null || { echo "bench_speed: -c needs taskset" >&2; exit 2; }
  pin=(taskset -c "$cpu_choice")
  echo "bench_speed: every run on processor $cpu_choice" >&2
fi
if [[ $# -le 1 ]]; then
  runs=${runs:-${1:-5}}
  [[ $runs =~ ^[1-9][0-9]*$ ]] || usage
  cd "$(dirname "$0")/.."
  make build >&2
  engines=("$PWD/build/release/pbrain-korvel")
elif [[ $# -eq 2 ]]; then
  runs=${runs:-7}
  [[ $runs =~ ^[1-9][0-9]*$ ]] || usage
  engines=()
  for e in "$1" "$2"; do
    [[ -x $e ]] || { echo "bench_speed: $e is not an executable" >&2; exit 2; }
    engines+=("$(cd "$(dirname "$e")" && pwd)/$(basename "$e")")
  done
else
  usage
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

declare -a times_0 times_1 nps_0 nps_1 cpu_0 cpu_1 pair_ratio
nodes_0="" nodes_1=""
for ((i = 1; i <= runs; i++)); do
  for k in "${!engines[@]}"; do
    bench_once "${engines[$k]}"
    eval "times_$k+=($run_time); nps_$k+=($run_nps); cpu_$k+=($run_cpu); nodes_$k=$run_nodes"
    echo "run $i engine $k: ${run_time} ms, ${run_cpu} s CPU, nps $run_nps" >&2
  done
  if [[ ${#engines[@]} -eq 2 ]]; then
    pair_ratio+=("$(awk -v a="${times_0[-1]}" -v b="${times_1[-1]}" 'BEGIN {printf "%.4f", a / b}')")
  fi
done

if [[ ${#engines[@]} -eq 1 ]]; then
  echo "runs $runs nodes $nodes_0 median time (ms) $(median "${times_0[@]}") median nps $(median "${nps_0[@]}")"
  exit 0
fi

report() {  # engine index, label
  local k=$1 times nps cpu nodes
  eval "times=(\"\${times_$k[@]}\"); nps=(\"\${nps_$k[@]}\"); cpu=(\"\${cpu_$k[@]}\"); nodes=\$nodes_$k"
  local cpu_median
  cpu_median=$(median "${cpu[@]}")
  echo "$2 nodes $nodes median time (ms) $(median "${times[@]}") median nps $(median "${nps[@]}")" \
    "median CPU (s) $cpu_median nodes per CPU second $(awk -v n="$nodes" -v c="$cpu_median" 'BEGIN {printf "%d", n / c}')"
}
report 0 "A ${engines[0]}:"
report 1 "B ${engines[1]}:"
time_ratio=$(awk -v a="$(median "${times_0[@]}")" -v b="$(median "${times_1[@]}")" 'BEGIN {printf "%.3f", a / b}')
cpu_ratio=$(awk -v a="$(median "${cpu_0[@]}")" -v b="$(median "${cpu_1[@]}")" 'BEGIN {printf "%.3f", a / b}')
echo "runs $runs speed B/A: $time_ratio (median times), $(median "${pair_ratio[@]}") (median of pairs), $cpu_ratio (median CPU times)"
if [[ $nodes_0 != "$nodes_1" ]]; then
  echo "bench_speed: the node counts differ ($nodes_0 and $nodes_1): the two engines search differently" >&2
  exit 1
fi
