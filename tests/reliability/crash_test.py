#!/usr/bin/env python3
"""Kills `quorvane-bench move` with SIGKILL at seeded random moments on each
road, then checks by content hash that every original file is still whole
somewhere a user can find it, and that running the move again (which first
finishes or rolls back the interrupted move from its journal) finishes it
with nothing left aside. The `overlap` road is a run of three folders, whose
old copies are deleted while the next folder copies: there every old copy a
kill leaves must be named in the journal, so the next start deletes it.

    crash_test.py BENCH [--kills N] [--seed S] [--shm DIR] [--disk DIR]

Exit 0 when nothing was lost; a loss prints the seed that reproduces it.
"""
import argparse
import collections
import hashlib
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROADS = ("rename", "staged_copy", "incremental", "overlap")
OVERLAP_FOLDERS = ("App A", "App B", "App C")
AWAY_MARKS = (".velmora_bak_", ".velmora_new_", ".partial")
FINISHED = "finished before the kill"
NOT_KILLS = (FINISHED,)


def make_tree(root, rnd, files):
    """A few folders of files from empty to 192 KiB; returns {rel: sha256}."""
    want = {}
    for i in range(files):
        rel = os.path.join(f"d{i % 7}", f"s{i % 3}", f"f{i:04d}.bin")
        data = rnd.randbytes(rnd.choice((0, 1, 700, 4096, 65536, 196608)))
        os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)
        want[rel] = hashlib.sha256(data).hexdigest()
    return want


def file_hash(path):
    try:
        with open(path, "rb") as f:
            return hashlib.file_digest(f, "sha256").hexdigest()
    except OSError:
        return None


def away_folders(*bases):
    """Staging folders, backups and folders set aside anywhere under bases."""
    found = []
    for base in bases:
        for dirpath, dirnames, _ in os.walk(base):
            for d in dirnames:
                if any(m in d for m in AWAY_MARKS):
                    found.append(os.path.join(dirpath, d))
    return found


def missing_files(want, roots):
    """The originals not found whole under any of roots (relative path + hash)."""
    return [rel for rel, h in want.items() if not any(file_hash(os.path.join(r, rel)) == h for r in roots)]


def birth_time(path):
    """When the folder was made, in nanoseconds, as the program records it
    (os.stat has no birth time on Linux): a copy is known by it."""
    out = subprocess.run(["stat", "-c", "%.9W", path], check=True, capture_output=True, text=True).stdout.strip()
    seconds, _, nanos = out.partition(".")
    return int(seconds) * 1_000_000_000 + int(nanos or 0)


def record_own_copy(xdg, source, target, staging):
    """The journal record an earlier attempt leaves when its link failed: the
    target is this folder's own copy, the only kind a move resumes."""
    folder = os.path.join(xdg, "kestrun", "Velmora", "cache", "journal")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    h = 14695981039346656037
    for b in os.fsencode(source):
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    st = os.lstat(target)
    record = {"version": 1, "direction": "out", "step": "copied", "source": source, "target": target,
              "staging": staging, "backup": "", "renamed": False, "stamp": 0,
              "target_id": {"device": st.st_dev, "inode": st.st_ino, "born": birth_time(target)}}
    path = os.path.join(folder, f"move_{h:016x}.json")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(record, f)


class Case:
    """One sandbox: a source folder, a kind root, a private TMPDIR and log home."""

    def __init__(self, disk, shm, road, rnd, files):
        self.road = road
        self.names = OVERLAP_FOLDERS if road == "overlap" else ("App Data",)
        self.home = tempfile.mkdtemp(prefix="qv-crash-", dir=disk)
        self.far = tempfile.mkdtemp(prefix="qv-crash-", dir=shm if road != "rename" else disk)
        self.kind_root = os.path.join(self.far, "Local")
        self.sources = [os.path.join(self.home, "Local", n) for n in self.names]
        self.targets = [os.path.join(self.kind_root, n) for n in self.names]
        self.source, self.target = self.sources[0], self.targets[0]
        os.makedirs(os.path.join(self.home, "tmp"), mode=0o700)
        self.wants = [make_tree(src, rnd, files) for src in self.sources]
        self.want = self.wants[0]
        os.makedirs(self.kind_root)
        if road == "incremental":
            # Half the files already there, one of them stale.
            shutil.copytree(self.source, self.target, ignore=lambda d, names: names[::2])
            stale = next(os.path.join(d, names[0]) for d, _, names in os.walk(self.target) if names)
            with open(stale, "ab") as f:
                f.write(b"stale")
            record_own_copy(os.path.join(self.home, "xdg"), self.source, self.target, self.target + ".partial")

    def env(self):
        e = dict(os.environ)
        e.update(TMPDIR=os.path.join(self.home, "tmp"), XDG_DATA_HOME=os.path.join(self.home, "xdg"),
                 ASAN_OPTIONS="detect_leaks=0")
        return e

    def log_text(self):
        path = os.path.join(self.home, "xdg", "kestrun", "Velmora", "cache", "logs", "velmora.log")
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def state(self):
        """What a kill left, as a short label (the kind of kill point)."""
        parts = []
        for source, target in zip(self.sources, self.targets):
            if os.path.islink(source):
                src = "link"
            elif os.path.isdir(source):
                src = "folder"
            else:
                src = "absent"
            part = f"source={src}"
            if os.path.isdir(target):
                part += " target"
            if os.path.isdir(target + ".partial"):
                part += " staging"
            parts.append(part)
        backups = sum(".velmora_bak_" in a for a in away_folders(self.home))
        if backups:
            parts.append("backup" if backups == 1 else f"{backups} backups")
        return ", ".join(parts)

    def lost(self):
        away = away_folders(self.home, self.far)
        return [f"{name}/{rel}" for name, source, target, want in zip(self.names, self.sources, self.targets, self.wants)
                for rel in missing_files(want, [source, target] + away)]

    def journal_paths(self):
        """Every path the journal's records and kept-copy entries name."""
        folder = os.path.join(self.home, "xdg", "kestrun", "Velmora", "cache", "journal")
        named = set()
        for entry in os.listdir(folder) if os.path.isdir(folder) else ():
            try:
                with open(os.path.join(folder, entry), encoding="utf-8") as f:
                    record = json.load(f)
            except (OSError, ValueError):
                continue
            named.update(record.get(k) for k in ("backup", "target", "staging") if record.get(k))
        return named

    def forgotten(self):
        """Old copies (backups) a kill left that no journal entry names."""
        named = self.journal_paths()
        return [a for a in away_folders(self.home) if ".velmora_bak_" in a and a not in named]

    def finished(self):
        """Each old path a link to its target, data identical, nothing left aside."""
        problems = []
        for name, source, target, want in zip(self.names, self.sources, self.targets, self.wants):
            if not (os.path.islink(source) and os.path.samefile(source, target)):
                problems.append(f"{name}: old path is not a link to the target")
            if missing_files(want, [target]):
                problems.append(f"{name}: target differs from the original")
        left = away_folders(self.home, self.far)
        if left:
            problems.append(f"left behind: {left}")
        return problems

    def drop(self):
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.far, ignore_errors=True)


def run_move(bench, case, kill_after=None):
    cmd = [bench, "move", *case.sources, case.kind_root]
    p = subprocess.Popen(cmd, env=case.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if kill_after is not None:
        try:
            p.wait(timeout=kill_after)
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGKILL)
    out, err = p.communicate()
    return p.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def timing(bench, args, road, rnd):
    case = Case(args.disk, args.shm, road, rnd, args.files)
    started = time.monotonic()
    rc, out, err = run_move(bench, case)
    took = time.monotonic() - started
    problems = case.finished() if rc == 0 else [f"exit {rc}: {err.strip()}"]
    case.drop()
    if problems:
        sys.exit(f"road {road}: an uninterrupted move does not finish: {problems}")
    if json.loads(out).get("road") != (road if road != "overlap" else "staged_copy"):
        sys.exit(f"road {road}: the move took road {out}")
    return took


def one_kill(bench, args, road, seed, took, tally):
    """None, or what went wrong; timing varies between runs, so the delay is told too.

    `took` holds the length of a whole run and learns from each run that ended
    before its kill: on a machine whose load falls, the first measure is too long."""
    rnd = random.Random(seed)
    case = Case(args.disk, args.shm, road, rnd, args.files)
    try:
        delay = rnd.uniform(0.0, took[0] * 1.1) if args.delay is None else args.delay
        problem = kill_and_rerun(bench, case, delay, tally[road], took)
        return problem and f"{problem} (killed after {delay:.4f} s; --delay {delay:.4f} to retry)"
    finally:
        case.drop()


def kill_and_rerun(bench, case, delay, tally, took):
    started = time.monotonic()
    rc, _, _ = run_move(bench, case, kill_after=delay)
    kind = case.state() if rc == -signal.SIGKILL else FINISHED
    if kind == FINISHED:
        took[0] = time.monotonic() - started
    tally[kind] += 1
    print(f"  {case.road} after {delay:.4f} s: {kind}", flush=True)
    lost = case.lost()
    if lost:
        return f"LOSS after kill ({kind}): {len(lost)} files, e.g. {lost[:3]}"
    forgotten = case.forgotten()
    if forgotten:
        return f"old copy named nowhere after kill ({kind}): {forgotten}"
    rc, _, err = run_move(bench, case)
    if rc == 0:
        problems = case.finished()
        return f"rerun reported success but: {problems}" if problems else None
    lost = case.lost()
    what = f"LOSS after rerun: {lost[:3]}" if lost else "rerun failed"
    return f"{what} ({kind}): {err.strip()}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--kills", type=int, default=210, help="kill points in all, spread over the roads")
    ap.add_argument("--seed", type=int, default=None, help="one run of this seed only (to reproduce)")
    ap.add_argument("--road", choices=ROADS, default=None)
    ap.add_argument("--delay", type=float, default=None, help="kill after this many seconds (with --seed)")
    ap.add_argument("--files", type=int, default=120)
    ap.add_argument("--shm", default="/dev/shm")
    ap.add_argument("--disk", default=os.environ.get("QV_CRASH_DISK", os.getcwd()))
    args = ap.parse_args()
    # XDG ignores a relative data home, and the journal names folders by full path.
    args.disk, args.shm = os.path.abspath(args.disk), os.path.abspath(args.shm)
    if os.stat(args.shm).st_dev == os.stat(args.disk).st_dev:
        sys.exit(f"{args.shm} and {args.disk} are one file system; the staged road needs two")

    roads = (args.road,) if args.road else ROADS
    base_seed = args.seed if args.seed is not None else int(os.environ.get("QV_CRASH_SEED", "1"))
    rounds = 1 if args.seed is not None else max(1, -(-args.kills // len(roads)))
    tally = {r: collections.Counter() for r in roads}
    failures = []
    for road in roads:
        took = [timing(args.bench, args, road, random.Random(base_seed))]
        # Runs the move finished before the kill are not kill points: go on
        # until there are enough real ones (at most six times as many runs).
        for i in range(rounds * 6):
            if sum(n for k, n in tally[road].items() if k not in NOT_KILLS) >= rounds:
                break
            seed = base_seed if args.seed is not None else base_seed * 100000 + ROADS.index(road) * 10000 + i
            problem = one_kill(args.bench, args, road, seed, took, tally)
            if problem:
                failures.append((road, seed))
                print(f"FAIL road {road} seed {seed}: {problem}", flush=True)

    total = 0
    for road in roads:
        print(f"road {road}:")
        for kind, n in sorted(tally[road].items()):
            print(f"  {n:4d}  {kind}")
            if kind not in NOT_KILLS:
                total += n
    print(f"kill points: {total}, failures: {len(failures)}")
    if args.seed is None and total < args.kills:
        failures.append(("all", f"only {total} kill points"))
    for road, seed in failures:
        print(f"  reproduce: {sys.argv[0]} {args.bench} --road {road} --seed {seed} [--delay D]")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
