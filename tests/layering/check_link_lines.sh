#!/usr/bin/env bash
# Every program's link line names each archive once. An archive named twice
# means two targets link one another's users back (a library linking its own
# backend, say), which hides a layering cycle behind the linker's rescans.
#   tests/layering/check_link_lines.sh BUILD_DIR     (exit 1: an archive twice)
# Reads the link commands CMake's Makefile generator writes (link.txt) for the
# targets of this configuration (CMakeFiles/TargetDirectories.txt), programs
# only (an archive's "link" is ar); with another generator there are none and
# nothing is checked.
set -euo pipefail
build=${1:?usage: check_link_lines.sh BUILD_DIR}
status=0
targets=$build/CMakeFiles/TargetDirectories.txt
[[ -f $targets ]] || exit 0
while IFS= read -r dir; do
  link=$dir/link.txt
  [[ -f $link ]] && grep -q -- ' -o ' "$link" || continue
  twice=$(tr ' ' '\n' <"$link" | grep -E '\.a$' | sed 's|.*/||' | sort | uniq -d || true)
  if [[ -n $twice ]]; then
    echo "link line of ${link%/link.txt} names more than once: $(tr '\n' ' ' <<<"$twice")" >&2
    status=1
  fi
done <"$targets"
exit $status
