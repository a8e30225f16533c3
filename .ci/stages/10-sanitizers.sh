#!/usr/bin/env bash
# Sanitizer stage: the unit and end-to-end tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the threaded protocol tests under ThreadSanitizer. Any report fails the stage.
#
# The ASan+UBSan tree is built with clang and the fuzzing flags (KORVEL_FUZZ implies
# KORVEL_SANITIZE), so that 20-fuzz.sh reuses its objects instead of compiling the engine again.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages cmake ninja-build g++ clang libgtest-dev

ASAN_DIR=${KORVEL_ASAN_DIR:-build/sanitize}
TSAN_DIR=${KORVEL_TSAN_DIR:-build/tsan}
JOBS=${JOBS:-$(nproc)}
# Every report is fatal: a finding must fail the test that produced it.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/.ci/tsan.supp"

ci_stage "ASan+UBSan build"
CXX=clang++ cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON -DKORVEL_TESTS=ON -DKORVEL_BENCHMARKS=OFF >/dev/null
# The test binaries (each depends on the engine and korvel-debug); the fuzz targets are 20-fuzz.sh's.
test_targets=$(cmake --build "$ASAN_DIR" --target help | sed -n 's/^\(test_[a-z_]*\):.*/\1/p')
cmake --build "$ASAN_DIR" -j "$JOBS" --target $test_targets

ci_stage "ASan+UBSan tests"
# tools.match exercises Python fakes only; nothing of the engine runs in it. Of the two tests that
# run the whole BENCH (about 45 s each under the sanitizers), the one that checks the signature
# stays; the other only checks that BENCH ignores stdin and the database.
(cd "$ASAN_DIR" && ctest --output-on-failure -j "$JOBS" \
  -E '^(tools\.match|Benchmark\.BenchIgnoresTheProtocolAndTheDatabase)$')

ci_stage "TSan build"
cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_SANITIZE_THREAD=ON -DKORVEL_TESTS=ON -DKORVEL_BENCHMARKS=OFF >/dev/null
cmake --build "$TSAN_DIR" -j "$JOBS" --target test_protocol

ci_stage "TSan threaded tests"
# The protocol tests: searches while commands arrive, ponder hit and miss, YXSTOP, END during a
# search and during pondering, a database query during a search, INFO during pondering, output
# from two threads, and the engine run as a child process (itself built with ThreadSanitizer).
# They include the parallel search with 2 and 4 threads (ParallelSearch.*: a search, YXSTOP, END,
# ponder hit and miss, the node limit, a resize, several variations; about 15 s here). The hash
# table's entries are shared without a lock by design; .ci/tsan.supp says why and names the only
# functions that touch them.
(cd "$TSAN_DIR/tests" && ./test_protocol --gtest_brief=1)
