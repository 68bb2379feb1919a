#!/usr/bin/env bash
# The library as a new user gets it: installs the build tree into an empty
# prefix, then builds, as outside projects, examples/nomedos (it must build)
# and tests/package/bad (each of its programs must fail, with the reason the
# image checks give), both with nothing but the installed package.
#
#   install_and_build.sh BUILD_TREE SOURCE_TREE WORK_DIR
#
# Leaves WORK_DIR/prefix and WORK_DIR/nomedos/NOMEDOS.EXE for the tests.
set -euo pipefail
build=$1 src=$2 work=$3

rm -rf "$work/prefix" "$work/nomedos" "$work/bad"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"

cmake -S "$src/examples/nomedos" -B "$work/nomedos" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/nomedos.log"
cmake --build "$work/nomedos" >>"$work/nomedos.log" 2>&1 || { cat "$work/nomedos.log"; exit 1; }
test -s "$work/nomedos/NOMEDOS.EXE"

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
echo "installed, NOMEDOS.EXE built, the three bad programs refused"
