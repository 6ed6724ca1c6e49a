#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# PRESET=asan runs it under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/deps.sh
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
ctest --preset "$PRESET"
