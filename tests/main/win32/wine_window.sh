# Sourced by the tests that drive the Windows program's window under Wine,
# after setting `wine_run`, `prefix`, `run_with_roots` and `app`: the tools
# they need, the session (scripts/window_session.sh), a prefix with a
# Chinese font, and the program started with two roots and its window found.
# At exit every Wine process of the prefix is ended, so a stuck program
# cannot keep CTest waiting.

# The same Wine as wine-run.sh starts, so that its server is the one ended below.
source "$(dirname "$wine_run")/wine-pick.sh"
pick_wine "$(dirname "$prefix")" || { echo "SKIP: no Wine"; exit 77; }
for tool in xdotool import compare xwininfo xdpyinfo wineserver; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Wine has no Chinese font: Debian's free one goes where the program looks for
# the system's, so the window is the Chinese one a user sees.
cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$cjk_font" ] || { echo "SKIP: fonts-wqy-microhei is not installed"; exit 77; }
xdpyinfo >/dev/null 2>&1 || { echo "SKIP: no X display (scripts/with-display.sh gives one)"; exit 77; }

here_wine_window=$(dirname "${BASH_SOURCE[0]}")
source "$here_wine_window/../../../scripts/window_session.sh"
source "$here_wine_window/../window_taps.sh"

end_wine() {
  WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
  # -k only asks the server to go: a start right after may still reach it on
  # its way out, and the window is then refused.
  WINEPREFIX=$prefix timeout 30 wineserver -w 2>/dev/null || true
}

# The session named $1: its work folder `$work` is removed at exit.
wine_window_session() {
  start_session "$1"
  program_log=$work/program.log
  trap end_window_session EXIT
}

# Starts the program with the roots $1 and $2; sets `pid`, `window`,
# `origin_x` and `origin_y`.
open_window() {
  # A server left from an earlier run may hold a display that is gone (each
  # run gets its own Xvfb): this one starts afresh on ours.
  end_wine
  window_roots=("$1" "$2")
  # A new prefix takes a while to make: made first, so the window's bound
  # below counts the program's start only.
  timeout 180 "$wine_run" "$prefix" cmd /c exit 0 </dev/null >/dev/null 2>&1 ||
    fail "the Wine prefix $prefix could not be made within 180 s"
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp "$cjk_font" "$prefix/drive_c/windows/Fonts/"
  start_program
  # Wine's display driver once refused a new top-level window without an error
  # code, in a full test run right after the prefix's server was restarted; a
  # second start tells that apart from a program that cannot show its window.
  for _ in $(seq 600); do
    [ -n "$(find_window)" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null && grep -q "cannot create the window" "$program_log"; then
    echo "note: Wine refused the window at the first start; starting once more" >&2
    wait "$pid" || true
    end_wine
    start_program
  fi
  window=$(wait_for_window 60 | head -1)
  # Wine places the window where it likes: positions are taken inside it.
  read -r origin_x origin_y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {print x, $NF}')
  wait_for_first_frame
  sleep 2
}

end_window_session() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -s "$program_log" ]; then
    echo "--- what the program printed:" >&2
    tail -20 "$program_log" >&2
  fi
  end_wine
  session_cleanup
}

# The program's own bound (`window_bound` seconds) ends it if the test
# stops caring; the test's bounds are shorter.
start_program() {
  "$wine_run" "$prefix" "$run_with_roots" "${window_roots[0]}" "${window_roots[1]}" "$app" "${window_bound:-170}" \
    </dev/null >"$program_log" 2>&1 &
  pid=$!
}

# taskkill without /F asks the window to close, as the user's close does.
close_window() {
  timeout 60 "$wine_run" "$prefix" taskkill /IM Quorvane.exe </dev/null >/dev/null 2>&1 ||
    fail "taskkill did not ask the window to close within 60 s"
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program was still running 30 s after the window was asked to close"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "closing the window ended the program with $status"
}
