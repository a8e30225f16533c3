#!/usr/bin/env bash
# Protocol model check: random legal and illegal command sequences against the release engine
# that 'make test' built, every answer checked against a model of the board. Bounded to about a
# minute; the seed changes with every run and is printed, so a finding can be replayed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh
ensure_packages python3

ENGINE=${KORVEL_ENGINE:-build/release/pbrain-korvel}
[ -x "$ENGINE" ] || make build </dev/null

python3 tools/protocol_model_check.py --engine "$ENGINE" --duration "${KORVEL_MODEL_SECONDS:-60}"

