#!/usr/bin/env bash
# What a user installs: `make install` into a DESTDIR, and the two .deb
# files of `make package` unpacked into a throwaway root. The menu entry and
# the metainfo validate, the icon comes in every size, the packages'
# dependencies resolve on this system, the installed program starts, shows
# its window and closes, and the command line and the man pages are there.
# The command line's package holds its files and links no GUI library; the
# window's holds none of them and depends on that very version of it.
# Exit 77 (skipped) when no release build exists.
set -euo pipefail

source_dir=$1
release_dir=$2
close_window=$3

deb=$(ls "$release_dir"/quorvane_*.deb 2>/dev/null | head -n1 || true)
cli_deb=$(ls "$release_dir"/quorvane-cli_*.deb 2>/dev/null | head -n1 || true)
if [ ! -x "$release_dir/bin/quorvane" ] || [ -z "$deb" ]; then
  echo "skipped: no release build and package in $release_dir (make package makes them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "$cli_deb" ] || fail "no quorvane-cli package beside the window's"

check_tree() {  # root prefix
  local root=$1 prefix=$2
  [ -x "$root$prefix/bin/quorvane" ] || fail "no $prefix/bin/quorvane"
  [ -x "$root$prefix/bin/quorvane-cli" ] || fail "no $prefix/bin/quorvane-cli"
  local man=$root$prefix/share/man/man1
  for command in scan move list back repair; do
    zcat "$man/quorvane-cli.1.gz" | grep -qx "\.SS $command" || fail "the man page does not tell the $command command"
  done
  zcat "$man/quorvane.1.gz" | grep -q '^\.SH DESCRIPTION' || fail "the window has no man page"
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

# the packages
dpkg-deb --field "$deb" Depends | grep -q 'libglfw3' || fail "the package does not depend on the libraries it links"
version=$(dpkg-deb --field "$deb" Version)
upstream=${version%-*}
dpkg-deb --field "$deb" Depends | grep -qF "quorvane-cli (= $version)" ||
  fail "the window's package does not depend on quorvane-cli $version"
[ "$(dpkg-deb --field "$cli_deb" Version)" = "$version" ] || fail "the two packages have different versions"
gui='libglfw|libgl1|libopengl|libx11|libstb|fonts-'
! dpkg-deb --field "$cli_deb" Depends Recommends | grep -E "$gui" || fail "quorvane-cli needs GUI packages"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$work/window.files"
dpkg-deb --fsys-tarfile "$cli_deb" | tar -t | sed 's|^\./||' | grep -v '/$' | sort >"$work/cli.files"
shared=$(comm -12 "$work/window.files" "$work/cli.files")
[ -z "$shared" ] || fail "both packages hold $shared"
for file in usr/bin/quorvane-cli usr/share/man/man1/quorvane-cli.1.gz usr/share/bash-completion/completions/quorvane-cli \
            usr/share/zsh/vendor-completions/_quorvane-cli; do
  grep -qx "$file" "$work/cli.files" || fail "quorvane-cli does not hold $file"
done
apt-get install --simulate -qq "$cli_deb" "$deb" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "the packages' dependencies do not resolve"; }
dpkg-deb -x "$cli_deb" "$work/root"
! ldd "$work/root/usr/bin/quorvane-cli" | grep -E "$gui" || fail "quorvane-cli links a GUI library"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root" /usr
grep -q "version=\"$upstream\"" "$work/root/usr/share/metainfo/org.kestrun.Quorvane.metainfo.xml" ||
  fail "the metainfo names another version than the package ($upstream)"

# the command line from the PATH of the unpacked package
[ "$(PATH="$work/root/usr/bin:$PATH" quorvane-cli --version)" = "quorvane-cli $upstream" ] ||
  fail "the installed quorvane-cli does not answer --version with $upstream"

# the installed program, as the menu starts it
"$source_dir/scripts/with-display.sh" "$source_dir/tests/main/window_test.sh" "$work/root/usr/bin/quorvane" "$close_window"
echo "package test passed"
