# Sourced by the scripts that drive the real window under X: waiting for
# the window and, for tests, a private work folder removed at exit together
# with the program. The caller sets `pid` once the program runs.

pid=""
# Where the window's drawing starts on the screen: its top left corner on a
# bare X server, elsewhere where a window manager or Wine places it.
# Positions given to the helpers are inside the window.
origin_x=0
origin_y=0

# A work folder that also holds the program's home, log and user folders,
# and a single-instance claim named `$1`, so a copy a user runs on this
# machine neither blocks the test nor is blocked by it.
start_session() {
  work=$(mktemp -d)
  trap session_cleanup EXIT
  export QUORVANE_INSTANCE="$1$$"
  export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
  mkdir -p "$HOME"
}

session_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  # Screenshots taken so far, for a look at what was drawn.
  [ -n "${QV_TEST_SHOTS:-}" ] && cp "$work"/*.png "$QV_TEST_SHOTS" 2>/dev/null
  exit 1
}

find_window() {
  xdotool search --name '^Quorvane$' 2>/dev/null || true
}

# Prints the window's id once it exists, within $1 seconds (default 30).
wait_for_window() {
  local seconds=${1:-30}
  for _ in $(seq $((seconds * 10))); do
    local ids
    ids=$(find_window)
    if [ -n "$ids" ]; then echo "$ids"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
  done
  fail "no window titled Quorvane within $seconds s"
}

# The window is mapped before its first frame: waits until something is drawn.
wait_for_first_frame() {
  for _ in $(seq 300); do
    local pixel
    pixel=$(import -window root -crop "1x1+$((origin_x + 20))+$((origin_y + 20))" -depth 8 txt:- 2>/dev/null |
            tail -1 | awk '{print $3}')
    [ -n "$pixel" ] && [ "$pixel" != "#000000" ] && return 0
    sleep 0.1
  done
  fail "the window drew nothing within 30 s"
}
