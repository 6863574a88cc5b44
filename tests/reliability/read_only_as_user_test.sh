#!/usr/bin/env bash
# The read-only trees as an unprivileged user: root ignores the modes, so the
# case only means something as somebody else. Needs root to switch users
# (exit 77: skipped otherwise).
set -euo pipefail

tests=$1
source "$(dirname "$0")/../support/second_user.sh"

# The test program makes its folders below its working folder (and on /dev/shm).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
chown "$user" "$work"

status=0
(cd "$work" && runuser -u "$user" -- env HOME="$work" "$tests" \
  --gtest_filter='HostileTrees.ReadOnly*') >"$work/out" 2>&1 || status=$?
cat "$work/out"
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
grep -q '^\[  PASSED  \] 1 test' "$work/out" || { echo "FAIL: the case did not run" >&2; exit 1; }
if grep -q 'SKIPPED' "$work/out"; then echo "FAIL: the case was skipped" >&2; exit 1; fi
