#!/usr/bin/env bash
# Windows check under wine: a database path with non-ASCII letters, written by the manager in the
# ANSI code page (Windows-1252 under wine's default locale), names the right file, and the records
# survive a save and a reload. Usage: database_non_ascii_path.sh PATH/TO/pbrain-korvel.exe
set -euo pipefail
exe=$(realpath "$1")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
name=$'d\xe9j\xe0.db'      # "déjà.db" in Windows-1252
expected='déjà.db'         # the same name as the Linux side sees it (UTF-8)

# PONDER waits for the search to end, so its records are merged before END saves them.
printf 'START 15\r\nINFO USEDATABASE 1\r\nINFO MAX_DEPTH 3\r\nYXSETDATABASE\r\n%s\r\nBEGIN\r\nPONDER 0,0\r\nEND\r\n' "$name" |
  timeout 120 wine "$exe" > first.out 2>/dev/null || true
if grep -q '^ERROR' first.out || [ ! -s "$expected" ]; then
  echo "database_non_ascii_path: no database file '$expected' after the first run"; ls -la; cat first.out; exit 1
fi

printf 'START 15\r\nINFO USEDATABASE 1\r\nYXSETDATABASE\r\n%s\r\nYXQUERYDATABASEALL\r\nDONE\r\nEND\r\n' "$name" |
  timeout 120 wine "$exe" > second.out 2>/dev/null || true
tr -d '\r' < second.out > second.txt
if ! grep -q '^MESSAGE DATABASE [0-9]' second.txt || grep -q '^ERROR' second.txt; then
  echo "database_non_ascii_path: the records did not come back"; cat second.txt; exit 1
fi
echo "database_non_ascii_path: passed ($(grep -c '^MESSAGE DATABASE [0-9]' second.txt) records found)"
