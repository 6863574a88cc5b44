#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a scan of a small made-up
# pair of application-data roots, with a move to a second file system
# (/dev/shm) started and paused, on a private X server the size of the
# window. Usage: scripts/screenshot.sh [path/to/quorvane]
set -euo pipefail
cd "$(dirname "$0")/.."

app=${1:-build/release/bin/quorvane}
[ -x "$app" ] || { echo "no program at $app (run make build first)" >&2; exit 1; }
out=docs/screenshot.png
mkdir -p docs

# A fixed, short folder: its name shows in every path of the list.
source scripts/window_session.sh
work=${TMPDIR:-/tmp}/quorvane-demo
rm -rf "$work"
mkdir -p "$work"
xvfb=""
target=/dev/shm/quorvane-demo-target
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work" "$target"
}
trap cleanup EXIT

# Folders of 20 files each, 16 MiB written and the rest a hole: large to
# the scanner, little on disk, and a copy that takes long enough for a
# pause to find it part-way.
make_folder() {  # root name size-in-MiB
  mkdir -p "$1/$2"
  for i in $(seq 20); do
    head -c 16M /dev/zero >"$1/$2/data$i.bin"
    truncate -s "$(($3 / 20))M" "$1/$2/data$i.bin"
  done
}
local_root=$work/AppData/Local
roaming_root=$work/AppData/Roaming
make_folder "$local_root" "Google" 3400
make_folder "$local_root" "微信 WeChat" 2100
make_folder "$local_root" "JetBrains" 1300
make_folder "$local_root" "Temp" 90
make_folder "$local_root" "Microsoft" 40
make_folder "$roaming_root" "腾讯会议" 760
make_folder "$roaming_root" "Code" 420
make_folder "$roaming_root" "npm-cache" 35
make_folder "$roaming_root" "Zoom" 20

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export LOCALAPPDATA=$local_root APPDATA=$roaming_root
# A claim of its own, so a copy of the program already running does not stop this one.
export QUORVANE_INSTANCE="screenshot$$"
rm -rf "$target"
mkdir -p "$HOME"

for n in $(seq 130 160); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1100x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$app" &
pid=$!
window=$(wait_for_window)
wait_for_first_frame
sleep 0.5
# No window manager gives the window the focus; the toolkit reads the
# pointer only for a focused window.
xdotool windowfocus --sync "$window"
sleep 0.3

# Point, then press: like a hand, so the frame before the press sees the
# pointer over the widget.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.3
}

# The scan button is the first of the control row.
click_at 70 26
sleep 4
# Type the target on the second file system.
click_at 1000 84
xdotool key --delay 15 --repeat 40 BackSpace
xdotool type --delay 20 "$target"
# Every key takes a frame of its own: let the window catch up.
sleep 8
# Tick the two largest Local folders, then move and pause at once: the
# folders are sparse, so the copy writes real bytes until it pauses.
click_at 19 423
click_at 19 449
xdotool mousemove 900 700
sleep 1
xdotool mousemove 210 26
sleep 0.3
xdotool click --repeat 2 --delay 700 1
xdotool mousemove 900 700
sleep 1.5
import -window root "$out"
echo "wrote $out"
