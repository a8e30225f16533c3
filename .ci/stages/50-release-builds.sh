#!/usr/bin/env bash
# The tournament builds: profile-guided and link-time optimised, baseline x86-64 and (where the
# processor can run the training) AVX2. Each must search exactly the nodes the test build does:
# the BENCH node count is compared with the signature the test suite records.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages cmake ninja-build g++ make

signature=$(sed -n 's/.*kBenchSignature = \([0-9]*\);.*/\1/p' tests/bench/benchmark_test.cpp)
[ -n "$signature" ] || { echo "no BENCH signature found in tests/bench/benchmark_test.cpp"; exit 1; }

check_release() {  # instruction set
  local arch=$1 nodes
  make release KORVEL_ARCH="$arch" JOBS=2
  nodes=$(cd "build/pgo-$arch" && ./pbrain-korvel BENCH | tail -n 1 | awk '{print $5}')
  echo "release $arch: BENCH nodes $nodes (signature $signature)"
  [ "$nodes" = "$signature" ]
}

check_release x86-64
if grep -qw avx2 /proc/cpuinfo; then
  check_release x86-64-v3
else
  echo "this processor has no AVX2: the x86-64-v3 release build is not checked"
fi
