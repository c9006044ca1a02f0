#!/usr/bin/env bash
# Configures and builds with a preset (default: dev). Used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-dev}"
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
