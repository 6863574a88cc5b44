#!/usr/bin/env bash
# Scan speed beside du, gdu and ncdu on one generated tree, in one run.
#
# Cold rows: the same scan with the page cache dropped before each run, beside
# du and a bare walker (bench/bare_walker, 2 and 8 threads), on the generated
# tree and on a real one (/usr/share as Local, /usr/lib as Roaming). Dropping
# the cache needs root; elsewhere the cold rows are skipped with a message.
#
# Tree: ~300,000 files in 40 first-level folders (32 under Local, 8 under
# Roaming), the first Local folder holding half of all files 12 levels deep,
# plus symbolic links. Generated once by gen_tree.py (deterministic) and kept
# in $QV_SCAN_TREE between runs. Page cache warmed before timing; each tool
# runs $QV_SCAN_RUNS times and its best wall time counts.
#
# Sizes: our scan sums regular-file lengths only. The check takes
# `find -type f` lengths per first-level folder as the reference, compares
# every size the scan stored in its cache (every candidate is there), and
# shows that du -b equals that sum plus the lengths of folders and links,
# which du and gdu count too.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bench="${QV_BENCH:-$here/../build/release/bin/quorvane-bench}"
walker="${QV_BARE_WALKER:-$here/../build/release/bin/bare-walker}"
tree="${QV_SCAN_TREE:-/tmp/quorvane-scan-tree}"
runs="${QV_SCAN_RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# result_lines.py from here, without leaving compiled copies in the source tree.
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1

[ -x "$bench" ] || { echo "missing $bench (make build)" >&2; exit 1; }

shape="v1 local:270000/32/12/0.5556/s1/l200 roaming:30000/8/6/0.3/s2/l20"
if [ "$(cat "$tree/.shape" 2>/dev/null)" != "$shape" ]; then
  echo "generating tree in $tree (once) ..."
  rm -rf "$tree"
  python3 "$here/gen_tree.py" "$tree/Local" --files 270000 --folders 32 --depth 12 --skew 0.5556 \
    --seed 1 --links 200 >/dev/null
  python3 "$here/gen_tree.py" "$tree/Roaming" --files 30000 --folders 8 --depth 6 --skew 0.3 \
    --seed 2 --links 20 --prefix roam >/dev/null
  echo "$shape" >"$tree/.shape"
fi
python3 -m result_lines base "source of the scan" "$tree"

export LOCALAPPDATA="$tree/Local" APPDATA="$tree/Roaming" XDG_DATA_HOME="$work/xdg"
cache="$XDG_DATA_HOME/kestrun/Velmora/cache/scan_cache.json"

# Warm the page cache (dentries and inodes) for everyone alike.
find "$tree" >/dev/null
du -s "$tree" >/dev/null

# best_of NAME SETUP COMMAND...: best wall time, with the CPU time (user +
# system) and peak RSS of that run. On a busy machine the CPU column is the
# steadier one; the wall-time goals need the cores to be free.
best_of() {
  local name="$1" setup="$2"
  shift 2
  if ! command -v "$1" >/dev/null; then
    echo "missing" >"$work/$name.time"
    return
  fi
  python3 - "$runs" "$setup" "$@" >"$work/$name.time" <<'EOF'
import os, subprocess, sys, time
runs, setup, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
best = None
for _ in range(runs):
    if setup:
        subprocess.run(setup, shell=True, check=True)
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd[0]} failed: {proc.stderr.read().decode(errors='replace')}")
    if best is None or elapsed < best[0]:
        best = (elapsed, usage.ru_maxrss, usage.ru_utime + usage.ru_stime)
print(f"{best[0]:.4f} {best[1]} {best[2]:.4f}")
EOF
}

# paired NAME PAIRS SETUP -- A... -- B...: A and B in turn, PAIRS times, each
# pair's ratio A/B taken from its two runs, so a drift of the machine's speed
# moves both sides of a ratio alike. Writes "median-ratio median-A median-B".
paired() {
  local name="$1" pairs="$2" setup="$3"
  shift 4
  python3 - "$pairs" "$setup" "$@" >"$work/$name.pair" <<'PY'
import statistics, subprocess, sys, time
pairs, setup, rest = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
split = rest.index("--")
a, b = rest[:split], rest[split + 1:]
def run(cmd):
    if setup:
        subprocess.run(setup, shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
run(a), run(b)  # warm-up, not counted
times = [(run(a), run(b)) for _ in range(pairs)]
print(f"{statistics.median(x / y for x, y in times):.4f} {statistics.median(x for x, _ in times):.4f} "
      f"{statistics.median(y for _, y in times):.4f}")
PY
}

drop_cache="rm -f '$cache'"
best_of ours "$drop_cache" "$bench" scan
best_of du "" du -s -b "$tree"/Local/* "$tree"/Roaming/*
best_of gdu "" gdu -n -p -a -c --no-prefix "$tree"
best_of ncdu "" ncdu -0 -o /dev/null "$tree"
# The yardstick: the same listings with nothing else, two threads; the scan
# beside it held to the same two processors, so both have the same cores.
two_cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
pairs=9
paired two "$pairs" "$drop_cache" -- taskset -c "$two_cpus" "$bench" scan \
  -- taskset -c "$two_cpus" "$walker" --threads 2 "$tree"/Local "$tree"/Roaming
# A full scan leaves a fresh cache; the rescan right after reuses it.
rm -f "$cache"
"$bench" scan >"$work/full.json"
cp "$cache" "$work/cache_after_full.json"
best_of rescan "" "$bench" scan
"$bench" scan >"$work/rescan.json"

# Reference sizes per first-level folder.
for d in "$tree"/Local/* "$tree"/Roaming/*; do
  files=$(find "$d" -type f -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}')
  others=$(find "$d" ! -type f -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}')
  printf '%s\t%s\t%s\n' "$d" "$files" "$others"
done >"$work/reference.tsv"
du -s -b "$tree"/Local/* "$tree"/Roaming/* >"$work/du.tsv"

python3 - "$work" "$LOCALAPPDATA" "$APPDATA" "$runs" "$pairs" <<'EOF'
import json, os, sys
from result_lines import compared, emit, seconds
work, local, roaming, runs, pairs = sys.argv[1:6]
def t(name):
    fields = open(f"{work}/{name}.time").read().split()
    if fields == ["missing"]:
        return None
    secs, rss, cpu = fields
    return float(secs), int(rss), float(cpu)
def emit_warm_rows(t, total_bytes, folders):
    ours = t("ours")[0]
    peers = [(label, t(name)) for label, name in (("`du -s -b` per folder", "du"), ("gdu", "gdu"), ("ncdu", "ncdu"))]
    peers = [(label, r[0]) for label, r in peers if r]
    goals = {"`du -s -b` per folder": ("<=", 0.5), "gdu": ("<", 1), "ncdu": ("<", 1)}
    ratios = [compared(label, ours / secs, goals[label]) for label, secs in peers]
    emit(f"warm scan, generated tree ({folders} folders, {total_bytes / 1e6:.0f} MB in ~300,000 files), "
         f"best of {runs}", seconds(ours), "scan-warm",
         beside="; ".join(f"{label} {seconds(secs)}" for label, secs in peers), ratios=ratios)
    if os.path.exists(f"{work}/two.pair"):
        ratio, two, bare = (float(x) for x in open(f"{work}/two.pair").read().split())
        emit(f"warm scan, the same tree, ours and the bare walker each held to two processors, run in turn, "
             f"medians of {pairs} pairs", seconds(two), "scan-warm-two", bare=f"2 threads {seconds(bare)}",
             ratios=[compared("the bare walker", ratio, ("<=", 1.1))])
    rescan = t("rescan")[0]
    emit(f"rescan right after, with the fresh cache, best of {runs}", seconds(rescan), "scan-rescan",
         beside=f"the full scan {seconds(ours)}", ratios=[compared("the full scan", rescan / ours, ("<=", 0.05))])

ref = {}
for line in open(f"{work}/reference.tsv"):
    path, files, others = line.rstrip("\n").split("\t")
    ref[path] = (int(files), int(others))
du = {p: int(s) for s, p in (l.rstrip("\n").split("\t") for l in open(f"{work}/du.tsv"))}
cache = json.load(open(f"{work}/cache_after_full.json"))
ours = {e["path"]: e["size"] for e in cache["entries"]}

problems = []
if set(ours) != set(ref):
    problems.append(f"candidates differ: {sorted(set(ours) ^ set(ref))[:5]}")
for p, (files, others) in ref.items():
    if ours.get(p) != files:
        problems.append(f"{p}: ours {ours.get(p)} != regular files {files}")
    if du[p] != files + others:
        problems.append(f"{p}: du {du[p]} != files {files} + folders/links {others}")

# The listed folders must follow from the reference sizes alone.
expected = []
for root, kind in ((local, "Local"), (roaming, "Roaming")):
    mine = [(p, s) for p, (s, _) in ref.items() if os.path.dirname(p) == root]
    total = sum(s for _, s in mine)
    expected += [(p, s, kind) for p, s in mine if total and s > int(total * 0.1)]
full = json.load(open(f"{work}/full.json"))
listed = [(f["path"], f["size"], f["kind"]) for f in full["folders"]]
if sorted(listed) != sorted(expected) or [s for _, s, _ in listed] != sorted((s for _, s, _ in listed), reverse=True):
    problems.append(f"listed folders differ: {listed} vs {expected}")
rescan = json.load(open(f"{work}/rescan.json"))
if rescan["folders"] != full["folders"]:
    problems.append("rescan listed other folders")

files = sum(f for f, _ in ref.values())
print(f"tree: {len(ref)} first-level folders, "
      f"{files} bytes in regular files; {full['candidates']} measured, {len(listed)} listed")
ours_s, _, ours_cpu = t("ours")
rows = [("quorvane scan (full)", "ours"), ("du -s -b per folder", "du"), ("gdu -n -a", "gdu"),
        ("ncdu -o", "ncdu"), ("quorvane rescan (fresh cache)", "rescan")]
print(f"{'tool':32} {'wall s':>8} {'CPU s':>8} {'peak RSS MiB':>13} {'ours/tool wall':>15} {'CPU':>6}")
for label, name in rows:
    if t(name) is None:
        print(f"{label:32} not installed (apt-get install {name})")
        continue
    s, rss, cpu = t(name)
    ratio = "" if name in ("ours", "rescan") else f"{ours_s / s:.2f}"
    cpu_ratio = "" if name in ("ours", "rescan") else f"{ours_cpu / cpu:.2f}"
    print(f"{label:32} {s:8.3f} {cpu:8.3f} {rss / 1024:13.1f} {ratio:>15} {cpu_ratio:>6}")
with open("/proc/loadavg") as f:
    print(f"load average during the run: {f.read().split()[0]} on {os.cpu_count()} logical processors")
def faster_than(name):
    if t(name) is None:
        return "not measured"
    return "met" if ours_s < t(name)[0] else "MISSED"
du_s, re_s = t("du")[0], t("rescan")[0]
print(f"goals: full <= 0.5x du: {ours_s / du_s:.2f}x {'met' if ours_s <= 0.5 * du_s else 'MISSED'}; "
      f"faster than ncdu: {faster_than('ncdu')}; faster than gdu: {faster_than('gdu')}; "
      f"rescan <= 5% of full: {100 * re_s / ours_s:.1f}% {'met' if re_s <= 0.05 * ours_s else 'MISSED'}")
pair = open(f"{work}/two.pair").read().split() if os.path.exists(f"{work}/two.pair") else None
if pair:
    print(f"held to two processors, in turn, medians of {pairs} pairs: quorvane scan {float(pair[1]):.3f} s, "
          f"bare walker (2 threads) {float(pair[2]):.3f} s")
print("goal: warm on two processors <= 1.1x the bare 2-thread walker (median of the pairs' ratios): "
      + (f"{float(pair[0]):.2f}x {'met' if float(pair[0]) <= 1.1 else 'MISSED'}" if pair else "not measured"))
emit_warm_rows(t, files, len(ref))
if problems:
    print("SIZE CHECK FAILED:")
    for p in problems[:20]:
        print("  " + p)
    sys.exit(1)
print("sizes: every folder equals its regular-file sum; du -b = that + folder and link lengths")
EOF

# both_roots NAME SETUP TOOL ARGS...: TOOL on $local_root, then on $roaming_root, timed as one.
both_roots() {
  local name="$1" setup="$2"
  shift 2
  if command -v "$1" >/dev/null; then
    best_of "$name" "$setup" sh -c '"$@" "$LOCAL_ROOT" && "$@" "$ROAMING_ROOT"' sh "$@"
  else
    echo "missing" >"$work/$name.time"
  fi
}

# cold_rows LABEL LOCAL ROAMING: each tool with an empty page cache.
cold_rows() {
  local label="$1" local_root="$2" roaming_root="$3"
  local drop="rm -f '$cache'; sync; echo 3 >/proc/sys/vm/drop_caches"
  export LOCAL_ROOT="$local_root" ROAMING_ROOT="$roaming_root"
  LOCALAPPDATA="$local_root" APPDATA="$roaming_root" best_of cold_ours "$drop" "$bench" scan
  best_of cold_du "$drop" du -s -b "$local_root" "$roaming_root"
  # gdu and ncdu take one folder each time.
  both_roots cold_gdu "$drop" gdu -n -p -a -c --no-prefix
  both_roots cold_ncdu "$drop" ncdu -0 -o /dev/null
  best_of cold_bare2 "$drop" "$walker" --threads 2 "$local_root" "$roaming_root"
  best_of cold_bare8 "$drop" "$walker" --threads 8 "$local_root" "$roaming_root"
  python3 - "$work" "$label" "$runs" <<'EOF2'
import sys
from result_lines import compared, emit, seconds
work, label, runs = sys.argv[1:4]
def t(name):
    fields = open(f"{work}/{name}.time").read().split()
    return None if fields == ["missing"] else [float(x) for x in fields]
ours = t("cold_ours")
print(f"cold, {label}:")
print(f"  {'tool':30} {'wall s':>8} {'CPU s':>8} {'ours/tool wall':>15}")
for row, name in (("quorvane scan (full)", "cold_ours"), ("du -s -b", "cold_du"), ("gdu -n -a", "cold_gdu"),
                  ("ncdu -o", "cold_ncdu"), ("bare walker, 2 threads", "cold_bare2"),
                  ("bare walker, 8 threads", "cold_bare8")):
    if t(name) is None:
        print(f"  {row:30} not installed")
        continue
    s, _, cpu = t(name)
    ratio = "" if name == "cold_ours" else f"{ours[0] / s:.2f}"
    print(f"  {row:30} {s:8.3f} {cpu:8.3f} {ratio:>15}")
bare8 = t("cold_bare8")[0]
print(f"  goal: cold <= 1.1x the bare 8-thread walker: {ours[0] / bare8:.2f}x "
      f"{'met' if ours[0] <= 1.1 * bare8 else 'MISSED'}")
peers = [(row, t(name)) for row, name in (("`du -s -b`", "cold_du"), ("gdu", "cold_gdu"), ("ncdu", "cold_ncdu"))]
peers = [(row, r[0]) for row, r in peers if r]
emit(f"cold scan (page cache dropped), {label}, best of {runs}", seconds(ours[0]), "scan-cold",
     beside="; ".join(f"{row} {seconds(secs)}" for row, secs in peers),
     bare=f"2 threads {seconds(t('cold_bare2')[0])}; 8 threads {seconds(bare8)}",
     ratios=[compared(row, ours[0] / secs) for row, secs in peers[:1]]
            + [compared("the bare walker (8 threads)", ours[0] / bare8, ("<=", 1.1))])
EOF2
}

if [ "$(id -u)" != 0 ] || ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
  echo "cold rows skipped: dropping the page cache (/proc/sys/vm/drop_caches) is not permitted here; run as root"
  python3 -m result_lines note "cold rows skipped: dropping the page cache is not permitted here (run as root)"
  exit 0
fi
[ -x "$walker" ] || { echo "missing $walker (cmake --build --preset release --target bare-walker)" >&2; exit 1; }
cold_rows "generated tree" "$tree/Local" "$tree/Roaming"
cold_rows "/usr/share as Local, /usr/lib as Roaming" /usr/share /usr/lib
