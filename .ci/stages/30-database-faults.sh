#!/usr/bin/env bash
# Database fault tests against the engine that 'make test' built: kills during saves (SIGKILL at
# random moments and inside the window between backup and replacement), two engines on one
# file, a read-only folder, a full disk (file-size limit), damaged files, FIFOs and devices as the
# path, ending by SIGTERM/SIGINT/SIGHUP and stopped searches.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages python3 util-linux

build=build/release
[ -x "$build/pbrain-korvel" ] || { echo "30-database-faults: $build/pbrain-korvel missing (run make test first)"; exit 1; }
timeout 180 python3 tests/database/fault_check.py "$build"
