#!/usr/bin/env bash
# The WebAssembly builds (make web), from the same sources with Debian's emscripten: under node the
# build with threads must search exactly the nodes of every signature the test suite records for
# the native build, each rule and evaluation, and the build without threads those of the default
# signature; under node both speak the protocol as the native engine does. The speed beside the
# native build goes to the log.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages emscripten node-acorn nodejs cmake ninja-build make

ci_stage "web: build"
make web JOBS="$(nproc)"

ci_stage "web: BENCH signatures under node"
native=build/release/pbrain-korvel
failed=0
while IFS=$'\t' read -r words signature; do
  [ "$words" = bench ] && words=BENCH
  # shellcheck disable=SC2086  # the words are separate command-line words
  summary=$(cd build/web && timeout 600 node --no-experimental-fetch pbrain-korvel.js $words </dev/null | tail -n 1)
  read -r _ _ _ _ nodes _ nps <<<"$summary"  # Time (ms) T Nodes N nps R
  line="web:    $words: nodes $nodes (signature $signature), nps $nps"
  if [ -x "$native" ]; then
    # shellcheck disable=SC2086
    line+=", native nps $(cd build/web && "$OLDPWD/$native" $words </dev/null | tail -n 1 | awk '{print $7}')"
  fi
  echo "$line"
  [ "$nodes" = "$signature" ] || failed=1
done < <(sed -n 's/.*{"\([^"]*\)", \([0-9][0-9]*\)}.*/\1\t\2/p' tests/bench/benchmark_test.cpp)
default_signature=$(sed -n 's/.*{"bench", \([0-9][0-9]*\)}.*/\1/p' tests/bench/benchmark_test.cpp)
single_nodes=$(cd build/web/single && timeout 600 node --no-experimental-fetch pbrain-korvel.js BENCH </dev/null | tail -n 1 | awk '{print $5}')
echo "web:    without threads: BENCH nodes $single_nodes (signature $default_signature)"
[ "$single_nodes" = "$default_signature" ] || failed=1
[ "$failed" = 0 ] || { echo "web: a BENCH node count differs from the native signature"; exit 1; }

ci_stage "web: protocol under node"
# A short game: both builds answer every command as the native engine does.
session=$'START 15\nINFO timeout_turn 200\nYXSHOWINFO\nBEGIN\n'
for build in build/web build/web/single; do
  replies=$( { printf '%s' "$session"; sleep 2; printf 'TURN 7,8\n'; sleep 2; printf 'ABOUT\nEND\n'; } |
             (cd "$build" && timeout 60 node --no-experimental-fetch pbrain-korvel.js) | grep -v '^MESSAGE depth' )
  moves=$(grep -c '^[0-9]*,[0-9]*$' <<<"$replies" || true)
  if [ "$(head -n 1 <<<"$replies")" != OK ] || [ "$moves" != 2 ] || ! grep -q '^name="Korvel"' <<<"$replies"; then
    echo "web: $build did not play the short game:"; echo "$replies"; exit 1
  fi
  echo "web:    $build: $(grep 'MAX_THREAD_NUM' <<<"$replies"), two moves answered"
done
