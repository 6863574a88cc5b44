#!/usr/bin/env bash
# The two packages of `make package` on a fresh Debian 12 root made with
# mmdebstrap: quorvane-cli alone installs without any GUI library, answers
# --version and scans; then quorvane installs beside it and leaves the
# command line's files to quorvane-cli. Needs root, mmdebstrap and Debian's
# package servers; exit 77 (skipped) with the reason when one is missing.
set -euo pipefail

# Run by mmdebstrap inside its root, once the base system is in.
if [ "${1:-}" = --inside ]; then
  root=$2 debs=$3 version=$4
  fail() { echo "FAIL: $*" >&2; exit 1; }
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
  apt_install() { in_root apt-get install -y -qq "$@" >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; fail "apt-get install $*"; }; }
  cli_deb=$(cd "$debs" && ls quorvane-cli_*.deb) window_deb=$(cd "$debs" && ls quorvane_*.deb)
  cp "$debs/$cli_deb" "$debs/$window_deb" "$root/tmp/"

  apt_install "/tmp/$cli_deb"
  gui=$(in_root dpkg-query -W -f '${db:Status-Status} ${Package}\n' | awk '$1 == "installed" {print $2}' |
        grep -E '^(libglfw|libgl1|libopengl|libx11|libwayland|libstb|fonts-)' || true)
  [ -z "$gui" ] || fail "quorvane-cli brought GUI packages: $gui"
  [ "$(in_root quorvane-cli --version)" = "quorvane-cli $version" ] || fail "quorvane-cli --version is not $version"

  # A private home: one folder of the Local root large enough to list, one not.
  home=/tmp/home
  mkdir -p "$root$home/.config" "$root$home/.local/share/Big" "$root$home/.local/share/Small"
  head -c 4194304 /dev/urandom >"$root$home/.local/share/Big/data"
  echo small >"$root$home/.local/share/Small/data"
  scan=$(chroot "$root" env -i PATH=/usr/bin:/bin HOME=$home TMPDIR=/tmp LANG=C.UTF-8 quorvane-cli scan --json)
  grep -q '"Big"' <<<"$scan" || fail "the scan did not list Big: $scan"
  ! grep -q '"Small"' <<<"$scan" || fail "the scan listed Small, a folder under a tenth of its root: $scan"

  apt_install --no-install-recommends "/tmp/$window_deb"
  [ "$(in_root dpkg-query -S /usr/bin/quorvane-cli)" = "quorvane-cli: /usr/bin/quorvane-cli" ] ||
    fail "/usr/bin/quorvane-cli does not belong to quorvane-cli alone"
  [ "$(in_root dpkg-query -W -f '${db:Status-Status}' quorvane)" = installed ] || fail "quorvane did not install"
  ! in_root ldd /usr/bin/quorvane | grep 'not found' || fail "the window lacks a library"
  echo "fresh root checks passed"
  exit 0
fi

release_dir=$1
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (mmdebstrap makes the root with chroot)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
ls "$release_dir"/quorvane_*.deb >/dev/null 2>&1 || skip "no packages in $release_dir (make package makes them)"
ls "$release_dir"/quorvane-cli_*.deb >/dev/null 2>&1 || { echo "FAIL: no quorvane-cli package beside the window's" >&2; exit 1; }
version=$("$release_dir/bin/quorvane-cli" --version | cut -d' ' -f2)

# The root is thrown away at the end (target /dev/null): only the checks count.
mmdebstrap --quiet --variant=apt \
  --customize-hook="\"$(readlink -f "$0")\" --inside \"\$1\" \"$release_dir\" \"$version\"" \
  bookworm /dev/null
echo "fresh root test passed"
