#!/bin/sh
# Runs a test program on a fresh virtual display: xvfb.sh <xvfb-run or empty> <program> [args]
xvfb="$1"; shift
if [ -z "$xvfb" ] || [ ! -x "$xvfb" ]; then
  echo "xvfb-run is not installed: display tests skipped"
  exit 77
fi
# Mesa's software rasteriser, the same on every machine; no sound card needed.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY
# Under the sanitizer build the GL driver, D-Bus and SDL keep a few blocks until exit, some
# in modules already unloaded (no names to suppress): leak checks stay with the headless run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec "$xvfb" -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
