#!/usr/bin/env bash
# Installs what is missing, builds the game and its data, and starts it on the bundled data.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display the game cannot open its window: say so before a long build.
dedicated=0
for arg in "$@"; do [ "$arg" = "-dedicated" ] && dedicated=1; done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${KESTRELMARK_SCRIPT:-}" ] &&
   [ "${KESTRELMARK_VIDEO:-}" != "null" ] && [ "$dedicated" -eq 0 ]; then
  echo "kestrelmark: no display to open the game's window on (DISPLAY and WAYLAND_DISPLAY are not set); start it from a desktop session, or host a dedicated server with -gametype:N -dedicated" >&2
  exit 1
fi

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kestrelmark
exec ./build/kestrelmark "$@"
