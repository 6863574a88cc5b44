#!/usr/bin/env bash
# Clicks the real window the way a touchpad tap or `xdotool click` does:
# the pointer jumps to the widget, press and release follow at once, and
# nothing moves afterwards. Screenshots show that the effect of each click
# is drawn without any further input.
set -euo pipefail

app=$1
close_window=$2

source "$(dirname "$0")/../../scripts/window_session.sh"
source "$(dirname "$0")/window_taps.sh"
start_session clicks
export LOCALAPPDATA=$work/Local APPDATA=$work/Roaming
make_roots "$LOCALAPPDATA" "$APPDATA"

start_focused "$app"

check_taps 84

# As a hand does it: the pointer rests on the language selector first, then
# a click. The list must be drawn without moving the pointer again.
popup=180x90+400+44
xdotool mousemove "$((origin_x + 477))" "$((origin_y + 26))"
sleep 1
shot hand_popup "$popup"
xdotool click 1
wait_for_change hand_popup "$popup" 15 || fail "the language list opened only once the pointer moved"

# A folder chooser or file manager closes and the pointer comes back to the
# very pixel it left from: the next click must still count. A click on the
# empty end of the control row closes the list first.
tap 1000 26
sleep 1
xdotool mousemove "$((origin_x + 477))" "$((origin_y + 26))"
sleep 0.5
xdotool mousemove 1279 799
sleep 0.5
xdotool mousemove "$((origin_x + 477))" "$((origin_y + 26))"
sleep 0.5
shot back_popup "$popup"
xdotool click 1
wait_for_change back_popup "$popup" 15 || fail "a click after the pointer came back to the same pixel was lost"

close_and_check_exit
echo "window clicks test passed"
