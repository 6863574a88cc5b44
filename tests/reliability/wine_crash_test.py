#!/usr/bin/env python3
"""The Windows program killed under Wine: `quorvane-cli.exe move` of a folder
from C: to D: (another Linux file system, so the move copies), and its `back`,
each killed at a seeded random moment like a power cut ends a process. After
each kill every original file must be whole somewhere a user can find it; the
same command run again (which first finishes or rolls back the interrupted
step from its journal) must end with the junction in place, then with the
folder at its old path, every file whole, nothing left aside.

    wine_crash_test.py WINE_RUN PREFIX CLI_EXE [--kills N] [--seed S]

Exit 0 when nothing was lost; a loss prints the seed that reproduces it.
"""
import argparse
import glob
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from crash_test import AWAY_MARKS, file_hash, make_tree


def away_folders(*bases):
    """Staging folders, backups and folders set aside anywhere under bases
    (not inside the hidden folders this Wine keeps beside its junctions)."""
    found = []
    for base in bases:
        for dirpath, dirnames, _ in os.walk(base):
            dirnames[:] = [d for d in dirnames if d != ".REPARSE_POINT"]
            found += [os.path.join(dirpath, d) for d in dirnames if any(m in d for m in AWAY_MARKS)]
    return found


class Prefix:
    """The Wine prefix the program runs in: its LOCALAPPDATA and its drive D:."""

    def __init__(self, wine_run, prefix, cli):
        self.wine_run, self.prefix, self.cli = wine_run, os.path.abspath(prefix), cli
        subprocess.run([wine_run, self.prefix, "cmd", "/c", "exit", "0"], check=True, timeout=300,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        users = [u for u in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*")) if
                 os.path.basename(u) != "Public"]
        self.local = os.path.join(users[0], "AppData", "Local")
        self.drive_d = os.path.realpath(os.path.join(self.prefix, "dosdevices", "d:"))
        self.data = os.path.join(self.local, "kestrun")
        self.drives = {"c": os.path.join(self.prefix, "drive_c"), "d": self.drive_d}

    def linux_path(self, windows):
        """Where a path the program wrote (C:\\... or D:\\...) is on this side."""
        drive, _, rest = windows.partition(":\\")
        return os.path.join(self.drives[drive.lower()], *rest.split("\\"))

    def kept_copies(self):
        """The old copies the program lists to delete at a later start (when it
        could not prove them its own: this Wine's creation times move)."""
        folder = os.path.join(self.data, "Velmora", "cache", "journal")
        kept = set()
        for entry in glob.glob(os.path.join(folder, "kept_*.json")):
            try:
                with open(entry, encoding="utf-8") as f:
                    record = json.load(f)
            except (OSError, ValueError):
                continue
            kept.update(self.linux_path(record[k]) for k in ("backup", "target") if record.get(k))
        return kept

    def start(self, *args, out):
        """The program started; returns once Wine runs it (the script before
        it sets the prefix up, which a kill must not hit instead)."""
        p = subprocess.Popen([self.wine_run, self.prefix, self.cli, *args], stdin=subprocess.DEVNULL,
                             stdout=out, stderr=subprocess.STDOUT)
        shell = os.readlink(f"/proc/{p.pid}/exe")
        for _ in range(3000):
            try:
                if os.readlink(f"/proc/{p.pid}/exe") != shell:
                    break
            except OSError:
                break
            time.sleep(0.005)
        return p

    def run(self, *args, kill_after=None):
        # Output to a file, not a pipe: a child the kill leaves behind (the
        # `cmd` that makes the junction) keeps what it inherited open.
        with tempfile.TemporaryFile() as out:
            p = self.start(*args, out=out)
            started = time.monotonic()
            if kill_after is not None:
                try:
                    p.wait(timeout=kill_after)
                except subprocess.TimeoutExpired:
                    p.send_signal(signal.SIGKILL)
            p.wait(timeout=600)
            took = time.monotonic() - started
            out.seek(0)
            return p.returncode, out.read().decode(errors="replace"), took


class Case:
    """One folder of LOCALAPPDATA and the target root on D: it moves to."""

    def __init__(self, wine, seed, files):
        self.wine = wine
        self.name = f"App {seed}"
        self.source = os.path.join(wine.local, self.name)
        self.root = f"D:\\QvCrash{seed}"
        self.target = os.path.join(wine.drive_d, f"QvCrash{seed}", "Local", self.name)
        self.want = make_tree(self.source, random.Random(seed), files)

    def lost(self):
        roots = [self.source, self.target] + away_folders(self.wine.local, self.wine.drive_d)
        return [rel for rel, h in self.want.items()
                if not any(file_hash(os.path.join(r, rel)) == h for r in roots)]

    def whole_at(self, place):
        return all(file_hash(os.path.join(place, rel)) == h for rel, h in self.want.items())

    def problems(self, linked):
        """What differs from the end state: the junction to the target, or the folder back home."""
        found = []
        if linked and not (os.path.islink(self.source) and os.path.samefile(self.source, self.target)):
            found.append("the old path is not a junction to the target")
        if not linked and (os.path.islink(self.source) or not os.path.isdir(self.source)):
            found.append("the old path is not a folder")
        if not self.whole_at(self.source):
            found.append("a file differs at the old path")
        kept = self.wine.kept_copies()
        left = [a for a in away_folders(self.wine.local, self.wine.drive_d) if a not in kept]
        if left:
            found.append(f"left behind, named nowhere: {left}")
        return found

    def state(self):
        """What a kill left, as a short label."""
        src = "junction" if os.path.islink(self.source) else "folder" if os.path.isdir(self.source) else "absent"
        parts = [f"source={src}"] + [what for what, there in (("target", os.path.isdir(self.target)),
                                                             ("staging", os.path.isdir(self.target + ".partial")))
                                     if there]
        aside = len(away_folders(self.wine.local, self.wine.drive_d))
        return ", ".join(parts + ([f"{aside} aside"] if aside else []))

    def drop(self):
        """The case's folders and the program's records of them: the next case starts clean."""
        for place in (self.source, os.path.dirname(os.path.dirname(self.target)), self.wine.data):
            if os.path.islink(place):
                os.unlink(place)
            shutil.rmtree(place, ignore_errors=True)


def kill_and_rerun(wine, case, delay, linked):
    """The command killed after `delay`, checked, then run again to its end."""
    command = ("move", case.name, "--to", case.root) if linked else ("back", case.name)
    rc, _, _ = wine.run(*command, kill_after=delay)
    killed = rc == -signal.SIGKILL
    print(f"  {case.name} {command[0]} after {delay:.3f} s: {case.state() if killed else 'finished before the kill'}",
          flush=True)
    lost = case.lost()
    if lost:
        return f"{command[0]}: LOSS after the kill: {len(lost)} files, e.g. {lost[:3]}", killed
    # Run again: its start finishes or undoes the killed step. Where that
    # step was finished already the command itself refuses (already done).
    rc, out, _ = wine.run(*command)
    problems = case.problems(linked)
    if problems:
        return f"{command[0]} again (exit {rc}): {problems}\n{out}", killed
    return None, killed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wine_run")
    ap.add_argument("prefix")
    ap.add_argument("cli")
    ap.add_argument("--kills", type=int, default=8, help="kills of each command")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--files", type=int, default=150)
    args = ap.parse_args()
    wine = Prefix(args.wine_run, args.prefix, args.cli)
    if os.stat(wine.drive_d).st_dev == os.stat(wine.local).st_dev:
        sys.exit("drive D: is on the file system of C:: the move would rename, not copy")

    # One uninterrupted move and move back: how long each takes here.
    case = Case(wine, 0, args.files)
    took = {}
    for linked, command in ((True, ("move", case.name, "--to", case.root)), (False, ("back", case.name))):
        rc, out, took[linked] = wine.run(*command)
        if rc != 0 or case.problems(linked):
            sys.exit(f"an uninterrupted {command[0]} does not finish (exit {rc}): {case.problems(linked)}\n{out}")
    case.drop()
    print(f"move {took[True]:.2f} s, back {took[False]:.2f} s", flush=True)

    first = args.seed if args.seed is not None else random.randrange(1 << 30)
    kills = 0
    for n in range(args.kills):
        seed = first + n
        rnd = random.Random(seed)
        case = Case(wine, seed, args.files)
        try:
            for linked in (True, False):
                delay = rnd.uniform(0.0, took[linked] * 1.1)
                problem, killed = kill_and_rerun(wine, case, delay, linked)
                kills += killed
                if problem:
                    sys.exit(f"seed {seed}: {problem}")
        finally:
            case.drop()
    # A `cmd` a kill left behind would outlive the test: this prefix's processes end here.
    subprocess.run([wine.wine_run, wine.prefix, "wineboot", "-k"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    if kills == 0:
        sys.exit("no run was killed before its end: nothing was tried")
    print(f"{kills} kills of {2 * args.kills} runs, nothing lost")


if __name__ == "__main__":
    main()
