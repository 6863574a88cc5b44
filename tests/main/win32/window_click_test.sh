#!/usr/bin/env bash
# Clicks the Windows program under Wine the way `xdotool click` does: the
# pointer jumps to the language selector, press and release follow at once.
# Screenshots of the window show that the list opened without further input.
# Usage: window_click_test.sh WINE_RUN PREFIX QUORVANE_EXE
set -euo pipefail

wine_run=$1
prefix=$2
app=$3

source "$(dirname "$0")/../../../scripts/window_session.sh"
start_session wineclick

shot() {  # name WxH+X+Y, inside the window
  import -window "$window" -crop "$2" +repage "$work/$1.png"
}
same() {
  [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]
}

"$wine_run" "$prefix" "$app" </dev/null >/dev/null 2>&1 &
pid=$!
window=$(wait_for_window | head -1)
# Wine places the window where it likes: the first frame is looked for in it.
for _ in $(seq 300); do
  pixel=$(import -window "$window" -crop 1x1+20+20 -depth 8 txt:- 2>/dev/null | tail -1 | awk '{print $3}' || true)
  [ -n "$pixel" ] && [ "$pixel" != "#000000" ] && break
  sleep 0.1
done
sleep 2

popup=180x90+400+44
shot popup_closed "$popup"
xdotool mousemove --window "$window" 477 26 click 1
sleep 2
shot popup_open "$popup"
same popup_closed popup_open && fail "the language list did not open at the click"

# taskkill without /F asks the window to close (WM_CLOSE).
"$wine_run" "$prefix" taskkill /IM Quorvane.exe >/dev/null 2>&1 || true
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "closing the window ended the program with $status"
echo "window click test passed"
