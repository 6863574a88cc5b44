#!/usr/bin/env bash
# Runs every comparison (bench/compare_*.sh) against the optimised build and
# writes their figures as one table, with the machine and its load, to
# docs/performance.md (or $QV_BENCH_PAGE).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export QV_BENCH="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
page="${QV_BENCH_PAGE:-$here/../docs/performance.md}"
export QV_BENCH_RESULTS
QV_BENCH_RESULTS="$(mktemp)"
trap 'rm -f "$QV_BENCH_RESULTS"' EXIT
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
started="$(date -u '+%Y-%m-%d %H:%M UTC')"
commit="$(git -C "$here" describe --always --dirty 2>/dev/null || echo unknown)"
status=0
for script in "$here"/compare_*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .sh)"
  QV_BENCH_SCRIPT="$(basename "$script")" bash "$script" || {
    status=1
    echo "FAILED|$(basename "$script")" >>"$QV_BENCH_RESULTS"
  }
done
python3 "$here/perf_page.py" "$QV_BENCH_RESULTS" "$page" --load-before "$load_before" --started "$started" \
  --commit "$commit"
echo "written: $page"
exit $status
