#!/usr/bin/env bash
# The Windows moves as an unprivileged user: Wine run as root ignores the
# read-only attribute, so read-only files only mean something as somebody
# else. The test program and the Wine starter are copied into a folder of
# that user, with a prefix of its own. Needs root to switch users (exit 77:
# skipped otherwise).
# Usage: wine_as_user_test.sh WINE_RUN TEST_PLATFORM_EXE
set -euo pipefail

wine_run=$1
tests=$2
source "$(dirname "$0")/../../support/second_user.sh"
# The same Wine as the other tests, chosen here and handed on in QV_WINE.
source "$(dirname "$wine_run")/wine-pick.sh"
pick_wine "$(dirname "$tests")/.." || { echo "skipped: no Wine"; exit 77; }
command -v wineserver >/dev/null || { echo "skipped: wineserver is not installed"; exit 77; }

work=$(mktemp -d /tmp/qv-wine-user.XXXXXX)
as_user() { runuser -u "$user" -- "$@"; }
end() {
  as_user env WINEPREFIX="$work/wine" timeout 30 wineserver -k 2>/dev/null || true
  # Drive D: of that prefix, on /dev/shm, named as scripts/wine-run.sh names it.
  rm -rf "/dev/shm/quorvane-wine-$(id -u "$user")-$(printf '%s' "$work/wine" | md5sum | cut -c1-8)"
  rm -rf "$work"
}
trap end EXIT
chmod 755 "$work"
cp "$wine_run" "$(dirname "$wine_run")/wine-pick.sh" "$work/"
cp "$tests" "$work/test_platform.exe"
chown -R "$user" "$work"

# The moves (read-only files C: to D:, odd names, the failed junction, a
# planted cmd.exe, names refused before the copy) and removal of read-only files.
filter='Win32Move.*:Win32Remove.*:Win32Process.SystemPrograms*'
status=0
(cd "$work" && as_user timeout 600 ./wine-run.sh "$work/wine" "$work/test_platform.exe" \
  --gtest_filter="$filter") >"$work/out" 2>&1 || status=$?
cat "$work/out"
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
grep -q '^\[  PASSED  \] [1-9]' "$work/out" || { echo "FAIL: no case ran" >&2; exit 1; }
if grep -q '^\[  SKIPPED' "$work/out"; then echo "FAIL: a case was skipped" >&2; exit 1; fi
