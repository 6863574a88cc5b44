#!/usr/bin/env bash
# Copy speed beside cp -a, rsync -a and tar c | tar x, in one run, from the
# build tree (ext4) to /dev/shm (tmpfs), on two generated trees:
#   large: 6 files of 150 MB of random bytes (900 MB in all);
#   small: 150,000 files of ~3.5 KB average, 12 levels deep, with 50 links
#          (gen_tree.py, deterministic);
#   sparse: one 1 GiB file holding 4 KiB of data, beside cp -a --sparse=always
#          (time and the space the copy takes at the target).
# The small tree is also copied by the bare copier (bench/bare_copier: the
# system calls the job needs, one thread), the yardstick of the sequential copy.
# System calls per small file are counted with strace -c -f when it is
# installed, for ours, the bare copier and cp -a.
# The trees are made once and kept in $QV_COPY_TREE. The page cache is warmed
# for every tool alike; each tool copies $QV_COPY_RUNS times into a fresh
# destination and its best time counts. Ours: the copy's own time as the
# driver reports it (its file count beforehand is not timed); others: the
# process's wall time. Every copy is compared with the source (contents and
# link targets); ours also for file modes and exact modification times and
# folder modes.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bench="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
bare="${QV_BARE_COPIER:-$(dirname "$bench")/bare-copier}"
tree="${QV_COPY_TREE:-$here/../build/bench-copy-tree}"
runs="${QV_COPY_RUNS:-3}"
work="$(mktemp -d)"
shm="$(mktemp -d /dev/shm/quorvane-copy.XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT
# result_lines.py from here, without leaving compiled copies in the source tree.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1

[ -x "$bench" ] || { echo "missing $bench (make build)" >&2; exit 1; }
[ -x "$bare" ] || { echo "missing $bare (make build)" >&2; exit 1; }

shape="v1 large:6x150000000/s1 small:150000/12/16384/s3/l50"
if [ "$(cat "$tree/.shape" 2>/dev/null)" != "$shape" ]; then
  echo "generating trees in $tree (once) ..."
  rm -rf "$tree"
  mkdir -p "$tree/large"
  python3 - "$tree/large" <<'EOF2'
import os, random, sys
for i in range(6):
    rng = random.Random(i + 1)
    with open(os.path.join(sys.argv[1], f"part{i}.bin"), "wb") as f:
        left = 150_000_000
        while left:
            n = min(left, 1 << 24)
            f.write(rng.randbytes(n))
            left -= n
EOF2
  python3 "$here/gen_tree.py" "$tree/small" --files 150000 --folders 1 --depth 12 --content random \
    --max-size 16384 --seed 3 --links 50 >/dev/null
  echo "$shape" >"$tree/.shape"
fi
python3 -m result_lines base "source of the copy" "$tree"
python3 -m result_lines base "target of the copy" "$shm"

# best_of NAME SETUP COMMAND...: best seconds and the peak RSS (KiB) of that run.
# A command printing JSON with "seconds" is timed by that figure.
best_of() {
  local name="$1" setup="$2"
  shift 2
  QV_RSS_FILE="$work/rss" python3 - "$runs" "$setup" "$@" >"$work/$name.time" <<'EOF2'
import json, os, subprocess, sys, time
runs, setup, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
rss_file = os.environ["QV_RSS_FILE"]
best = None
for _ in range(runs):
    subprocess.run(setup, shell=True, check=True)
    start = time.perf_counter()
    # GNU time (package time) reports the peak of the command itself, not of
    # this forked interpreter; without it the peak is not shown.
    timer = ["/usr/bin/time", "-f", "%M", "-o", rss_file] if os.access("/usr/bin/time", os.X_OK) else []
    proc = subprocess.run(timer + cmd, capture_output=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed: {proc.stderr.decode(errors='replace')}")
    if proc.stdout.startswith(b"{"):
        elapsed = json.loads(proc.stdout)["seconds"]
    rss = int(open(rss_file).read().split()[-1]) if timer else -1
    if best is None or elapsed < best[0]:
        best = (elapsed, rss)
print(f"{best[0]:.4f} {best[1]}")
EOF2
}

# Types, modes and link targets of everything; sizes and exact times of files.
# Folder times are not carried over by our copy, so they are left out.
listing() {
  (cd "$1" && find . -mindepth 1 \( -type f -printf 'f %P %m %s %T@\n' \) -o \( -type d -printf 'd %P %m\n' \) \
    -o \( -type l -printf 'l %P %l\n' \) | LC_ALL=C sort)
}

# verify NAME SRC DST WITH_METADATA
verify() {
  if ! diff -r --no-dereference -q "$2" "$3" >"$work/$1.diff" 2>&1; then
    echo "COPY CHECK FAILED ($1): $(head -3 "$work/$1.diff")"
    return 1
  fi
  if [ "$4" = yes ] && ! diff <(listing "$2") <(listing "$3") >"$work/$1.meta" 2>&1; then
    echo "METADATA CHECK FAILED ($1): $(head -3 "$work/$1.meta")"
    return 1
  fi
}

status=0
for set in large small; do
  src="$tree/$set"
  dst="$shm/$set"
  # Warm the source for everyone alike: names, inodes and contents.
  find "$src" -type f -print0 | xargs -0 cat >/dev/null
  fresh="rm -rf '$dst'"
  best_of "$set.ours" "$fresh" "$bench" copy "$src" "$dst"
  verify "$set.ours" "$src" "$dst" yes || status=1
  best_of "$set.ours2" "$fresh" "$bench" copy "$src" "$dst" --workers 2
  verify "$set.ours2" "$src" "$dst" yes || status=1
  if [ "$set" = small ]; then
    best_of "$set.bare" "$fresh" "$bare" "$src" "$dst"
    verify "$set.bare" "$src" "$dst" no || status=1
  fi
  best_of "$set.cp" "$fresh" cp -a "$src" "$dst"
  verify "$set.cp" "$src" "$dst" no || status=1
  if command -v rsync >/dev/null; then
    best_of "$set.rsync" "$fresh" rsync -a "$src/" "$dst/"
    verify "$set.rsync" "$src" "$dst" no || status=1
  fi
  best_of "$set.tar" "$fresh && mkdir '$dst'" bash -c 'tar -C "$1" -cf - . | tar -C "$2" -xf -' tar "$src" "$dst"
  verify "$set.tar" "$src" "$dst" no || status=1
  rm -rf "$dst"
  "$bench" copy "$src" "$dst" >"$work/$set.json"
  rm -rf "$dst"
done

# System calls per small file on a fresh destination, counted by strace (one
# run of each, with one and two workers; the copy's total over its file count).
if command -v strace >/dev/null; then
  for w in 1 2; do
    rm -rf "$shm/small"
    strace -c -f -o "$work/small.strace$w" "$bench" copy "$tree/small" "$shm/small" --workers "$w" >/dev/null
    awk '$NF == "total" { print $4 }' "$work/small.strace$w" >"$work/small.calls$w"
  done
  for tool in bare cp; do
    rm -rf "$shm/small"
    if [ "$tool" = bare ]; then
      strace -c -f -o "$work/small.strace.$tool" "$bare" "$tree/small" "$shm/small" >/dev/null
    else
      strace -c -f -o "$work/small.strace.$tool" cp -a "$tree/small" "$shm/small"
    fi
    awk '$NF == "total" { print $4 }' "$work/small.strace.$tool" >"$work/small.calls.$tool"
  done
  rm -rf "$shm/small"
fi

# A 1 GiB sparse file holding 4 KiB of data: time and the blocks the copy takes.
sparse="$work/sparse"
mkdir -p "$sparse"
truncate -s 1G "$sparse/hollow.bin"
printf 'data%.0s' $(seq 1024) | dd of="$sparse/hollow.bin" bs=4096 seek=1000 conv=notrunc status=none
for tool in ours cp; do
  rm -rf "$shm/sparse"
  if [ "$tool" = ours ]; then
    best_of sparse.ours "rm -rf '$shm/sparse'" "$bench" copy "$sparse" "$shm/sparse"
  else
    best_of sparse.cp "rm -rf '$shm/sparse'" cp -a --sparse=always "$sparse" "$shm/sparse"
  fi
  cmp "$sparse/hollow.bin" "$shm/sparse/hollow.bin" || { echo "COPY CHECK FAILED (sparse.$tool)"; status=1; }
  du -k "$shm/sparse/hollow.bin" | cut -f1 >"$work/sparse.$tool.kib"
done
rm -rf "$shm/sparse"

python3 - "$work" "$runs" <<'EOF2'
import json, os, sys
from result_lines import compared, emit, seconds
work, runs = sys.argv[1:3]
def t(name):
    if not os.path.exists(f"{work}/{name}.time"):
        return None
    secs, rss = open(f"{work}/{name}.time").read().split()
    return float(secs), int(rss)
goals = {"large": (1.1, 0.75), "small": (0.3, 0.2)}
def emit_rows(s, info, ours):
    what = {"large": f"{info['files']} files of 150 MB", "small": f"{info['files']:,} small files"}[s]
    others = [(label, t(f"{s}.{name}")) for label, name in (("`cp -a`", "cp"), ("`rsync -a`", "rsync"),
                                                             ("`tar c` into `tar x`", "tar"))]
    beside = "; ".join(f"{label} {seconds(r[0])}" for label, r in others if r)
    cp = t(f"{s}.cp")[0]
    bare = t(f"{s}.bare")
    for workers, name, goal in ((1, "ours", goals[s][0]), (2, "ours2", goals[s][1])):
        mine = t(f"{s}.{name}")[0]
        how = "sequential" if workers == 1 else "2 workers"
        ratios = [compared("`cp -a`", mine / cp, ("<=", goal))]
        limit = ""
        # The bare copier runs on one thread: the sequential copy's yardstick.
        if bare and workers == 1:
            limit = f"bare copier {seconds(bare[0])}"
            ratios.insert(0, compared("the bare copier", mine / bare[0], ("<=", 1.2)))
        emit(f"copy of {what}, {how}, ext4 to tmpfs, best of {runs}", seconds(mine), f"copy-{s}",
             beside=beside, bare=limit, ratios=ratios)
for s in ("large", "small"):
    info = json.load(open(f"{work}/{s}.json"))
    print(f"{s}: {info['files']} files, {info['bytes']} bytes")
    print(f"  {'tool':30} {'seconds':>8} {'peak RSS MiB':>13} {'ours / tool':>12}")
    ours = t(f"{s}.ours")[0]
    for label, name in (("quorvane copy (sequential)", "ours"), ("quorvane copy --workers 2", "ours2"),
                        ("bare copier", "bare"), ("cp -a", "cp"), ("rsync -a", "rsync"), ("tar c | tar x", "tar")):
        r = t(f"{s}.{name}")
        if r is None:
            print(f"  {label:30} {'(not installed)':>8}")
            continue
        ratio = "" if name.startswith("ours") else f"{ours / r[0]:.2f}"
        rss = "n/a" if r[1] < 0 else f"{r[1] / 1024:.1f}"
        print(f"  {label:30} {r[0]:8.3f} {rss:>13} {ratio:>12}")
    cp, par = t(f"{s}.cp")[0], t(f"{s}.ours2")[0]
    seq_goal, par_goal = goals[s]
    print(f"  goals: sequential <= {seq_goal}x cp -a: {ours / cp:.2f}x {'met' if ours <= seq_goal * cp else 'MISSED'}; "
          f"2 workers <= {par_goal}x cp -a: {par / cp:.2f}x {'met' if par <= par_goal * cp else 'MISSED'}")
    emit_rows(s, info, ours)
    if s == "small" and os.path.exists(f"{work}/small.calls1"):
        per_file = lambda name: int(open(f"{work}/small.{name}").read() or 0) / info["files"]
        peers = f"`cp -a` {per_file('calls.cp'):.2f}; the bare copier {per_file('calls.bare'):.2f}"
        for w in (1, 2):
            calls = per_file(f"calls{w}")
            print(f"  system calls per file, {w} worker(s): {calls:.2f} (goal <= 9; {peers})")
            emit(f"system calls per small file, {w} worker{'s' if w > 1 else ''}, fresh target (`strace -c -f`)",
                 f"{calls:.2f}", "copy-small", beside=peers, ratios=[compared("", calls, ("<=", 9))])
print("sparse: 1 GiB file, 4 KiB of data")
sparse = {}
for label, name in (("quorvane copy", "ours"), ("cp -a --sparse=always", "cp")):
    secs = t(f"sparse.{name}")[0]
    kib = open(f"{work}/sparse.{name}.kib").read().strip()
    print(f"  {label:30} {secs:8.3f} s {kib:>10} KiB at the target")
    sparse[name] = f"{secs:.3f} s, {kib} KiB at the target"
emit(f"copy of a 1 GiB sparse file holding 4 KiB, best of {runs}", sparse["ours"], "copy-sparse",
     beside=f"`cp -a --sparse=always` {sparse['cp']}")
EOF2
[ $status -eq 0 ] && echo "copies: identical to their source (ours also in modes and times)"
exit $status
