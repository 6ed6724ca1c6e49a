#!/usr/bin/env bash
# Installs the Debian packages the game builds and runs with (only the missing ones).
# Without root and without sudo it prints the one command to run as root and fails.
set -euo pipefail
PACKAGES=(build-essential pkg-config cmake ninja-build clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libenet-dev libsdl2-dev libsdl2-image-dev
  libsdl2-mixer-dev libgl-dev libzip-dev xvfb xauth)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this as root, then start again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq "${missing[@]}"
