#!/usr/bin/env bash
# Whole relocation of a folder of many small files across two file systems:
# quorvane-bench move against `cp -a SRC DST && rm -rf SRC && ln -s DST SRC`.
# Then a row of three folders moved in one run: ours, ours with each old copy
# deleted before the next folder starts (--no-overlap), and the peer for each
# folder in turn; medians of several rounds. The data is hashed before and
# after, read through the new links.
#
#   QV_BENCH           the benchmark driver (default: build/release/bin/quorvane-bench)
#   QV_MOVE_PARTS      which comparisons: "single row" (default), "single" or "row"
#   QV_MOVE_FILES      number of files of the single folder (default 150000)
#   QV_MOVE_ROW_FILES  number of files of each folder of the row (default 50000)
#   QV_MOVE_ROUNDS     rounds of the row, each variant once a round (default 3)
#   QV_MOVE_SRC_BASE   where the source trees go (default: build/bench-move, the build tree's file system)
#   QV_MOVE_DST_BASE   where the targets go (default: a folder on /dev/shm)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
files="${QV_MOVE_FILES:-150000}"
parts="${QV_MOVE_PARTS:-single row}"
row_files="${QV_MOVE_ROW_FILES:-50000}"
rounds="${QV_MOVE_ROUNDS:-3}"
src_base="${QV_MOVE_SRC_BASE:-$here/../build/bench-move}"
dst_base="${QV_MOVE_DST_BASE:-/dev/shm/quorvane-bench-move-$$}"

source "$here/move_trees.sh"
# result_lines.py from here, without leaving compiled copies in the source tree.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
require_driver "$bench"
mkdir -p "$src_base" "$dst_base"
src_base="$(cd "$src_base" && pwd)"
records="$(mktemp -d)"
cleanup() { rm -rf "$src_base/ours" "$src_base/peer" "$src_base/row" "$dst_base"; }
trap 'cleanup; rm -rf "$records"' EXIT
cleanup
use_own_records "$records"
mkdir -p "$src_base" "$dst_base"
require_two_file_systems "$src_base" "$dst_base"
python3 -m result_lines base "source of the moves" "$src_base"
python3 -m result_lines base "target of the moves" "$dst_base"

tree_hash() {
  (cd "$1/" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
}

now() { date +%s.%N; }

settle() { sync; sleep "${QV_MOVE_SETTLE:-5}"; }

verify() {  # source, target, hash before
  local src="$1" dst="$2" want="$3"
  [ -L "$src" ] || { echo "FAIL: $src is not a link" >&2; return 1; }
  [ "$(readlink "$src")" = "$dst" ] || { echo "FAIL: $src does not lead to $dst" >&2; return 1; }
  [ "$(tree_hash "$src")" = "$want" ] || { echo "FAIL: data differs after the move of $src" >&2; return 1; }
}

single_folder() {
  echo "generating two trees of $files files in $src_base"
  generate_tree "$src_base/ours/Foo" "$files"
  generate_tree "$src_base/peer/Foo" "$files"
  hash_before="$(tree_hash "$src_base/ours/Foo")"
  [ "$(tree_hash "$src_base/peer/Foo")" = "$hash_before" ] || { echo "generator is not repeatable" >&2; exit 1; }
  settle

  json="$("$bench" move "$src_base/ours/Foo" "$dst_base/ours/Local" --workers 2)"
  echo "quorvane-bench: $json"
  ours="$(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); assert d["outcome"]=="moved", d; print(d["seconds"])' "$json")"
  verify "$src_base/ours/Foo" "$dst_base/ours/Local/Foo" "$hash_before"
  [ ! -e "$dst_base/ours/Local/Foo.partial" ] || { echo "FAIL: staging folder left" >&2; exit 1; }
  settle

  # The peer as given (no flush), timed in two parts around a flush of the
  # copy: what the flush that quorvane makes before deleting costs on this data.
  start="$(now)"
  cp -a "$src_base/peer/Foo" "$dst_base/peer"
  copied_at="$(now)"
  sync -f "$dst_base/peer"
  flushed_at="$(now)"
  rm -rf "$src_base/peer/Foo" && ln -s "$dst_base/peer" "$src_base/peer/Foo"
  peer="$(python3 -c "print($(now) - $flushed_at + $copied_at - $start)")"
  flush="$(python3 -c "print($flushed_at - $copied_at)")"
  verify "$src_base/peer/Foo" "$dst_base/peer" "$hash_before"

  echo "flush (syncfs) of the copied target: $flush s"
  python3 - "$files" "$ours" "$peer" "$flush" <<'PY'
import sys
from result_lines import compared, emit, seconds
files, ours, peer, flush = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
ratio = ours / peer
print(f"move {files} files across file systems: quorvane {ours:.2f} s, cp -a + rm -rf + ln -s {peer:.2f} s, "
      f"ratio {ratio:.2f} (goal <= 0.50: {'met' if ratio <= 0.5 else 'NOT met'})")
emit(f"move of one folder of {files:,} small files, one run", seconds(ours), "move-one",
     beside=f"`cp -a && rm -rf && ln -s` {seconds(peer)}",
     ratios=[compared("the peer", ratio, ("<=", 0.5))])
emit("flush (`syncfs`) of the copied target before the old copy goes, in the peer's run", seconds(flush), "flush")
PY
}

# Three folders moved one after the other; prints the seconds.
row_names=(A B C)
row_ours() {  # variant (overlap | no-overlap)
  local base="$src_base/row/$1" flags=()
  [ "$1" = no-overlap ] && flags=(--no-overlap)
  local json
  json="$("$bench" move "${row_names[@]/#/$base/}" "$dst_base/row/$1/Local" --workers 2 "${flags[@]}")"
  echo "quorvane-bench ($1): $json" >&2
  python3 - "$json" <<'PY'
import json, sys
d = json.loads(sys.argv[1])
assert d["outcome"] == "moved", d
# Without the overlap each folder's copy and deletion are timed apart: the
# floor is the run they allow when each deletion starts as soon as both its
# link stands and the deletion before it has ended (one deleter, in order).
copied = freed = floor = 0.0
for f in d["folders"]:
    copy_took, delete_took = f["usable_seconds"] - freed, f["freed_seconds"] - f["usable_seconds"]
    freed = f["freed_seconds"]
    copied += copy_took
    floor = max(copied, floor) + delete_took
print(d["seconds"], floor if not d["overlap"] else "")
PY
}
row_peer() {
  local base="$src_base/row/peer" start n
  start="$(now)"
  for n in "${row_names[@]}"; do
    cp -a "$base/$n" "$dst_base/row/peer/$n" && rm -rf "$base/$n" && ln -s "$dst_base/row/peer/$n" "$base/$n"
  done
  python3 -c "print($(now) - $start)"
}
row_verify() {  # variant
  local n
  for n in "${row_names[@]}"; do
    local dst="$dst_base/row/$1/Local/$n"
    [ "$1" = peer ] && dst="$dst_base/row/peer/$n"
    verify "$src_base/row/$1/$n" "$dst" "$row_hash"
  done
}

row_of_three() {
  local round variant took
  declare -A times=([overlap]="" [no-overlap]="" [peer]="")
  local floors="" floor
  echo "row: three folders of $row_files files each, $rounds rounds"
  generate_tree "$src_base/row-ref" "$row_files"
  row_hash="$(tree_hash "$src_base/row-ref")"
  rm -rf "$src_base/row-ref"
  for round in $(seq "$rounds"); do
    for variant in overlap no-overlap peer; do
      rm -rf "$src_base/row" "$dst_base/row"
      mkdir -p "$dst_base/row/$variant/Local" "$dst_base/row/peer"
      for n in "${row_names[@]}"; do generate_tree "$src_base/row/$variant/$n" "$row_files"; done
      settle
      if [ "$variant" = peer ]; then took="$(row_peer)"; else read -r took floor < <(row_ours "$variant"); fi
      row_verify "$variant"
      echo "round $round $variant: $took s"
      [ "$variant" = no-overlap ] && floors+="$floor "
      times[$variant]+="$took "
    done
  done
  rm -rf "$src_base/row" "$dst_base/row"
  python3 - "$row_files" "${times[overlap]}" "${times[no-overlap]}" "${times[peer]}" "$rounds" "$floors" <<'PY'
import statistics, sys
from result_lines import compared, emit, seconds
files, rounds = int(sys.argv[1]), sys.argv[5]
ours, serial, peer, floor = (statistics.median(float(t) for t in a.split()) for a in sys.argv[2:5] + sys.argv[6:7])
print(f"row of 3 x {files} files (medians): quorvane {ours:.2f} s, without overlap {serial:.2f} s, "
      f"cp -a + rm -rf + ln -s per folder {peer:.2f} s")
print(f"  overlap / without overlap {ours / serial:.2f} (goal <= 0.80: {'met' if ours / serial <= 0.8 else 'NOT met'}), "
      f"overlap / peer {ours / peer:.2f} (goal <= 0.45: {'met' if ours / peer <= 0.45 else 'NOT met'})")
print(f"  floor from the copies and deletions of the run without overlap {floor:.2f} s "
      f"({floor / serial:.2f} of it); ours {ours / floor:.2f} of the floor")
emit(f"move of three folders of {files:,} small files in one run, medians of {rounds} rounds", seconds(ours),
     "move-row", beside=f"ours without overlap {seconds(serial)}; `cp -a && rm -rf && ln -s` per folder {seconds(peer)}",
     bare=f"first copy, then the deletions back to back {seconds(floor)} ({floor / serial:.2f} of without overlap)",
     ratios=[compared("without overlap", ours / serial, ("<=", 0.8)), compared("the peer", ours / peer, ("<=", 0.45)),
             compared("the floor", ours / floor)])
PY
}

case " $parts " in *" single "*) single_folder ;; esac
case " $parts " in *" row "*) row_of_three ;; esac
