#!/usr/bin/env bash
# Runs a Windows program under Wine (the one scripts/wine-pick.sh chooses)
# in a prefix of the build tree (first argument), created on first use.
# Nothing goes to $HOME. Drive D: is a folder on /dev/shm, another Linux
# file system than the build tree, so a rename from C: to D: fails as
# across volumes on Windows and the move copies.
set -euo pipefail
mkdir -p "$1/home" "$1/xdg"
prefix="$(cd "$1" && pwd)"
shift
source "$(dirname "${BASH_SOURCE[0]}")/wine-pick.sh"
pick_wine "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all HOME="$prefix/home"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export XDG_CACHE_HOME="$prefix/xdg/cache" XDG_CONFIG_HOME="$prefix/xdg/config" XDG_DATA_HOME="$prefix/xdg/data"
export MESA_SHADER_CACHE_DIR="$prefix/xdg/mesa"
drive_d="/dev/shm/quorvane-wine-$(id -u)-$(printf '%s' "$prefix" | md5sum | cut -c1-8)"
# The lock is held by the open descriptor 9: whatever inherits it holds the
# lock too. Wine's server and its services outlive this script, so they are
# started with 9 closed; else the next start in this prefix (a second test,
# or `taskkill` beside a running program) waits until the server leaves.
(
  flock 9
  prefix_for_wine "$prefix"
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&-
  fi
  mkdir -p "$drive_d"
  [ -L "$prefix/dosdevices/d:" ] || ln -sfn "$drive_d" "$prefix/dosdevices/d:"
  # One server (and its background services) for the whole test run, started
  # here without our output streams: a service holding them open would keep
  # CTest waiting for the end of the output. It leaves a minute after the last program.
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
) 9>"$prefix.lock"
exec wine "$@"
