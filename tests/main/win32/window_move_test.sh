#!/usr/bin/env bash
# The Windows program's main job as a user does it, under the Wine that
# makes junctions: the window scans, moves two folders (one with a Chinese
# name) from C: to D:, lists them Healthy under Relocated folders, repairs
# the one whose junction was replaced by a folder, and moves both back;
# every file's hash is compared at each step. The states are read back
# with quorvane-cli.exe from the same prefix. QV_TEST_SHOTS, when set, is
# a folder that gets the screenshots.
# Usage: window_move_test.sh WINE_RUN PREFIX RUN_WITH_ROOTS QUORVANE_EXE CLI_EXE
set -euo pipefail

wine_run=$1
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
run_with_roots=$3
app=$4
cli=$5
window_bound=400
source "$(dirname "$0")/wine_window.sh"

wine_window_session winemove
local_root=$work/Local
mkdir -p "$local_root/Big" "$local_root/微信/聊天" "$local_root/Small" "$work/Roaming/Settings"
head -c 3000000 /dev/urandom >"$local_root/Big/a.bin"
head -c 2500000 /dev/urandom >"$local_root/微信/聊天/记录.db"
head -c 8000 /dev/urandom >"$local_root/Small/s.bin"
head -c 1000000 /dev/urandom >"$work/Roaming/Settings/x.bin"
hashes() { (cd "$1" && find -L . -type f -print0 | sort -z | xargs -0 sha256sum); }
hashes "$local_root/Big" >"$work/big.sum"
hashes "$local_root/微信" >"$work/wechat.sum"
same_files() {  # folder sums
  [ "$(hashes "$1")" = "$(cat "$2")" ] || fail "the files of $1 differ from the originals"
}

# This prefix's D: (a folder on /dev/shm, scripts/wine-run.sh) and the
# records' states as the console program reads them.
timeout 180 "$wine_run" "$prefix" cmd /c exit 0 </dev/null >/dev/null 2>&1 || fail "no Wine prefix"
drive_d=$(readlink -f "$prefix/dosdevices/d:")
# What an earlier run left: its targets, and the records and log in the program's own folder.
rm -rf "$drive_d/AppData" "$prefix"/drive_c/users/*/AppData/Local/kestrun
health() {  # name
  timeout 60 "$wine_run" "$prefix" "$cli" list --json </dev/null 2>/dev/null |
    python3 -c 'import json,sys; print(next((f["health"] for f in json.load(sys.stdin)["folders"] if f["name"] == sys.argv[1]), "absent"))' "$1"
}
is_junction() { [ -L "$1" ]; }  # this Wine keeps a junction as a Linux symbolic link
until_true() {  # seconds what command...
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 4))); do
    "$@" && return 0
    sleep 0.25
  done
  fail "$what within $seconds s"
}
snap() { import -window root "$work/$1.png"; [ -n "${QV_TEST_SHOTS:-}" ] && cp "$work/$1.png" "$QV_TEST_SHOTS/" || true; }

# The rows of Relocated folders come in the records' order and their
# columns are as wide as the paths: a row's button is found by its blue
# face, and a row telling a fault by its red text.
row_pixels() {  # y: "x r g b" per pixel of that row of the window
  import -window root -crop "1090x1+$origin_x+$((origin_y + $1))" -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),0: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4/p'
}
button_in_row() {  # y: the x of the row's button (its face is blue, lighter under the pointer)
  row_pixels "$1" | awk '!found && $1 > 300 && $4 - $2 > 60 && $4 > 90 {print $1 + 8; found = 1}'
}
row_tells_a_fault() {  # y
  row_pixels "$1" | awk '$1 > 420 && $2 > 180 && $3 < 130 && $4 < 130 {found = 1} END {exit !found}'
}
rows=(369 395)
tap_row_button() {  # y
  local x
  x=$(button_in_row "$1")
  [ -n "$x" ] || fail "no button in the row at $1"
  tap "$x" "$1"
}

open_window "$local_root" "$work/Roaming"

# Scan, tick Big and 微信 (the Local group's rows, largest first), move.
shot list 1090x140+0+265
tap 70 26
wait_for_change list 1090x140+0+265 30 || fail "the scan's result was not drawn"
tap 18 422
tap 18 448
snap ticked
tap 210 25
sleep 1
snap moving
until_true 120 "the two folders were not moved" bash -c "[ -L '$local_root/Big' ] && [ -L '$local_root/微信' ]"
sleep 1
same_files "$local_root/Big" "$work/big.sum"
same_files "$local_root/微信" "$work/wechat.sum"
same_files "$drive_d/AppData/Local/微信" "$work/wechat.sum"
[ "$(health Big)" = healthy ] && [ "$(health 微信)" = healthy ] || fail "the moved folders are not listed Healthy"
snap moved
tap 70 321  # opens Relocated folders
sleep 1
snap relocated

# The junction replaced by a folder, as a user's copy tool might leave it;
# a scan looks again and Repair sets that folder aside and links again.
timeout 60 "$wine_run" "$prefix" cmd /c "rmdir $(printf '%s' "Z:$local_root\\Big" | tr / '\\') && mkdir $(printf '%s' "Z:$local_root\\Big" | tr / '\\')" \
  </dev/null >/dev/null 2>&1 || fail "the junction could not be replaced by a folder"
echo fresh >"$local_root/Big/fresh.ini"
[ "$(health Big)" = link_replaced ] || fail "a junction replaced by a folder is not told as such"
tap 70 26
sleep 3
snap replaced
faulty=""
for y in "${rows[@]}"; do row_tells_a_fault "$y" && faulty=$y; done
[ -n "$faulty" ] || fail "no row of Relocated folders tells the replaced junction"
tap_row_button "$faulty"  # Repair
until_true 60 "Repair did not link Big again" is_junction "$local_root/Big"
sleep 1
same_files "$local_root/Big" "$work/big.sum"
aside=$(find "$local_root" -maxdepth 1 -name 'Big.velmora_new_*' | head -1)
[ -n "$aside" ] && [ "$(cat "$aside/fresh.ini")" = fresh ] || fail "the folder in the link's place was not set aside whole"
[ "$(health Big)" = healthy ] || fail "the repaired folder is not Healthy"
snap repaired

# Move back, each from the first row of Relocated folders.
home() { [ -d "$local_root/$1" ] && [ ! -L "$local_root/$1" ]; }
tap_row_button "${rows[0]}"
until_true 120 "a folder did not come back" bash -c "$(declare -f home); local_root='$local_root'; home Big || home 微信"
sleep 2
tap_row_button "${rows[0]}"
until_true 120 "the second folder did not come back" bash -c "$(declare -f home); local_root='$local_root'; home Big && home 微信"
sleep 1
same_files "$local_root/Big" "$work/big.sum"
same_files "$local_root/微信" "$work/wechat.sum"
[ "$(health Big)" = absent ] && [ "$(health 微信)" = absent ] || fail "moved-back folders are still listed"
snap back

close_window
echo "window move test passed: moved, Healthy, repaired and moved back with every hash equal"
