#!/usr/bin/env bash
# A live pcemu session in a real terminal: tmux types it (keys, and the
# mouse as the SGR reports a terminal sends), its pane is read back.
# Checks the prompt, a bad command, the mouse cursor where the motion and
# the ratio put it, and the terminal as it was before after the quit key
# after a signal and after a guest fault.
#   live_tmux.sh TMUX PCEMU FAULT_COM
set -euo pipefail
tmux_bin=$1
pcemu=$2
fault=$3  # a program the runner aborts: a guest fault
dir=$(mktemp -d)
session=1  # each session its own server: a server that is going may not take a new one
t() { "$tmux_bin" -S "$dir/socket$session" "$@"; }
cleanup() {
  for session in 1 2 3; do t kill-server 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- the pane:"
  t capture-pane -p 2>/dev/null || true
  exit 1
}
row() { t capture-pane -p | sed -n "$1p"; }
# Waits (at most 20 s) until row $1 of the pane reads $2 exactly.
wait_row() {
  for _ in $(seq 200); do
    [[ "$(row "$1")" == "$2" ]] && return 0
    sleep 0.1
  done
  fail "row $1 is \"$(row "$1")\", not \"$2\""
}
type_line() {
  t send-keys -l "$1"
  t send-keys Enter
}
# An SGR mouse report: button code, column, row, M (down/motion) or m (up).
mouse() { t send-keys -H $(printf '\e[<%s;%s;%s%s' "$@" | od -An -tx1); }
spaces() { printf '%*s' "$1" ''; }

t -f /dev/null new-session -d -x 90 -y 30 \
  "stty -a > $dir/before; $pcemu -i; echo \$? > $dir/status; stty -a > $dir/after; sleep 600"

wait_row 1 'C:\>'
type_line 'NOSUCH /x'
wait_row 2 'Bad command or file name'
type_line 'mouseres'
wait_row 4 'C:\>'
# /O4: 4 mickeys per 8 pixels across, twice as fast as the reset's 8.
type_line 'zefo on /a65 /o4'
wait_row 5 'C:\>'
# The first INT 28h at the prompt shows the cursor where a reset put it:
# pixel (320, 100), the cell at column 41, row 13.
wait_row 13 "$(spaces 40)A"
mouse 35 10 5 M   # the pointer comes in: this marks where it is
mouse 35 12 6 M   # 2 cells right (4 with /O4), 1 down (1 with the reset's 16)
wait_row 14 "$(spaces 44)A"
[[ "$(row 13)" == "" ]] || fail "the cursor stayed behind at row 13"
mouse 0 12 6 M
mouse 0 12 6 m
type_line 'zefo/?'
wait_row 6 'ZEFO : programma per la visualizzazione del mouse al prompt dei comandi.'

t send-keys C-]
for _ in $(seq 100); do [[ -s $dir/status ]] && break; sleep 0.1; done
[[ "$(cat "$dir/status" 2>/dev/null)" == 0 ]] || fail "pcemu ended with status $(cat "$dir/status" 2>/dev/null)"
for _ in $(seq 50); do [[ -s $dir/after ]] && break; sleep 0.1; done
cmp -s "$dir/before" "$dir/after" || fail "the terminal's settings changed: $(diff "$dir/before" "$dir/after")"
# A signal: the terminal is given back before pcemu goes.
rm -f "$dir/status" "$dir/before" "$dir/after"
t kill-server
session=2
t -f /dev/null new-session -d -x 90 -y 30 \
  "stty -a > $dir/before; $pcemu -i; echo \$? > $dir/status; stty -a > $dir/after; sleep 600"
wait_row 1 'C:\>'
shell=$(t display-message -p '#{pane_pid}')
kill -TERM "$(pgrep -P "$shell")"
for _ in $(seq 100); do [[ -s $dir/after ]] && break; sleep 0.1; done
[[ "$(cat "$dir/status" 2>/dev/null)" == 143 ]] || fail "pcemu ended with status $(cat "$dir/status" 2>/dev/null) on SIGTERM"
cmp -s "$dir/before" "$dir/after" || fail "the terminal's settings changed on SIGTERM"
# A guest fault: the terminal first, then the reason, and status 3.
rm -f "$dir/status" "$dir/before" "$dir/after"
session=3
t -f /dev/null new-session -d -x 90 -y 30 \
  "stty -a > $dir/before; $pcemu -i --budget 1000 2> $dir/reason; echo \$? > $dir/status; stty -a > $dir/after; sleep 600"
wait_row 1 'C:\>'
type_line "$fault L"
for _ in $(seq 100); do [[ -s $dir/after ]] && break; sleep 0.1; done
[[ "$(cat "$dir/status" 2>/dev/null)" == 3 ]] || fail "pcemu ended with status $(cat "$dir/status" 2>/dev/null) on a fault"
grep -q '^pcemu: .' "$dir/reason" || fail "no reason on standard error: $(cat "$dir/reason")"
cmp -s "$dir/before" "$dir/after" || fail "the terminal's settings changed on a fault"
echo "live session: prompt, bad command, mouse, quit and terminal all as they should be"
