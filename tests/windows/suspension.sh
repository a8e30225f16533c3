#!/usr/bin/env bash
# The judge's suspension between moves and while pondering (tests/platform/suspension_test.py),
# played against the Windows engine under Wine.
# Usage: suspension.sh path/to/pbrain-korvel.exe   (WINE: the launcher, default wine)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
PYTHONDONTWRITEBYTECODE=1 exec python3 "$here/../platform/suspension_test.py" "${WINE:-wine}" "$1"
