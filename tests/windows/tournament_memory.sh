#!/usr/bin/env bash
# The Windows engine under Wine with the memory a Gomocup tournament allows (350 MB): the table is
# sized the way the manager's INFO asks, large pages tried first and ordinary ones taken when the
# system refuses, and the engine then answers its move with no error line.
# Usage: tournament_memory.sh path/to/pbrain-korvel.exe   (WINE: the launcher, default wine)
set -euo pipefail
exe=$1
wine=${WINE:-wine}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

out=$(cd "$dir" && printf '%s\n' 'START 15' 'INFO max_memory 367001600' 'INFO timeout_turn 500' \
  'INFO time_left 100000' 'TURN 7,7' 'END' | timeout 120 "$wine" "$exe")
if grep -q '^ERROR' <<<"$out" || ! tail -n 1 <<<"$out" | grep -Eq '^[0-9]+,[0-9]+$'; then
  echo "tournament_memory: expected a move answer and no ERROR line, got:" >&2
  echo "$out" >&2
  exit 1
fi
echo "tournament_memory: answered $(tail -n 1 <<<"$out") with a 350 MB budget"
