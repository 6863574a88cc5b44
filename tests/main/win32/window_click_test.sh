#!/usr/bin/env bash
# Clicks the Windows program under Wine the way a touchpad tap or
# `xdotool click` does: the pointer jumps to the widget, press and release
# follow at once, and nothing moves afterwards. Screenshots of regions of
# the window show that the effect of each click is drawn without further
# input. Every wait has a bound.
# Usage: window_click_test.sh WINE_RUN PREFIX RUN_WITH_ROOTS QUORVANE_EXE
set -euo pipefail

wine_run=$1
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
run_with_roots=$3
app=$4
source "$(dirname "$0")/wine_window.sh"

wine_window_session wineclick
make_roots "$work/Local" "$work/Roaming"
open_window "$work/Local" "$work/Roaming"

# English's place in the list: the Chinese font sets the height of the rows, as on Linux.
check_taps 84

close_window
echo "window click test passed: scan result, language list and English labels drawn after taps"
