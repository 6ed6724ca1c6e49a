#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# PRESET=asan runs it under AddressSanitizer and UBSan; KM_WERROR=ON makes warnings errors (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-default}"
bash scripts/deps.sh
cmake --preset "$PRESET" -DKM_WERROR="${KM_WERROR:-OFF}" >/dev/null
cmake --build --preset "$PRESET"
ctest --preset "$PRESET"
