#!/usr/bin/env bash
# Runs every comparison (bench/compare_*.sh) against the optimised build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QV_BENCH="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
status=0
for script in "$here"/compare_*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .sh)"
  bash "$script" || status=1
done
exit $status
