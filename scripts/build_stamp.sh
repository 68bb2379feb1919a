# Stamps that let the front door skip work it has already done (sourced by
# scripts/bootstrap.sh and ./run; bash).
#
#   build/.packages          the package list that was last found installed;
#                            it holds while the list is the same and dpkg's
#                            database has not changed since
#   build/FLAVOUR/.built     a successful build; its time is when that build
#                            started, so a file changed during the build
#                            counts as newer
#
# A build is current when its stamp is there and no input of the build is
# newer: a file or folder (a file added or removed changes its folder) under
# the sources of the programs, scripts/bootstrap.sh, or any CMake or NASM
# file of the tree. Anything else, and the caller takes the full way.
# Functions take paths relative to the top of the tree and expect to run
# there.

kumel_packages_stamp=build/.packages
kumel_dpkg_status=/var/lib/dpkg/status

# True when build/.packages says these packages were all installed and dpkg
# has installed or removed nothing since.
packages_checked() {
  [[ -f $kumel_packages_stamp && "$(<"$kumel_packages_stamp")" == "$*" ]] || return 1
  [[ ! -e $kumel_dpkg_status || $kumel_packages_stamp -nt $kumel_dpkg_status ]]
}

mark_packages_checked() {
  mkdir -p build
  printf '%s' "$*" >"$kumel_packages_stamp"
}

# The first input of the build newer than FILE, or nothing.
first_input_newer_than() {
  local stamp=$1
  find kumel32 platform emu tool resident scripts/bootstrap.sh -newer "$stamp" -print -quit 2>/dev/null
  find . \( -path ./build -o -path ./.git \) -prune -o \
       \( -name CMakeLists.txt -o -name '*.cmake' -o -name '*.asm' \) -newer "$stamp" -print -quit
}

# True when build/FLAVOUR was built successfully from the sources as they are.
build_is_current() {
  local stamp=build/$1/.built
  [[ -f $stamp && -z "$(first_input_newer_than "$stamp")" ]]
}

# Around a build of build/FLAVOUR: the start time is kept until it succeeds.
mark_build_started() {
  rm -f "build/$1/.built"
  touch "build/$1/.started"
}

mark_build_done() {
  mv -f "build/$1/.started" "build/$1/.built"
}
