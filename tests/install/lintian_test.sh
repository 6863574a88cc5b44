#!/usr/bin/env bash
# Both packages of `make package` pass lintian without an error: copyright,
# changelog, compressed man pages, description and maintainer address.
# Exit 77 (skipped) when no package was built or lintian is missing.
set -euo pipefail

release_dir=$1
ls "$release_dir"/quorvane_*.deb >/dev/null 2>&1 || {
  echo "skipped: no packages in $release_dir (make package makes them)"; exit 77; }
command -v lintian >/dev/null || { echo "skipped: lintian is not installed (scripts/install-deps.sh installs it)"; exit 77; }
debs=("$release_dir"/quorvane-cli_*.deb "$release_dir"/quorvane_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no quorvane-cli package beside the window's" >&2; exit 1; }

# An error fails the test (as would lintian failing to run); warnings are shown.
# CI runs as root, which lintian only warns about.
lintian --no-cfg --allow-root --fail-on error --display-level '>=warning' "${debs[@]}" ||
  { echo "FAIL: lintian found errors in ${debs[*]}" >&2; exit 1; }
echo "lintian test passed"
