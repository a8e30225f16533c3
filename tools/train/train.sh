#!/usr/bin/env bash
# One generation of the learned evaluation for one rule, reproducible from a seed:
#
#   tools/train/train.sh [--rule 0|1|4] [--seed S] [--games N] [--procs P] [--nodes N]
#                        [--from WEIGHTS] [--out DIR] [--sample leaf|root]
#
# 1. self-play: P processes play N games in all at N nodes a move from random openings, with the
#    classic evaluation, or with the learned one under the weights of --from (the last generation);
#    each process has its own seed (S * 100 + process), so the data depends on S alone; each
#    search's sample is the end of its principal variation, or with --sample root the searched
#    position (see korvel-selfplay);
# 2. the evaluation fit (korvel-fit) of the positions at the ends of the searches' principal
#    variations to the search scores, from the classic weights or --from's, with games held out,
#    the combinations below a four's class kept at their classic weights (fitted too, they made
#    the engine weaker); then the move-ordering fit (korvel-policy-fit) on the search's choices;
# 3. DIR/eval.w and DIR/policy.w, which `korvel-write-tables source` turns into the engine's
#    tables (src/board/learned_weights.cpp) together with the other rules' files.
#
# The data (DIR/*.bin, DIR/*.pol) stays out of git. Progress goes to DIR/*.progress.
set -euo pipefail
cd "$(dirname "$0")/../.."

rule=0 seed=1 games=12000 procs=12 nodes=30000 from="" out="" sample=leaf
while [[ $# -gt 0 ]]; do
  case $1 in
    --rule) rule=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --games) games=$2; shift 2 ;;
    --procs) procs=$2; shift 2 ;;
    --nodes) nodes=$2; shift 2 ;;
    --from) from=$(realpath "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    *) echo "usage: tools/train/train.sh [--rule 0|1|4] [--seed S] [--games N] [--procs P] [--nodes N] [--from WEIGHTS] [--out DIR] [--sample leaf|root]" >&2; exit 2 ;;
  esac
done
out=${out:-build/train/rule$rule-seed$seed}
mkdir -p "$out"
build=build/release
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" --target korvel-selfplay korvel-fit korvel-policy-fit korvel-write-tables >&2
bin=$(realpath "$build")

start=$(date +%s)
play=(--rule "$rule" --nodes "$nodes" --sample "$sample" --games $(((games + procs - 1) / procs)))
if [[ -n $from ]]; then play+=(--evaluation 1 --tables "$from"); fi
for ((p = 0; p < procs; p++)); do
  s=$((seed * 100 + p))
  [[ -s $out/data-$p.done ]] && continue
  ( "$bin/korvel-selfplay" "${play[@]}" --seed "$s" --out "$out/data-$p.bin" --policy "$out/policy-$p.pol" \
      --log "$out/games-$p.txt" 2>"$out/selfplay-$p.progress" && touch "$out/data-$p.done" ) &
done
wait
for ((p = 0; p < procs; p++)); do [[ -e $out/data-$p.done ]] || { echo "train: self-play process $p failed" >&2; exit 1; }; done
echo "train: self-play $(($(date +%s) - start)) s" >&2

init=$out/init.w
"$bin/korvel-write-tables" init "$rule" "$init" "$out/freeze.txt"
if [[ -n $from ]]; then cp "$from" "$init"; fi
data=()
for ((p = 0; p < procs; p++)); do data+=(--data "$out/data-$p.bin"); done
# Positions the search had already decided (a proven win or loss) are left out: there the win
# check answers before the evaluation is ever asked.
"$bin/korvel-fit" "${data[@]}" --init "$init" --freeze "$out/freeze.txt" --out "$out/eval.w" --lambda 0 \
  --max-score 20000 --filter-ply 4 --iterations 2000 --rate 2 --report 500 --threads "$procs" 2>"$out/fit.progress"
"$bin/korvel-policy-fit" --out "$out/policy.w" "$out"/policy-*.pol 2>"$out/policy-fit.progress"
tail -n 2 "$out/fit.progress" "$out/policy-fit.progress" >&2
echo "train: done in $(($(date +%s) - start)) s: $out/eval.w $out/policy.w" >&2
