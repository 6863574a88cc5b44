# Sourced by the click tests, after scripts/window_session.sh: fixture
# folders, screenshots of regions of the window, taps, and the taps both
# windows (Linux and Windows under Wine) must answer.

# A folder of one file in a made-up root.
make_folder() {  # root name kilobytes
  mkdir -p "$1/$2"
  head -c "$(( $3 * 1024 ))" /dev/zero >"$1/$2/data.bin"
}

# Two roots whose scan lists two folders (Small is under a tenth of Local).
make_roots() {  # local roaming
  make_folder "$1" Big 2048
  make_folder "$1" Small 8
  make_folder "$2" Settings 1024
}

shot() {  # name WxH+X+Y
  local size=${2%%+*} at=${2#*+}
  import -window root -crop "$size+$((origin_x + ${at%%+*}))+$((origin_y + ${at#*+}))" +repage "$work/$1.png"
}

same() {  # name name
  [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" = "0" ]
}

# Pointer jump, press and release in one go; nothing after it.
tap() {  # x y
  xdotool mousemove "$((origin_x + $1))" "$((origin_y + $2))" click 1
}

# Polls a region until it differs from the shot named `before`; the
# program gets no input meanwhile.
wait_for_change() {  # before region seconds
  for _ in $(seq $(($3 * 4))); do
    shot "$1_after" "$2"
    same "$1" "$1_after" || return 0
    sleep 0.25
  done
  return 1
}

# A tap on the scan button, on the language selector and on English in its
# list: each effect is drawn with no further input. The list's rows are as
# high as the font, so the caller says where English is.
check_taps() {  # english_y
  local list=1090x140+0+265 buttons=270x36+146+8 popup=180x90+400+44

  shot list "$list"
  tap 70 26
  wait_for_change list "$list" 30 || fail "the scan's result was not drawn without further input"

  shot buttons_zh "$buttons"
  shot popup "$popup"
  tap 477 26
  wait_for_change popup "$popup" 15 || fail "the language list did not open without further input"

  # The two buttons between the scan button and the selector: no widget
  # under the pointer, so only the language can change them.
  tap 450 "$1"
  wait_for_change buttons_zh "$buttons" 15 || fail "the buttons stayed as they were after choosing English"
}

# Closes the window as its close button does; the program must end with 0.
close_and_check_exit() {
  "$close_window" "$window"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "closing the window ended the program with $status"
}

# Starts the program on a bare X server and gives its window the focus (no
# window manager does; the toolkit reads the pointer only when focused).
start_focused() {  # program
  "$1" &
  pid=$!
  window=$(wait_for_window)
  wait_for_first_frame
  xdotool windowfocus --sync "$window"
  sleep 1
}
