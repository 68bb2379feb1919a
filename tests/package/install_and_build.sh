#!/usr/bin/env bash
# The library as a new user gets it: installs the build tree into an empty
# prefix, then builds, as outside projects with nothing but the installed
# package, examples/nomedos (it must build), tests/package/host (a host
# program on kumel32::kumel32: it must build and pass) and
# tests/package/bad (each of its programs must fail, with the reason the
# image checks give).
#
#   install_and_build.sh BUILD_TREE SOURCE_TREE WORK_DIR [HOST_FLAGS]
#
# HOST_FLAGS: compile and link flags the host library was built with that
# its users need too (the sanitizers, in the sanitized flavour).
#
# Leaves WORK_DIR/prefix and WORK_DIR/nomedos/NOMEDOS.EXE for the tests.
set -euo pipefail
build=$1 src=$2 work=$3 host_flags=${4:-}

rm -rf "$work/prefix" "$work/nomedos" "$work/host" "$work/bad"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"

cmake -S "$src/examples/nomedos" -B "$work/nomedos" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/nomedos.log"
cmake --build "$work/nomedos" >>"$work/nomedos.log" 2>&1 || { cat "$work/nomedos.log"; exit 1; }
test -s "$work/nomedos/NOMEDOS.EXE"

cmake -S "$src/tests/package/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_CXX_FLAGS="$host_flags" -DCMAKE_EXE_LINKER_FLAGS="$host_flags" >"$work/host.log"
cmake --build "$work/host" >>"$work/host.log" 2>&1 || { cat "$work/host.log"; exit 1; }
"$work/host/host_user"

cmake -S "$src/tests/package/bad" -B "$work/bad" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/bad.log"
for case in "ctor:global constructors" "x87:x87 instructions" "i486:instructions a 386 does not have"; do
  target=${case%%:*} want=${case#*:}
  if cmake --build "$work/bad" --target "${target}_exe" >"$work/bad_$target.log" 2>&1; then
    echo "the $target program built, but the package's checks must refuse it" >&2
    exit 1
  fi
  # CMake wraps its messages at the width of the path in them.
  tr -s ' \n' '  ' <"$work/bad_$target.log" | grep -q "$want" || { echo "$target failed without \"$want\":" >&2; cat "$work/bad_$target.log" >&2; exit 1; }
done
echo "installed; NOMEDOS.EXE built, the host program passed, the three bad programs refused"
