#!/usr/bin/env bash
# The tournament builds: profile-guided and link-time optimised, baseline x86-64 and (where the
# processor can run the training) AVX2. Each must search exactly the nodes the test build does:
# the BENCH node count is compared with the signature the test suite records.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages cmake ninja-build g++ make

signature=$(sed -n 's/.*{"bench", \([0-9][0-9]*\)}.*/\1/p' tests/bench/benchmark_test.cpp)
[ -n "$signature" ] || { echo "no BENCH signature found in tests/bench/benchmark_test.cpp"; exit 1; }

check_release() {  # instruction set
  local arch=$1 nodes
  make release KORVEL_ARCH="$arch" JOBS=2
  nodes=$(cd "build/pgo-$arch" && ./pbrain-korvel BENCH | tail -n 1 | awk '{print $5}')
  echo "release $arch: BENCH nodes $nodes (signature $signature)"
  [ "$nodes" = "$signature" ]
}

# On an emulated processor without AVX2 the AVX2 build must refuse with an ERROR line and status 1
# before anything else runs, and the baseline build must play.
check_instruction_set_guard() {
  local out status
  out=$(echo "START 15" | qemu-x86_64 -cpu qemu64 build/pgo-x86-64-v3/pbrain-korvel 2>/dev/null) && status=0 || status=$?
  echo "AVX2 build on a processor without AVX2: status $status, output: $out"
  [ "$status" = 1 ] && [[ $out == "ERROR this Korvel build is for x86-64-v3 processors"* ]]
  out=$(printf 'START 15\nEND\n' | qemu-x86_64 -cpu qemu64 build/pgo-x86-64/pbrain-korvel 2>/dev/null)
  echo "baseline build on the same processor: $out"
  [ "$out" = OK ]
}

check_release x86-64
if grep -qw avx2 /proc/cpuinfo; then
  check_release x86-64-v3
  ensure_packages qemu-user
  check_instruction_set_guard
else
  echo "this processor has no AVX2: the x86-64-v3 release build is not checked"
fi
