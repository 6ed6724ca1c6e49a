#!/bin/bash
# Runs a test program on a fresh virtual display of its own: xvfb.sh <Xvfb or empty> <program> [args]
# Xvfb picks a free display number itself (-displayfd), so runs side by side never share or
# lose a display (xvfb-run -a can hand two runs the same number).
xvfb="$1"; shift
if [ -z "$xvfb" ] || [ ! -x "$xvfb" ]; then
  echo "Xvfb is not installed (packages xvfb and xauth; bash scripts/deps.sh installs them): the display tests cannot run" >&2
  exit 1
fi
# Mesa's software rasteriser, the same on every machine; no sound card needed.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# Under the sanitizer build the GL driver, D-Bus and SDL keep a few blocks until exit, some
# in modules already unloaded (no names to suppress): leak checks stay with the headless run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

folder="$(mktemp -d "${TMPDIR:-/tmp}/km-xvfb-XXXXXX")"
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
mkfifo "$folder/display"
# KM_XVFB_SCREEN picks another screen (a 16-bit one has 16-bit GL visuals).
"$xvfb" -displayfd 3 -screen 0 "${KM_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/server.log" &
server=$!
number=""
read -r -t 30 number <"$folder/display" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$folder/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"
"$@"
