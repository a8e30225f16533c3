#!/usr/bin/env bash
# The Windows executable, the one most users run, checked under Wine on every CI run: it is
# cross-built once, then made to replay the end-to-end transcripts, play one timed game against
# itself through the match tool, run BENCH with the search's node-count signature, and pass every
# tests/windows/*.sh script (each gets the executable's path as $1, with WINE, WINEPREFIX and
# WINEDEBUG exported). A Wine that cannot run the executable fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source .ci/lib.sh

ensure_packages g++-mingw-w64-x86-64 wine wine64 cmake ninja-build make python3

windows_dir=build/windows
work=$root/$windows_dir/ci
# Generous against a loaded machine, yet well inside the stage's 10 minutes.
engine_timeout_s=120
bench_timeout_s=240

fail() {
  echo "windows stage: $*" >&2
  exit 1
}

make windows JOBS=2 </dev/null
exe=$root/$windows_dir/pbrain-korvel.exe
debug_exe=$root/$windows_dir/korvel-debug.exe
[ -f "$exe" ] || fail "make windows did not produce $exe"

# Debian's launcher script, or the 64-bit loader itself when only wine64 is installed.
WINE=$(command -v wine || true)
[ -n "$WINE" ] || WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || fail "no Wine launcher found (install wine64)"
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
export WINE
# A throwaway prefix: CI starts from nothing, and nothing from an earlier run can leak in.
export WINEPREFIX=$work/wine-prefix
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installer dialogs: the engine needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work"
mkdir -p "$work"

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

ci_stage "windows: Wine prefix"
if ! timeout -k 10 300 "$WINE" wineboot --init >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log" >&2
  fail "Wine cannot create its prefix in $WINEPREFIX"
fi
# One persistent server for every run below, started here with no pipes of ours: a server that
# an engine process starts inherits that engine's standard error and keeps it open after the
# engine has gone, and whoever waits for the end of that stream waits forever.
"$wineserver" -w
"$wineserver" -p </dev/null >/dev/null 2>&1 || fail "cannot start wineserver"

about=$(printf 'ABOUT\nEND\n' | timeout -k 10 "$engine_timeout_s" "$WINE" "$exe" 2>"$work/about.err") || true
case "$about" in
  name=\"Korvel\"*) echo "$about" ;;
  *)
    cat "$work/about.err" >&2
    fail "Wine cannot run $exe (ABOUT gave: '$about')"
    ;;
esac

ci_stage "windows: end-to-end transcripts"
failures=0
for input in tests/e2e/*.in; do
  name=$(basename "$input" .in)
  dir=$work/e2e/$name
  mkdir -p "$dir"
  args=()
  [ -f "tests/e2e/$name.args" ] && read -r -a args <"tests/e2e/$name.args"
  status=0
  (cd "$dir" && timeout -k 10 "$engine_timeout_s" "$WINE" "$exe" "${args[@]}" <"$root/$input" \
     >actual.out 2>stderr.txt) || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "tests/e2e/$name.out" "$dir/actual.out"; then
    echo "FAIL $name (exit status $status)"
    diff -u "tests/e2e/$name.out" "$dir/actual.out" | head -40 || true
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" -eq 0 ] || fail "$failures transcript(s) differ under Wine"

ci_stage "windows: BENCH signature"
# The expected count lives in one place, the test that checks the Linux build.
signature=$(sed -n 's/.*{"bench", \([0-9][0-9]*\)}.*/\1/p' tests/bench/benchmark_test.cpp)
[ -n "$signature" ] || fail "cannot read the BENCH signature from tests/bench/benchmark_test.cpp"
summary=$(cd "$work" && timeout -k 10 "$bench_timeout_s" "$WINE" "$exe" bench | tail -n 1) ||
  fail "BENCH did not finish under Wine"
read -r _ _ _ _ nodes _ nps <<<"$summary"  # Time (ms) T Nodes N nps R
echo "wine:  $summary"
linux=$root/build/release/pbrain-korvel
if [ -x "$linux" ]; then
  echo "linux: $(cd "$work" && "$linux" bench | tail -n 1)"
fi
[ "$nodes" = "$signature" ] || fail "BENCH under Wine searched $nodes nodes, the signature is $signature"

ci_stage "windows: large pages"
# Tells whether this system grants large pages for a table of the size tournaments allow.
(cd "$work" && timeout -k 10 "$engine_timeout_s" "$WINE" "$debug_exe" tt-pages 367001600) ||
  fail "korvel-debug tt-pages failed under Wine"

ci_stage "windows: a timed game against itself"
launcher=$work/pbrain-korvel-wine
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$WINE" "$exe" >"$launcher"
chmod +x "$launcher"
timeout -k 10 300 python3 tools/match.py "$launcher" "$launcher" --engine1-name wine1 --engine2-name wine2 \
  --games 1 --timeout-turn 300 --timeout-match 20000 --json "$work/match.json" --log "$work/match.log" ||
  fail "the match tool failed (see $work/match.log)"
python3 - "$work/match.json" <<'EOF' || fail "the game under Wine did not end regularly (see $work/match.log)"
import json, sys
games = json.load(open(sys.argv[1]))["game_list"]
bad = [g for g in games if g["void"] or g["forfeits"]]
print(f"{len(games)} game(s), forfeits: {[g['forfeits'] for g in bad] or 'none'}")
sys.exit(1 if not games or bad else 0)
EOF

ci_stage "windows: tests/windows"
for script in tests/windows/*.sh; do
  [ -e "$script" ] || continue
  echo "--- $script"
  timeout -k 10 300 bash "$script" "$exe" </dev/null || fail "$script failed"
done
