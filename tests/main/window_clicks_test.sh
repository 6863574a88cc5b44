#!/usr/bin/env bash
# Clicks the real window the way a touchpad tap or `xdotool click` does:
# the pointer jumps to the widget, press and release follow at once, and
# nothing moves afterwards. Screenshots show that the effect of each click
# is drawn without any further input.
set -euo pipefail

app=$1
close_window=$2

source "$(dirname "$0")/../../scripts/window_session.sh"
start_session clicks
export LOCALAPPDATA=$work/Local APPDATA=$work/Roaming
make_folder "$LOCALAPPDATA" Big 2048
make_folder "$LOCALAPPDATA" Small 8
make_folder "$APPDATA" Settings 1024

"$app" &
pid=$!
window=$(wait_for_window)
wait_for_first_frame
xdotool windowfocus --sync "$window"
sleep 1

list=1100x140+0+265
row=560x50+0+0
popup=180x90+400+44

# A scan started by a tap shows its result by itself.
shot list_before "$list"
tap 70 26
sleep 4
shot list_after "$list"
same list_before list_after && fail "the scan's result was not drawn without further input"

# The language drop-down opens at the tap, not at the next pointer move.
shot row_zh "$row"
shot popup_closed "$popup"
tap 477 26
sleep 1
shot popup_open "$popup"
same popup_closed popup_open && fail "the language list did not open without further input"

# Choosing English switches the buttons drawn before the drop-down too.
tap 447 84
sleep 1
shot row_en "$row"
same row_zh row_en && fail "the control row stayed as it was after choosing English"

"$close_window" "$window"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "closing the window ended the program with $status"
echo "window clicks test passed"
