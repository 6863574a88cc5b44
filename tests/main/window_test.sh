#!/usr/bin/env bash
# Starts the real program on the current X display: the window titled
# "Quorvane" appears, a second copy exits 0 at once without a window,
# closing the window ends the program with 0, and the claim is given back.
# Without any display the program says why and exits 1.
set -euo pipefail

app=$1
close_window=$2

source "$(dirname "$0")/../../scripts/window_session.sh"
# The log and every user folder stay out of the real home.
start_session starts

wait_for_exit() {
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program still runs 20 s after its window was closed"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "closing the window ended the program with $status"
}

[ -z "$(find_window)" ] || fail "a Quorvane window is already open on this display"

# No display: the window cannot be made.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$app" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
grep -q '^Error: ' "$work/err" || fail "without a display nothing starting with 'Error: ' on standard error"

for round in first again; do
  "$app" &
  pid=$!
  window=$(wait_for_window)
  [ "$(echo "$window" | wc -l)" -eq 1 ] || fail "$round start: more than one window"

  if [ "$round" = first ]; then
    [ -f "$XDG_DATA_HOME/kestrun/Velmora/cache/logs/velmora.log" ] || fail "no log file after the start"
    start=$(date +%s)
    status=0
    timeout 20 "$app" || status=$?
    [ "$status" -eq 0 ] || fail "a second copy exited with $status"
    [ $(( $(date +%s) - start )) -le 10 ] || fail "a second copy did not exit at once"
    [ "$(find_window | wc -l)" -eq 1 ] || fail "a second copy opened a window"
    kill -0 "$pid" 2>/dev/null || fail "a second copy ended the first"
  fi

  "$close_window" "$window"
  wait_for_exit
done
echo "window test passed"
