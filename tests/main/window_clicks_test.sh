#!/usr/bin/env bash
# Clicks the real window the way a touchpad tap or `xdotool click` does:
# the pointer jumps to the widget, press and release follow at once, and
# nothing moves afterwards. Screenshots show that the effect of each click
# is drawn without any further input.
set -euo pipefail

app=$1
close_window=$2

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cp "$work"/*.png "${QV_TEST_SHOTS:-/nonexistent}" 2>/dev/null || true; exit 1; }

# A claim of its own: a copy of the program a user runs on this machine
# neither blocks this test nor is blocked by it.
export QUORVANE_INSTANCE="clicks$$"
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export LOCALAPPDATA=$work/Local APPDATA=$work/Roaming
mkdir -p "$HOME"
make_folder() {  # root name kilobytes
  mkdir -p "$1/$2"
  head -c "$(( $3 * 1024 ))" /dev/zero >"$1/$2/data.bin"
}
make_folder "$LOCALAPPDATA" Big 2048
make_folder "$LOCALAPPDATA" Small 8
make_folder "$APPDATA" Settings 1024

shot() {  # name WxH+X+Y
  import -window root -crop "$2" +repage "$work/$1.png"
}
same() {
  [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]
}
# Pointer jump, press and release in one go; nothing after it.
tap() {
  xdotool mousemove "$1" "$2" click 1
}

"$app" &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Quorvane$' 2>/dev/null || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.1
done
[ -n "$window" ] || fail "no window within 30 s"
for _ in $(seq 300); do
  pixel=$(import -window root -crop 1x1+20+20 -depth 8 txt:- 2>/dev/null | tail -1 | awk '{print $3}')
  [ -n "$pixel" ] && [ "$pixel" != "#000000" ] && break
  sleep 0.1
done
xdotool windowfocus --sync "$window"
sleep 1

list=1100x300+0+400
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
tap 440 88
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
