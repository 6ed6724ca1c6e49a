#!/usr/bin/env bash
# Builds every libFuzzer target and runs each briefly on its seeds (SECONDS_EACH, default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${SECONDS_EACH:-15}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
for src in fuzz/*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && cp -r "fuzz/seeds/$name/." "$corpus/"
  echo "== fuzzing $name for ${SECONDS_EACH}s"
  ./build-fuzz/"$name" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
done
