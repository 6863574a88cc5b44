#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# Only what is missing; safe to run again. `--check` only reports;
# `--bench` adds the tools the benchmarks compare against; `--windows`
# adds the mingw-w64 compiler and Wine, and fetches the Dear ImGui and
# oneTBB sources for the Windows build (see fetch_windows_sources).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  clang-19 libclang-rt-19-dev
  libgtest-dev libgmock-dev
  libtbb-dev nlohmann-json3-dev libfmt-dev libcli11-dev help2man
  libxxhash-dev
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libgl1-mesa-dri
  fonts-noto-cjk fonts-wqy-microhei fonts-symbola
  xvfb x11-utils xdotool imagemagick
  librsvg2-bin desktop-file-utils appstream dpkg-dev python3-jsonschema lintian mmdebstrap
  sqlite3
)

mode="${1:-}"
[ "$mode" = "--bench" ] && packages+=(gdu ncdu rsync python3 time strace)
# The Wine that makes junctions (../shared/wine-junctions, see scripts/wine-pick.sh)
# opens these libraries as it needs them.
wine_libraries=(libx11-6 libxext6 libxrender1 libxi6 libxcursor1 libxrandr2 libxinerama1 libxcomposite1
                libxfixes3 libxxf86vm1 libxkbfile1 libfreetype6 libfontconfig1 libgl1 libgnutls30)
# strace holds a program inside this Wine's two-step junction rename for the crash test.
[ "$mode" = "--windows" ] && packages+=(g++-mingw-w64-x86-64-posix wine wine64 xz-utils strace "${wine_libraries[@]}")

# Debian ships no mingw builds of Dear ImGui or oneTBB: their Debian source
# packages are fetched into the build tree through a private deb-src list,
# so the machine's own package sources stay as they are.
fetch_windows_sources() {
  local dest="$1" apt_dir
  [ -f "$dest/.fetched" ] && return 0
  apt_dir="$(mktemp -d)"
  trap 'rm -rf "$apt_dir"' RETURN
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/parts/src.sources"
  local opts=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  apt-get "${opts[@]}" update -qq
  (cd "$apt_dir" && apt-get "${opts[@]}" source --download-only imgui onetbb >/dev/null)
  for name in imgui onetbb; do
    rm -rf "$dest/$name" && mkdir -p "$dest/$name"
    tar -xf "$apt_dir"/${name}_*.orig.tar.* -C "$dest/$name" --strip-components=1
  done
  touch "$dest/.fetched"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

windows_sources="$(cd "$(dirname "$0")/.." && pwd)/build/windows-sources"
if [ "$mode" = "--check" ]; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "missing: ${missing[*]}" >&2
  exit 1
fi
if [ ${#missing[@]} -eq 0 ]; then
  [ "$mode" = "--windows" ] && fetch_windows_sources "$windows_sources"
  exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ "$mode" = "--windows" ] && fetch_windows_sources "$windows_sources"
exit 0
