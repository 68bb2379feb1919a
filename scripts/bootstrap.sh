#!/usr/bin/env bash
# Installs the Debian packages the build needs (as root), then configures and
# builds the requested build trees. Later work adds package names to PACKAGES.
#   scripts/bootstrap.sh [x64] [i386] [asan]     (default: x64)
# The package check is skipped while its stamp holds, and every successful
# build leaves one for ./run (scripts/build_stamp.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_stamp.sh

PACKAGES=(g++ g++-multilib cmake nasm googletest libgtest-dev libbenchmark-dev
          libunicorn-dev dosbox valgrind mtools zip unzip
          tmux libpng-dev zlib1g-dev console-data)

missing=()
if ! packages_checked "${PACKAGES[@]}"; then
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "missing packages; run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
packages_checked "${PACKAGES[@]}" || mark_packages_checked "${PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
flavours=("$@")
((${#flavours[@]})) || flavours=(x64)
for f in "${flavours[@]}"; do
  case "$f" in
    x64)  args=() ;;
    i386) args=(-DKUMEL_I386=ON) ;;
    asan) args=(-DKUMEL_SANITIZE=ON) ;;
    *) echo "unknown build flavour: $f" >&2; exit 2 ;;
  esac
  dir="build/$f"
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >&2
  fi
  mark_build_started "$f"
  cmake --build "$dir" -j "$jobs" >&2
  mark_build_done "$f"
done
