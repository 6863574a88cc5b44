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

This Wine renames a junction in two steps: its server moves the Linux link,
then the program rewrites the link's text and its `.REPARSE_POINT` entry.
A kill between them leaves a link no Windows shows (there the rename is
one step), and a later rename of it back turns the target itself into a
junction, its files hidden in a `.winelink.*` folder beside it. Such a
half-done rename is put back as it was before the rename, which is what a
kill just before the rename leaves on Windows; one case kills a `back`
there on purpose (under strace, which holds the second step).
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


REPARSE = ".REPARSE_POINT"


def link_text_name(path):
    """The name a link of this Wine's junction keeps in its text, or None."""
    try:
        text = os.readlink(path)
    except OSError:
        return None
    parts = text.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == REPARSE else None


def put_back_torn_renames(folders):
    """Links a kill left half renamed by this Wine, moved back to the name
    their text was made for (where that entry is and nothing stands); also the
    empty or links-only `.winelink.*` folders the killed second step made.
    Returns how many links went back."""
    put_back = 0
    for folder in folders:
        for name in os.listdir(folder) if os.path.isdir(folder) else ():
            path = os.path.join(folder, name)
            was = link_text_name(path)
            if was is None or was == name:
                continue
            home = [f for f in folders if os.path.lexists(os.path.join(f, REPARSE, was)) and
                    not os.path.lexists(os.path.join(f, was))]
            if len(home) != 1:
                continue
            os.rename(path, os.path.join(home[0], was))
            shutil.rmtree(os.path.join(folder, REPARSE, name), ignore_errors=True)
            put_back += 1
        for tmp in glob.glob(os.path.join(glob.escape(folder), ".winelink.*")):
            if all(os.path.islink(os.path.join(tmp, e)) for e in os.listdir(tmp)):
                shutil.rmtree(tmp)
    return put_back


def remove_entry(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.unlink(path)
    else:
        shutil.rmtree(path, ignore_errors=True)


def drives_in_use():
    """The D: folders of the Wine prefixes that running processes use."""
    return {os.path.realpath(os.path.join(p, "dosdevices", "d:")) for p in process_prefixes().values()}


def sweep_old_drives(own, idle_seconds=600):
    """Other runs' D: folders on /dev/shm that hold nothing but this test's
    target roots (or nothing), used by no running process and untouched for
    a while: each passing run leaves none, and clears what earlier runs left."""
    used = drives_in_use()
    for drive in glob.glob(f"/dev/shm/quorvane-wine-{os.getuid()}-*"):
        try:
            idle = time.time() - os.stat(drive).st_mtime
            names = os.listdir(drive)
        except OSError:
            continue
        if drive == own or drive in used or idle < idle_seconds:
            continue
        if all(n.startswith("QvCrash") for n in names):
            shutil.rmtree(drive, ignore_errors=True)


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
        self.backups = os.path.join(self.data, "Velmora", "backups")

    def clear(self):
        """Every case's folders, on C: and D:, and the program's records: what
        a run that failed (or was stopped) left does not meet the next."""
        for name in os.listdir(self.drive_d):
            remove_entry(os.path.join(self.drive_d, name))
        for name in os.listdir(self.local):
            if name.startswith(("App ", ".App ", ".winelink.")) or name in (REPARSE, "kestrun"):
                remove_entry(os.path.join(self.local, name))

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
        self.wine.clear()

    def put_back_torn_renames(self):
        return put_back_torn_renames([os.path.dirname(self.source), self.wine.backups])


def kill_and_rerun(wine, case, delay, linked):
    """The command killed after `delay`, checked, then run again to its end."""
    command = ("move", case.name, "--to", case.root) if linked else ("back", case.name)
    rc, _, _ = wine.run(*command, kill_after=delay)
    killed = rc == -signal.SIGKILL
    torn = case.put_back_torn_renames() if killed else 0
    print(f"  {case.name} {command[0]} after {delay:.3f} s: {case.state() if killed else 'finished before the kill'}"
          f"{', a junction rename this Wine tore put back' if torn else ''}", flush=True)
    return check_and_rerun(wine, case, command, linked), killed


def check_and_rerun(wine, case, command, linked):
    """After a kill: nothing lost, and the command run again ends the move."""
    lost = case.lost()
    if lost:
        return f"{command[0]}: LOSS after the kill: {len(lost)} files, e.g. {lost[:3]}"
    # Run again: its start finishes or undoes the killed step. Where that
    # step was finished already the command itself refuses (already done).
    rc, out, _ = wine.run(*command)
    problems = case.problems(linked)
    if problems:
        return f"{command[0]} again (exit {rc}): {problems}\n{out}"
    return None


def kill_inside_junction_rename(wine, case):
    """`back` killed while this Wine is between the two steps of renaming the
    junction into its backup: strace holds the second step's first call."""
    if not shutil.which("strace"):
        return "skipped: strace is not installed"
    os.makedirs(wine.backups, exist_ok=True)
    held = subprocess.Popen(["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=symlink",
                             "-e", "inject=symlink:delay_enter=30000000", wine.wine_run, wine.prefix, wine.cli,
                             "back", case.name], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        for _ in range(1200):
            if glob.glob(os.path.join(glob.escape(wine.backups), ".winelink.*")) or held.poll() is not None:
                break
            time.sleep(0.05)
        inside = glob.glob(os.path.join(glob.escape(wine.backups), ".winelink.*"))
        for pid in program_pids(wine) if inside else ():
            os.kill(pid, signal.SIGKILL)
    finally:
        # A Wine server started under strace keeps it waiting: ended after a while, with it.
        try:
            held.wait(timeout=30)
        except subprocess.TimeoutExpired:
            held.kill()
            held.wait(timeout=60)
    if not inside:
        return "skipped: this Wine renamed the junction in one step (no junctions, or another Wine)"
    torn = case.put_back_torn_renames()
    print(f"  {case.name} back killed inside the junction rename: {torn} link put back, then {case.state()}",
          flush=True)
    if torn != 1:
        return f"back killed inside the junction rename: {torn} links put back, not 1"
    return check_and_rerun(wine, case, ("back", case.name), False)


def process_prefixes():
    """{pid: the WINEPREFIX it runs in} of every process that has one."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        for var in env:
            if var.startswith(b"WINEPREFIX="):
                found[int(pid)] = os.fsdecode(var[len(b"WINEPREFIX="):])
    return found


def program_pids(wine):
    """The program's Windows processes in this prefix (not the scripts that start them)."""
    found = []
    for pid, prefix in process_prefixes().items():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0]
        except OSError:
            continue
        if prefix == wine.prefix and os.path.basename(os.fsdecode(argv0)) == os.path.basename(wine.cli):
            found.append(pid)
    return found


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
    wine.clear()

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
        for linked in (True, False):
            delay = rnd.uniform(0.0, took[linked] * 1.1)
            problem, killed = kill_and_rerun(wine, case, delay, linked)
            kills += killed
            # What failed stays to be looked at; the next run clears it first.
            if problem:
                sys.exit(f"seed {seed}: {problem}")
        case.drop()
    case = Case(wine, first + args.kills, args.files)
    rc, out, _ = wine.run("move", case.name, "--to", case.root)
    problem = f"move (exit {rc}): {case.problems(True)}\n{out}" if rc != 0 else kill_inside_junction_rename(wine, case)
    if problem and problem.startswith("skipped"):
        print(f"  the kill inside the junction rename {problem}")
    elif problem:
        sys.exit(f"seed {first + args.kills}: {problem}")
    else:
        case.drop()
    # A `cmd` a kill left behind would outlive the test: this prefix's processes end here.
    subprocess.run([wine.wine_run, wine.prefix, "wineboot", "-k"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    if kills == 0:
        sys.exit("no run was killed before its end: nothing was tried")
    # Passed: no D: folder stays on /dev/shm (the next run makes its own again).
    wine.clear()
    shutil.rmtree(wine.drive_d, ignore_errors=True)
    sweep_old_drives(wine.drive_d)
    print(f"{kills} kills of {2 * args.kills} runs, nothing lost")


if __name__ == "__main__":
    main()
