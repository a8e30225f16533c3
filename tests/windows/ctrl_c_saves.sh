#!/usr/bin/env bash
# Windows check under wine: Ctrl+C (wine turns SIGINT into the console's Ctrl+C event) ends the
# engine as END does: the records it learned are saved before it exits, while its input is still
# open. Usage: ctrl_c_saves.sh PATH/TO/pbrain-korvel.exe
set -euo pipefail
exe=$(realpath "$1")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$work"' EXIT
cd "$work"
db="ctrlc-$$.db"
# The engine's input stays open (a FIFO held by this script) until the script ends.
mkfifo input
wine "$exe" DATABASE "$db" < input > out.txt 2>/dev/null &
exec 3> input
printf 'START 15\r\nINFO USEDATABASE 1\r\nINFO TIMEOUT_TURN 300\r\nBEGIN\r\n' >&3
for _ in $(seq 600); do grep -q '^7,7' out.txt 2>/dev/null && break; sleep 0.1; done
grep -q '^7,7' out.txt || { echo "ctrl_c_saves: no answer to BEGIN"; cat out.txt; exit 1; }
pid=$(pgrep -f -- "DATABASE $db" | head -1)
[ -n "$pid" ] || { echo "ctrl_c_saves: engine process not found"; exit 1; }
kill -INT "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "ctrl_c_saves: the engine did not end on Ctrl+C"; exit 1; fi
size=$(stat -c %s "$db" 2>/dev/null || echo 0)
[ "$size" -gt 4 ] || { echo "ctrl_c_saves: nothing saved ($db: $size bytes)"; ls -la; exit 1; }
echo "ctrl_c_saves: passed ($size bytes saved)"
