#!/usr/bin/env bash
# What a user installs: `make install` into a DESTDIR, and the .deb of
# `make package` unpacked into a throwaway root. The menu entry and the
# metainfo validate, the icon comes in every size, the package's
# dependencies resolve on this system, the installed program starts,
# shows its window and closes, and the command line and its man page are there. Exit 77 (skipped) when no release build exists.
set -euo pipefail

source_dir=$1
release_dir=$2
close_window=$3

deb=$(ls "$release_dir"/quorvane_*.deb 2>/dev/null | head -n1 || true)
if [ ! -x "$release_dir/bin/quorvane" ] || [ -z "$deb" ]; then
  echo "skipped: no release build and package in $release_dir (make package makes them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {  # root prefix
  local root=$1 prefix=$2
  [ -x "$root$prefix/bin/quorvane" ] || fail "no $prefix/bin/quorvane"
  [ -x "$root$prefix/bin/quorvane-cli" ] || fail "no $prefix/bin/quorvane-cli"
  local man=$root$prefix/share/man/man1/quorvane-cli.1
  for command in scan move list back repair; do
    grep -qx "\.SS $command" "$man" || fail "the man page does not tell the $command command"
  done
  desktop-file-validate "$root$prefix/share/applications/quorvane.desktop"
  appstreamcli validate --no-net --pedantic "$root$prefix/share/metainfo/org.kestrun.Quorvane.metainfo.xml" \
    >"$work/as" 2>&1 || { cat "$work/as"; fail "the metainfo does not validate"; }
  [ -f "$root$prefix/share/icons/hicolor/scalable/apps/quorvane.svg" ] || fail "no scalable icon"
  for size in 16 24 32 48 64 128 256; do
    local png=$root$prefix/share/icons/hicolor/${size}x${size}/apps/quorvane.png
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "icon $size is not ${size}x${size}"
  done
  grep -qx 'StartupWMClass=quorvane' "$root$prefix/share/applications/quorvane.desktop" ||
    fail "the menu entry does not name the window's class"
}

# make install, with a prefix and DESTDIR
DESTDIR=$work/dest cmake --install "$release_dir" --prefix /opt/qv >/dev/null
check_tree "$work/dest" /opt/qv
[ -z "$(find "$work/dest" -path "$work/dest/opt" -prune -o -type f -print)" ] || fail "installed outside the prefix"

# the package
dpkg-deb --field "$deb" Depends | grep -q 'libglfw3' || fail "the package does not depend on the libraries it links"
apt-get install --simulate -qq "$deb" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "the package's dependencies do not resolve"; }
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root" /usr
version=$(dpkg-deb --field "$deb" Version)
grep -q "version=\"$version\"" "$work/root/usr/share/metainfo/org.kestrun.Quorvane.metainfo.xml" ||
  fail "the metainfo names another version than the package ($version)"

# the command line from the PATH of the unpacked package
[ "$(PATH="$work/root/usr/bin:$PATH" quorvane-cli --version)" = "quorvane-cli $version" ] ||
  fail "the installed quorvane-cli does not answer --version with $version"

# the installed program, as the menu starts it
"$source_dir/scripts/with-display.sh" "$source_dir/tests/main/window_test.sh" "$work/root/usr/bin/quorvane" "$close_window"
echo "package test passed"
