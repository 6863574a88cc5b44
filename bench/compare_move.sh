#!/usr/bin/env bash
# Whole relocation of a folder of many small files across two file systems:
# quorvane-bench move against `cp -a SRC DST && rm -rf SRC && ln -s DST SRC`.
# The data is hashed before and after, read through the new link.
#
#   QV_BENCH           the benchmark driver (default: build/release/bin/quorvane-bench)
#   QV_MOVE_FILES      number of files (default 150000)
#   QV_MOVE_SRC_BASE   where the source trees go (default: build/bench-move, the build tree's file system)
#   QV_MOVE_DST_BASE   where the targets go (default: a folder on /dev/shm)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
files="${QV_MOVE_FILES:-150000}"
src_base="${QV_MOVE_SRC_BASE:-$here/../build/bench-move}"
dst_base="${QV_MOVE_DST_BASE:-/dev/shm/quorvane-bench-move-$$}"

source "$here/move_trees.sh"
require_driver "$bench"
mkdir -p "$src_base" "$dst_base"
src_base="$(cd "$src_base" && pwd)"
cleanup() { rm -rf "$src_base/ours" "$src_base/peer" "$dst_base"; }
trap cleanup EXIT
cleanup
mkdir -p "$src_base" "$dst_base"
require_two_file_systems "$src_base" "$dst_base"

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
python3 - "$files" "$ours" "$peer" <<'PY'
import sys
files, ours, peer = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
ratio = ours / peer
print(f"move {files} files across file systems: quorvane {ours:.2f} s, cp -a + rm -rf + ln -s {peer:.2f} s, "
      f"ratio {ratio:.2f} (goal <= 0.50: {'met' if ratio <= 0.5 else 'NOT met'})")
PY
