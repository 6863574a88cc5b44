# Sourced by the scripts that start Wine: `pick_wine BUILD_DIR` chooses the
# Wine the tests run under and puts its loader and server first on PATH.
# QV_WINE (a `wine` loader) when set; else the Wine that makes directory
# junctions, unpacked once into BUILD_DIR from ../shared/wine-junctions
# beside the checkout; else the system's Wine (junction cases then skip).
# QV_WINE is exported as chosen, so what this starts uses the same one; with
# the Wine that makes junctions QV_NEEDS_JUNCTIONS=1 too, so that a test
# program that then cannot make one fails instead of skipping those cases.
pick_wine() {
  local build=$1 here archive unpacked
  if [ -z "${QV_WINE:-}" ]; then
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    archive=$(ls "$here"/../../shared/wine-junctions/wine-*.tar.xz 2>/dev/null | head -1 || true)
    unpacked="$build/qv-wine/bin/wine"
    if [ -n "$archive" ]; then
      mkdir -p "$build"
      (
        flock 8
        if [ ! -x "$unpacked" ]; then
          rm -rf "$build/qv-wine.part" && mkdir -p "$build/qv-wine.part"
          tar -C "$build/qv-wine.part" -xJf "$archive" && mv "$build/qv-wine.part/qv-wine" "$build/qv-wine"
          rm -rf "$build/qv-wine.part"
        fi
      ) 8>"$build/qv-wine.lock"
    fi
    if [ -x "$unpacked" ]; then
      QV_WINE="$(cd "$build/qv-wine/bin" && pwd)/wine"
      export QV_NEEDS_JUNCTIONS=1
    else
      QV_WINE=$(command -v wine || true)
    fi
  fi
  [ -n "$QV_WINE" ] || { echo "no Wine: set QV_WINE or run scripts/install-deps.sh --windows" >&2; return 1; }
  export QV_WINE
  PATH="$(dirname "$QV_WINE"):$PATH"
}

# A prefix belongs to the Wine that made it: another one's server cannot
# serve it and its registry is of another version. Made again on a change.
prefix_for_wine() {
  local prefix=$1 made_by=""
  if [ -f "$prefix/.qv-wine" ]; then
    made_by=$(cat "$prefix/.qv-wine")
  elif [ -f "$prefix/system.reg" ]; then
    made_by=$(command -v wine || echo unknown)  # made before this choice existed
  fi
  if [ -n "$made_by" ] && [ "$made_by" != "$QV_WINE" ]; then
    WINEPREFIX="$prefix" timeout 30 "$(dirname "$made_by")/wineserver" -k 2>/dev/null || true
    find "$prefix" -mindepth 1 -maxdepth 1 ! -name home ! -name xdg -exec rm -rf {} +
  fi
  printf '%s\n' "$QV_WINE" >"$prefix/.qv-wine"
}
