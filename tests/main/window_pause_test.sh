#!/usr/bin/env bash
# A move paused the way a user pauses it: the pointer rests on Pause, then a
# click once the copy is under way. The pause holds the data where it is
# (nothing more reaches the target), the window stops drawing and the program
# uses no processor time; Resume finishes the move with every byte as it was.
# A click once only the old copy's freeing is left holds nothing: the old copy goes.
set -euo pipefail

app=$1
close_window=$2

here=$(dirname "$0")
source "$here/../../scripts/window_session.sh"
source "$here/window_taps.sh"
start_session pause
export LOCALAPPDATA=$work/Local APPDATA=$work/Roaming TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$APPDATA"
# The target on a second file system, so the move copies.
target=$(mktemp -d /dev/shm/quorvane-pause.XXXXXX)
trap 'session_cleanup; rm -rf "$target"' EXIT
log=$XDG_DATA_HOME/kestrun/Velmora/cache/logs/velmora.log
backups=$XDG_DATA_HOME/kestrun/Velmora/backups

# Many small files: the copy and the freeing of the old copy take seconds.
python3 - "$LOCALAPPDATA/Many" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(600):  # 120,000 files: keep in step with `all_files` below
    os.makedirs(f"{root}/d{d}")
    for f in range(200):
        with open(f"{root}/d{d}/f{f}", "wb") as out:
            out.write(os.urandom(512))
PY
tree_hash() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum | md5sum); }
before=$(tree_hash "$LOCALAPPDATA/Many")

all_files=120000
files_in() { find "$1" -type f 2>/dev/null | wc -l; }
# The click reaches the copy a few frames later, and a frame is slow on a
# busy machine: the copy has held once its files stop changing.
wait_until_held() {  # folder
  local then now=-1
  for _ in $(seq 40); do
    then=$now
    now=$(files_in "$1")
    [ "$now" = "$then" ] && [ "$now" -gt 0 ] && return 0
    sleep 0.5
  done
  fail "the copy never held after a click on Pause"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
wait_for_log() {  # text seconds
  for _ in $(seq $(($2 * 10))); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Like a hand: the pointer rests on the widget, then the button goes down and up.
hand_click() {  # x y
  xdotool mousemove "$((origin_x + $1))" "$((origin_y + $2))"
  sleep 0.4
  xdotool click 1
}
# Nothing moves on the disk, on the screen or in the processor for a while.
check_held() {  # what folder
  local files_then ticks_then
  files_then=$(files_in "$2")
  ticks_then=$(cpu_ticks)
  shot "$1_held" 1100x720+0+0
  sleep 2
  [ "$(files_in "$2")" = "$files_then" ] || fail "$1: the files under $2 changed while paused"
  [ "$files_then" -gt 0 ] || fail "$1: nothing under $2 to hold"
  [ "$files_then" -lt "$all_files" ] || fail "$1: the copy ended before the pause reached it"
  wait_for_change "$1_held" 1100x720+0+0 1 && fail "$1: the window drew on while paused"
  [ $(($(cpu_ticks) - ticks_then)) -le 20 ] || fail "$1: the paused program used the processor"
}

start_focused "$app"

hand_click 70 26  # scan
sleep 6
hand_click 1000 84  # the target field
xdotool key --delay 15 --repeat 40 BackSpace
xdotool type --delay 20 "$target"
sleep 4
hand_click 19 423  # the folder's tick, first row below the Local group

hand_click 210 26  # move
for _ in $(seq 200); do [ "$(files_in "$target")" -gt 0 ] && break; sleep 0.05; done
xdotool click 1  # pause, the pointer still resting there
wait_until_held "$target"
check_held copy "$target"
xdotool click 1  # resume

wait_for_log "junction created" 240 || fail "the link was never placed"
sleep 0.5  # the window hears that only the freeing is left
xdotool click 1
wait_for_log "remove backup ok" 240 || fail "the old copy was not freed after a click on Pause"
[ "$(files_in "$backups")" = 0 ] || fail "the old copy stayed"
[ -L "$LOCALAPPDATA/Many" ] || fail "no link at the old place"
[ "$(tree_hash "$LOCALAPPDATA/Many/")" = "$before" ] || fail "the data changed on its way"

close_and_check_exit
echo "window pause test passed"
