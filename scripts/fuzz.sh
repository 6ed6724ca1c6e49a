#!/usr/bin/env bash
# Builds every libFuzzer target and runs each briefly on its seeds (SECONDS_EACH, default 15;
# FUZZ_JOBS at a time, default 4; FUZZ_BUILD_DIR, default build-fuzz). Fails when a run fails
# or prints any sanitizer report: each run's whole output is kept in <build>/logs/ and
# checked, not only its end.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${SECONDS_EACH:-15}"
FUZZ_JOBS="${FUZZ_JOBS:-4}"
BUILD="${FUZZ_BUILD_DIR:-build-fuzz}"
cmake --preset fuzz -B "$BUILD" -DKM_WERROR="${KM_WERROR:-OFF}" >/dev/null
cmake --build "$BUILD"
mkdir -p "$BUILD/logs" "$BUILD/artifacts"
# UBSan stops at its first report (the build does not recover either); ASan reports leaks.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

run_one() {
  local name="$1" corpus="$BUILD/corpus/$1" log="$BUILD/logs/$1.log"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && cp -r "fuzz/seeds/$name/." "$corpus/"
  local status=0
  "$BUILD/$name" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$name-" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -qE "runtime error:|ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer|WARNING: [A-Za-z]+Sanitizer" "$log"; then
    echo "== $name FAILED (exit status $status); the report, from $log:"
    grep -nE -A 30 "runtime error:|ERROR: [A-Za-z]+Sanitizer|==[0-9]+== ?ERROR|deadly signal" "$log" | head -n 80 || tail -n 40 "$log"
    return 1
  fi
  echo "== $name: $(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?') runs in ${SECONDS_EACH}s, clean"
}

shopt -s nullglob
names=()
for src in fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$FUZZ_JOBS" ]; do wait -n || true; done
  rm -f "$BUILD/logs/$name.failed"
  { run_one "$name" || touch "$BUILD/logs/$name.failed"; } > "$BUILD/logs/$name.summary" 2>&1 &
done
wait
failed=()
for name in "${names[@]}"; do
  cat "$BUILD/logs/$name.summary"
  [ -e "$BUILD/logs/$name.failed" ] && failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "All ${#names[@]} fuzz targets ran clean."
