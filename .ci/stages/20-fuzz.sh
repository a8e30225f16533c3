#!/usr/bin/env bash
# Fuzzing stage: builds the libFuzzer targets (clang, ASan+UBSan) and runs each for a bounded time,
# side by side. Any crash, leak, timeout, out-of-memory or sanitizer report fails the stage; the
# input that caused it is kept under the artifact directory and shown in the log.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages cmake ninja-build clang libclang-rt-14-dev

BUILD_DIR=${KORVEL_ASAN_DIR:-build/sanitize}   # shared with 10-sanitizers.sh
SECONDS_PER_TARGET=${KORVEL_FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
WORK=build/fuzz-work
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

ci_stage "fuzz build"
CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON -DKORVEL_BENCHMARKS=OFF >/dev/null
targets=$(cmake --build "$BUILD_DIR" --target help | sed -n 's/^\(fuzz_[a-z_]*\):.*/\1/p')
cmake --build "$BUILD_DIR" -j "$JOBS" --target $targets

ci_stage "fuzz runs (${SECONDS_PER_TARGET} s each)"
rm -rf "$WORK"
# The targets keep their scratch files under the temp directory; libFuzzer can end a run without
# the clean-up at exit, so the scratch files stay inside the work directory.
mkdir -p "$WORK/tmp"
export TMPDIR="$PWD/$WORK/tmp"
pids=()
for target in $targets; do
  name=${target#fuzz_}
  # New inputs go to the work copy; the seeds in the repository stay as they are.
  mkdir -p "$WORK/$name/corpus" "$WORK/$name/artifacts"
  "$BUILD_DIR/fuzz/$target" "$WORK/$name/corpus" "fuzz/corpus/$name" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$WORK/$name/artifacts/" >"$WORK/$name/log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  name=${entry#*:}
  status=0
  wait "$pid" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/$name/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$WORK/$name/log")
  echo "fuzz_$name: ${runs:-?} runs, ${rate:-?} per second, exit status $status"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 60 "$WORK/$name/log"
    ls -l "$WORK/$name/artifacts"
  fi
done
exit "$failed"
