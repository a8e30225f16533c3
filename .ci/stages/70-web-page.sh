#!/usr/bin/env bash
# The browser page in Debian's Chromium, driven by playwright-core from npm (no browser
# download): the page modules' unit tests under node, then the journeys a person makes (a whole
# game, undo, analysis, save and load, a forced win, the page without isolation, a phone screen).
# Uses the page and engines that the WebAssembly stage built; the screenshots and figures land in
# build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages chromium nodejs python3
# A node from outside Debian brings its own npm, which Debian's npm package would conflict with.
command -v npm >/dev/null || ensure_packages npm

ci_stage "web page: unit tests and browser journeys"
make web-test JOBS="$(nproc)"
