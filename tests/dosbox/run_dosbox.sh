#!/usr/bin/env bash
# Runs one DOS batch file in DOSBox, headless, and returns when DOSBox has
# ended: the way our tests use a real DOS that none of us wrote.
#
#   run_dosbox.sh [-t SECONDS] SCRATCH BATCH [DRIVE_D [DRIVE_E ...]]
#
#   SCRATCH   host folder mounted read-write as C:, the current drive; the
#             batch file is copied there as RUN.BAT and results come back
#             there (through redirection, or files the helpers write)
#   BATCH     the batch file to run (DOS line ends are added)
#   DRIVE_D.. host folders mounted as D:, E:, ... (the build output)
#   -t        give up after SECONDS (default 60): DOSBox is killed and the
#             script exits with 124, so a stuck program can never hang a run
#
# DOSBox runs with no display and no sound (SDL dummy drivers), with a config
# generated here and HOME pointing at a throw-away folder, so it neither
# needs an X server nor reads or writes the user's own DOSBox settings; it
# works the same as root. Its console output goes to SCRATCH/DOSBOX.LOG.
#
# The autoexec CALLs the batch file: a batch started without CALL never
# returns to the autoexec, and the EXIT that ends DOSBox would not run.
# DOSBox never raises INT 28h itself and always has its own mouse driver.
set -euo pipefail

timeout_s=60
if [[ ${1:-} == -t ]]; then
  timeout_s=$2
  shift 2
fi
if (($# < 2)); then
  sed -n '2,/^set -e/p' "$0" | sed 's/^# \{0,1\}//; /^set -e/d' >&2
  exit 2
fi
scratch=$(cd "$1" && pwd)
batch=$2
shift 2

dosbox_bin=${DOSBOX:-dosbox}
if ! command -v "$dosbox_bin" >/dev/null; then
  echo "run_dosbox.sh: '$dosbox_bin' not found (Debian package dosbox)" >&2
  exit 127
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-home.XXXXXX")
trap 'rm -rf "$home"' EXIT

# The batch file, with DOS line ends whatever the source had.
sed 's/\r$//; s/$/\r/' "$batch" >"$scratch/RUN.BAT"

mounts="mount c \"$scratch\""
letters=(d e f g h)
i=0
for dir in "$@"; do
  ((i < ${#letters[@]})) || { echo "run_dosbox.sh: too many drives" >&2; exit 2; }
  dir=$(cd "$dir" && pwd)
  mounts+=$'\n'"mount ${letters[i]} \"$dir\""
  i=$((i + 1))
done

cat >"$home/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
priority=higher,normal

[dosbox]
machine=svga_s3
memsize=16
captures=$home

[render]
frameskip=10
aspect=false
scaler=none

[cpu]
core=normal
cputype=auto
cycles=max

[mixer]
nosound=true

[midi]
mpu401=none
mididevice=none

[sblaster]
sbtype=none

[gus]
gus=false

[speaker]
pcspeaker=false
tandy=off
disney=false

[joystick]
joysticktype=none

[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled

[dos]
xms=true
ems=true
umb=true
keyboardlayout=none

[ipx]
ipx=false

[autoexec]
$mounts
c:
call c:\\RUN.BAT
exit
EOF

status=0
HOME=$home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout -k 5 "$timeout_s" "$dosbox_bin" -conf "$home/dosbox.conf" \
  </dev/null >"$scratch/DOSBOX.LOG" 2>&1 || status=$?
if ((status == 124 || status == 137)); then
  echo "run_dosbox.sh: DOSBox did not end within ${timeout_s}s" >&2
  exit 124
fi
exit "$status"
