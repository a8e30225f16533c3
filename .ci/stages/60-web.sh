#!/usr/bin/env bash
# The WebAssembly build (make web), from the same sources with Debian's emscripten: under node it
# must search exactly the nodes of every signature the test suite records for the native build,
# each rule and evaluation. The speed beside the native build goes to the log.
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
  summary=$(cd build/web && timeout 600 node --no-experimental-fetch pbrain-korvel.js $words | tail -n 1)
  read -r _ _ _ _ nodes _ nps <<<"$summary"  # Time (ms) T Nodes N nps R
  line="web:    $words: nodes $nodes (signature $signature), nps $nps"
  if [ -x "$native" ]; then
    # shellcheck disable=SC2086
    line+=", native nps $(cd build/web && "$OLDPWD/$native" $words | tail -n 1 | awk '{print $7}')"
  fi
  echo "$line"
  [ "$nodes" = "$signature" ] || failed=1
done < <(sed -n 's/.*{"\([^"]*\)", \([0-9][0-9]*\)}.*/\1\t\2/p' tests/bench/benchmark_test.cpp)
[ "$failed" = 0 ] || { echo "web: a BENCH node count differs from the native signature"; exit 1; }
