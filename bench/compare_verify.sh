#!/usr/bin/env bash
# What copy verification costs: the same move across two file systems with
# and without `--verify`, in turns, each on a fresh copy of one generated
# tree. Prints the median of each and their ratio.
#
#   QV_BENCH           the benchmark driver (default: build/release/bin/quorvane-bench)
#   QV_VERIFY_FILES    number of files (default 20000; sizes as in compare_move.sh)
#   QV_VERIFY_BIG_MB   one more file of this many MiB (default 256): large-file reading
#   QV_VERIFY_RUNS     runs of each (default 5)
#   QV_MOVE_SRC_BASE   where the source trees go (default: build/bench-verify)
#   QV_MOVE_DST_BASE   where the targets go (default: a folder on /dev/shm)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
files="${QV_VERIFY_FILES:-20000}"
big_mb="${QV_VERIFY_BIG_MB:-256}"
runs="${QV_VERIFY_RUNS:-5}"
src_base="${QV_MOVE_SRC_BASE:-$here/../build/bench-verify}"
dst_base="${QV_MOVE_DST_BASE:-/dev/shm/quorvane-bench-verify-$$}"

source "$here/move_trees.sh"
# result_lines.py from here, without leaving compiled copies in the source tree.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
require_driver "$bench"
mkdir -p "$src_base" "$dst_base"
src_base="$(cd "$src_base" && pwd)"
records="$(mktemp -d)"
cleanup() { rm -rf "$src_base/master" "$src_base/run" "$dst_base"; }
trap 'cleanup; rm -rf "$records"' EXIT
cleanup
use_own_records "$records"
mkdir -p "$src_base/run" "$dst_base"
require_two_file_systems "$src_base" "$dst_base"
python3 -m result_lines base "source of the verified moves" "$src_base"
python3 -m result_lines base "target of the verified moves" "$dst_base"

echo "generating $files files and one of $big_mb MiB in $src_base/master"
generate_tree "$src_base/master" "$files" "$big_mb"

one_move() {  # extra flag or nothing; prints the driver's seconds
  rm -rf "$src_base/run/Foo" "$dst_base/Local"
  cp -a "$src_base/master" "$src_base/run/Foo"
  sync
  local json
  json="$("$bench" move "$src_base/run/Foo" "$dst_base/Local" --workers 2 "$@")"
  python3 -c 'import json,sys; d=json.loads(sys.argv[1]); assert d["outcome"]=="moved", d; print(d["seconds"])' "$json"
  [ -L "$src_base/run/Foo" ] || { echo "FAIL: no link after the move" >&2; return 1; }
  rm -f "$src_base/run/Foo"
}

plain=() checked=()
for _ in $(seq "$runs"); do
  plain+=("$(one_move)")
  checked+=("$(one_move --verify)")
done

python3 - "$files" "$big_mb" "${plain[*]}" "${checked[*]}" <<'PY'
import statistics, sys
from result_lines import compared, emit, seconds
files, big = sys.argv[1], sys.argv[2]
plain = [float(x) for x in sys.argv[3].split()]
checked = [float(x) for x in sys.argv[4].split()]
p, c = statistics.median(plain), statistics.median(checked)
print(f"move {files} files + {big} MiB across file systems, median of {len(plain)}: "
      f"without verification {p:.2f} s, with {c:.2f} s, ratio {c / p:.2f}")
emit(f"move of {int(files):,} small files and one of {big} MiB with `--verify`, median of {len(plain)}", seconds(c),
     "verify", beside=f"the same move without `--verify` {seconds(p)}", ratios=[compared("without `--verify`", c / p)])
PY
