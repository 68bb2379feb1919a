#!/usr/bin/env bash
# The layers, as the build links them, checked on the sources' includes:
#   kumel32/    the library: its own headers and the platform layer's, never
#               a backend (platform/host/, platform/dos/) nor the emulator
#   platform/   below the library: of it only kumel32/shortstring.h, the one
#               string type; no emulator headers but in platform/host/, the
#               backend served by the emulated PC
#   emu/        the emulated PC knows nothing of the library or the platform
#               layer; only emu/pcemu.cpp, the program that runs the host
#               build of the tool on it, includes the backend (platform/host/)
# A wrong include links in one build and not in another, or drags the
# emulator into a program: it fails here first, naming the lines.
#   tests/layering/check_includes.sh [SOURCE_ROOT]     (exit 1: a violation)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

for dir in kumel32 platform emu; do
  [[ -d $dir ]] || { echo "layering: no $dir/ in $(pwd)" >&2; exit 2; }
done
status=0

# The include lines under PATH (a folder or a file) that name a header
# starting with PREFIX, as "file:line:text"; SKIP drops those whose text or
# file matches it.
includes() {
  local path=$1 prefix=$2 skip=${3:-'^$'}
  grep -rnHE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
       "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$prefix" "$path" | grep -vE "$skip" || true
}

# rule TEXT LINES: a violation when LINES is not empty.
rule() {
  if [[ -n $2 ]]; then
    echo "layering: $1" >&2
    sed 's/^/  /' <<<"$2" >&2
    status=1
  fi
}

rule "kumel32/ includes no backend, emulator, tool or test header" \
     "$(includes kumel32 '(platform/(host|dos)/|emu/|tool/|tests/)')"
rule "platform/ uses no kumel32/ header but shortstring.h" \
     "$(includes platform 'kumel32/' '[<"]kumel32/shortstring\.h[">]')"
rule "only platform/host/ includes emulator headers" "$(includes platform 'emu/' '^platform/host/')"
rule "emu/ includes no kumel32/ header" "$(includes emu 'kumel32/')"
rule "emu/ includes no platform/ header (emu/pcemu.cpp: the backend only)" \
     "$(includes emu 'platform/' '^emu/pcemu\.cpp:[0-9]+:.*[<"]platform/host/')"
exit $status
