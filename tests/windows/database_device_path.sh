#!/usr/bin/env bash
# Windows check under wine: device names as the database path (NUL, COM1, a name with an
# extension, the \\.\ form) are refused with an ERROR line and nothing is written in their place.
# Usage: database_device_path.sh PATH/TO/pbrain-korvel.exe
set -euo pipefail
exe=$(realpath "$1")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for path in 'NUL' 'nul.db' 'COM1' '\\.\NUL'; do
  printf 'START 15\r\nINFO USEDATABASE 1\r\nINFO MAX_DEPTH 3\r\nYXSETDATABASE\r\n%s\r\nBEGIN\r\nEND\r\n' "$path" |
    timeout 120 wine "$exe" 2>/dev/null | tr -d '\r' > out.txt || true
  if ! grep -q "^ERROR database not loaded (.*): the path names a .*device" out.txt || ! grep -q '^7,7$' out.txt; then
    echo "database_device_path: '$path' was not refused as a device"; cat out.txt; exit 1
  fi
done
leftovers=$(ls -A | grep -v -x -e log -e out.txt || true)
[ -z "$leftovers" ] || { echo "database_device_path: files written: $leftovers"; exit 1; }
echo "database_device_path: passed"
