#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# Only what is missing; safe to run again. `--check` only reports;
# `--bench` adds the tools the benchmarks compare against.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  clang-19 libclang-rt-19-dev
  libgtest-dev libgmock-dev
  libtbb-dev nlohmann-json3-dev libfmt-dev
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libgl1-mesa-dri
  fonts-noto-cjk fonts-wqy-microhei fonts-symbola
  xvfb x11-utils xdotool imagemagick
  librsvg2-bin desktop-file-utils appstream dpkg-dev
)

mode="${1:-}"
[ "$mode" = "--bench" ] && packages+=(gdu ncdu rsync python3 time strace)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "$mode" = "--check" ]; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "missing: ${missing[*]}" >&2
  exit 1
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
