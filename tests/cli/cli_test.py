#!/usr/bin/env python3
"""quorvane-cli end to end, on real folders: roots and their program data in
a folder of the build tree's disk, the target root on /dev/shm (another file
system, so moves copy). Usage: cli_test.py QUORVANE_CLI DISK_DIR [TestCase...]"""

import base64
import fcntl
import hashlib
import json
import os
import pty
import shutil
import signal
import subprocess
import struct
import sys
import termios
import unicodedata
import tempfile
import time
import unittest

CLI = ""
DISK = ""


def tree_state(root):
    """Every entry below `root` (links not followed): kind, and a hash of each file."""
    state = {}
    if not os.path.lexists(root):
        return state
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                state[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                state[rel] = ("dir", os.stat(path).st_mode & 0o7777)
            else:
                with open(path, "rb") as f:
                    state[rel] = ("file", hashlib.sha256(f.read()).hexdigest())
    return state


def make_tree(root, files, size):
    for i in range(files):
        path = os.path.join(root, f"d{i % 4}", f"sub{i % 3}", f"f{i}.bin")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(os.urandom(size))


def on_terminal(args, env, columns=None):
    """The program run on a pseudo-terminal (`columns` wide when given): its exit status and all it wrote."""
    pid, fd = pty.fork()
    if pid == 0:
        if columns:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        os.execve(CLI, [CLI, *args], env)
    seen = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), seen


class CliCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="qv-cli-", dir=DISK)
        self.target = tempfile.mkdtemp(prefix="qv-cli-target-", dir="/dev/shm")
        self.local = os.path.join(self.home, "Local")
        self.roaming = os.path.join(self.home, "Roaming")
        os.makedirs(self.local)
        os.makedirs(self.roaming)
        self.env = dict(os.environ)
        for var in ("LC_ALL", "LC_MESSAGES", "LANG"):
            self.env.pop(var, None)
        self.env.update(
            HOME=self.home, LOCALAPPDATA=self.local, APPDATA=self.roaming, TMPDIR=os.path.join(self.home, "tmp"),
            XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_CONFIG_HOME=os.path.join(self.home, "config"),
            XDG_CACHE_HOME=os.path.join(self.home, "cache"), QUORVANE_INSTANCE=self.home, LANG="en_US.UTF-8")
        os.makedirs(self.env["TMPDIR"])

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.target, ignore_errors=True)

    def cli(self, *args, timeout=300):
        return subprocess.run([CLI, *args], env=self.env, capture_output=True, text=True, timeout=timeout)

    def start(self, *args):
        return subprocess.Popen([CLI, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def journal_lock(self):
        # The lock is taken on the journal folder itself.
        return os.path.join(self.env["XDG_DATA_HOME"], "kestrun", "Velmora", "cache", "journal")

    def disk_state(self):
        return {"local": tree_state(self.local), "roaming": tree_state(self.roaming),
                "target": tree_state(self.target)}

    def folders(self):
        """A large folder in each root, and a small one the scan leaves out."""
        make_tree(os.path.join(self.local, "Alpha"), 24, 40_000)
        make_tree(os.path.join(self.roaming, "Beta 二"), 12, 30_000)
        make_tree(os.path.join(self.local, "Tiny"), 1, 10)
        os.symlink("d0/sub0/f0.bin", os.path.join(self.local, "Alpha", "inner-link"))


class MoveAndBack(CliCase):
    def test_move_list_and_back_keep_every_byte(self):
        self.folders()
        alpha, beta = os.path.join(self.local, "Alpha"), os.path.join(self.roaming, "Beta 二")
        before = {"Alpha": tree_state(alpha), "Beta": tree_state(beta)}

        moved = self.cli("move", "Alpha", beta, "--to", self.target, "--workers", "2", "--verify")
        self.assertEqual(moved.returncode, 0, moved.stderr)
        target_alpha = os.path.join(self.target, "Local", "Alpha")
        target_beta = os.path.join(self.target, "Roaming", "Beta 二")
        self.assertEqual(os.readlink(alpha), target_alpha)
        self.assertEqual(os.readlink(beta), target_beta)
        self.assertEqual(tree_state(target_alpha), before["Alpha"])
        self.assertEqual(tree_state(target_beta), before["Beta"])
        # Not a terminal: plain lines, the folders in the order given.
        lines = moved.stdout.splitlines()
        self.assertIn(f"Moved: Alpha → {target_alpha}", lines)
        self.assertLess(lines.index("Moving: Alpha"), lines.index("Moving: Beta 二"))
        self.assertNotIn("\r", moved.stdout)

        listed = self.cli("list", "--json")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        folders = {f["name"]: f for f in json.loads(listed.stdout)["folders"]}
        self.assertEqual(set(folders), {"Alpha", "Beta 二"})
        self.assertEqual(folders["Alpha"]["link"], alpha)
        self.assertEqual(folders["Alpha"]["target"], target_alpha)
        self.assertEqual(folders["Alpha"]["health"], "healthy")
        self.assertEqual(folders["Beta 二"]["size"], 12 * 30_000)

        back = self.cli("back", "Alpha", beta)
        self.assertEqual(back.returncode, 0, back.stderr)
        self.assertFalse(os.path.islink(alpha))
        self.assertEqual(tree_state(alpha), before["Alpha"])
        self.assertEqual(tree_state(beta), before["Beta"])
        self.assertFalse(os.path.lexists(target_alpha))
        self.assertFalse(os.path.lexists(target_beta))
        self.assertEqual(json.loads(self.cli("list", "--json").stdout)["folders"], [])

    def test_repair_puts_a_deleted_link_back(self):
        self.folders()
        alpha = os.path.join(self.local, "Alpha")
        self.assertEqual(self.cli("move", "Alpha", "--to", self.target).returncode, 0)
        os.remove(alpha)
        health = json.loads(self.cli("list", "--json").stdout)["folders"][0]
        self.assertEqual((health["health"], health["repairable"]), ("link_missing", True))

        repaired = self.cli("repair", "Alpha")
        self.assertEqual(repaired.returncode, 0, repaired.stderr)
        self.assertEqual(os.readlink(alpha), os.path.join(self.target, "Local", "Alpha"))
        self.assertEqual(json.loads(self.cli("list", "--json").stdout)["folders"][0]["health"], "healthy")


class ScanJson(CliCase):
    def test_scan_lists_the_large_folders_of_both_roots(self):
        self.folders()
        scanned = self.cli("scan", "--json")
        self.assertEqual(scanned.returncode, 0, scanned.stderr)
        found = {f["name"]: f for f in json.loads(scanned.stdout)["folders"]}
        self.assertEqual(set(found), {"Alpha", "Beta 二"})
        self.assertEqual(found["Alpha"]["kind"], "Local")
        self.assertEqual(found["Alpha"]["size"], 24 * 40_000)
        self.assertEqual(found["Beta 二"]["path"], os.path.join(self.roaming, "Beta 二"))
        self.assertEqual(found["Beta 二"]["kind"], "Roaming")

    def test_scan_tells_what_a_move_would_break_and_who_uses_each_folder(self):
        self.env["XDG_DATA_HOME"] = self.local
        self.folders()
        make_tree(os.path.join(self.local, "kestrun"), 24, 40_000)
        user = subprocess.Popen(["sleep", "60"], cwd=os.path.join(self.roaming, "Beta 二"))
        self.addCleanup(user.wait)
        self.addCleanup(user.kill)
        for lang, reason, in_use in [("en", "own cache, log", "Programs using this folder: sleep"),
                                     ("zh", "本程序自己的缓存", "正在使用此文件夹的程序: sleep")]:
            with self.subTest(lang=lang):
                scanned = self.cli("scan", "--json", "--lang", lang)
                self.assertEqual(scanned.returncode, 0, scanned.stderr)
                found = {f["name"]: f for f in json.loads(scanned.stdout)["folders"]}
                self.assertEqual(found["kestrun"]["risk"], "refused")
                self.assertIn(reason, found["kestrun"]["risk_reason"])
                self.assertEqual(found["Alpha"]["risk"], "none")
                self.assertEqual(found["Alpha"]["users"], [])
                self.assertEqual([(u["pid"], u["name"]) for u in found["Beta 二"]["users"]], [(user.pid, "sleep")])
                text = self.cli("scan", "--lang", lang)
                self.assertEqual(text.returncode, 0, text.stderr)
                self.assertIn(in_use, text.stdout)
                self.assertIn(found["kestrun"]["risk_reason"], text.stdout)


class Refusals(CliCase):
    def test_refused_moves_exit_3_and_change_nothing(self):
        self.folders()
        same_disk = os.path.join(self.home, "on-the-same-disk")
        os.makedirs(os.path.join(self.local, "Gamma"))
        os.symlink(os.path.join(self.local, "Gamma"), os.path.join(self.local, "Linked"))
        cases = [
            (["move", "Nowhere", "--to", self.target], "No such folder: Nowhere"),
            (["move", "Alpha", "--to", "relative/root"], "The target root must be a full path"),
            (["move", "Alpha", "--to", same_disk], "same file system"),
            (["move", "Alpha", os.path.join(self.local, "Alpha"), "--to", self.target], "given twice"),
            (["move", "Linked", "--to", self.target], "Already a link"),
            (["move", os.path.join(self.home, "Alpha"), "--to", self.target], "Not a first-level folder"),
            (["back", "Alpha"], "Not a relocated folder"),
            (["repair", "Alpha"], "Not a relocated folder"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                before = self.disk_state()
                run = self.cli(*args)
                self.assertEqual(run.returncode, 3, run.stdout + run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(self.disk_state(), before)
                self.assertFalse(os.path.lexists(same_disk))

    def test_moves_the_engine_refuses_exit_3_and_change_nothing(self):
        # The program's own data under the Local root, as on Windows.
        self.env["XDG_DATA_HOME"] = self.local
        self.folders()
        own = os.path.join(self.local, "kestrun")
        make_tree(own, 2, 100)
        own_files = tree_state(own)
        make_tree(os.path.join(self.roaming, "Busy"), 2, 100)
        held = open(os.path.join(self.roaming, "Busy", "d0", "sub0", "f0.bin"), "rb")
        self.addCleanup(held.close)
        for args, message in [(["kestrun"], "kestrun"), (["Busy"], "in use"), (["kestrun", "Busy"], "kestrun")]:
            with self.subTest(args=args):
                before = self.disk_state()
                run = self.cli("move", *args, "--to", self.target)
                self.assertEqual(run.returncode, 3, run.stdout + run.stderr)
                self.assertIn(message, run.stderr)
                if args == ["Busy"]:
                    # The advice names this program's option, not the window's check box.
                    self.assertIn("--auto-kill", run.stderr)
                    self.assertNotIn("tick", run.stderr)
                after = self.disk_state()
                self.assertEqual(after["roaming"], before["roaming"])
                # The program keeps its log and records in its own folder; the user's files there stay.
                self.assertFalse(os.path.islink(own))
                self.assertLessEqual(own_files.items(), tree_state(own).items())
                others = lambda state: {k: v for k, v in state.items() if not k.startswith("kestrun")}
                self.assertEqual(others(after["local"]), others(before["local"]))
                self.assertEqual([k for k, v in after["target"].items() if v[0] != "dir"], [])
        # One refused and one moved: a folder failed, and the disk changed.
        run = self.cli("move", "kestrun", "Alpha", "--to", self.target)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)

    def test_auto_kill_names_each_program_it_ends(self):
        self.folders()
        make_tree(os.path.join(self.roaming, "Busy"), 2, 100)
        held = os.path.join(self.roaming, "Busy", "d0", "sub0", "f0.bin")
        with open(held, "rb") as f:
            holder = subprocess.Popen(["sleep", "600"], stdin=f)
        self.addCleanup(holder.kill)
        run = self.cli("move", "Busy", "--auto-kill", "--to", self.target)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn(f"Ended the programs holding it: sleep (PID {holder.pid})", run.stdout)
        self.assertEqual(holder.wait(timeout=10), -9)

    def test_refusal_is_told_in_the_chosen_language(self):
        # --lang wins over the locale; without it the locale decides.
        for locale, args, message in [("zh_CN.UTF-8", [], "找不到文件夹: Nowhere"),
                                      ("zh_CN.UTF-8", ["--lang", "en"], "No such folder: Nowhere"),
                                      ("en_US.UTF-8", ["--lang=zh"], "找不到文件夹: Nowhere"),
                                      ("C", [], "No such folder: Nowhere")]:
            with self.subTest(locale=locale, args=args):
                self.env["LANG"] = locale
                run = self.cli("move", "Nowhere", "--to", self.target, *args)
                self.assertEqual(run.returncode, 3)
                self.assertIn(message, run.stderr)

    def test_a_held_journal_refuses_the_move(self):
        self.folders()
        os.makedirs(self.journal_lock(), mode=0o700)
        held = os.open(self.journal_lock(), os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(held, fcntl.LOCK_EX)
            before = self.disk_state()
            run = self.cli("move", "Alpha", "--to", self.target)
            self.assertEqual(run.returncode, 3, run.stdout + run.stderr)
            self.assertIn("Another Quorvane process", run.stderr)
            self.assertEqual(self.disk_state(), before)
            # The list still answers, and says what it could not do.
            listed = self.cli("list")
            self.assertEqual(listed.returncode, 0, listed.stdout + listed.stderr)
            self.assertIn("start-up recovery was not run", listed.stderr)
        finally:
            os.close(held)


class Usage(CliCase):
    def test_words_that_do_not_fit_exit_2(self):
        for args in [[], ["move", "Alpha"], ["move", "--to", "/x"], ["move", "Alpha", "--to", "/x", "--workers", "0"],
                     ["scan", "--lang", "fr"], ["frobnicate"], ["list", "extra"]]:
            with self.subTest(args=args):
                run = self.cli(*args)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("Usage error", run.stderr)

    def test_each_command_has_its_help(self):
        for command, option in [("scan", "--json"), ("move", "--workers"), ("list", "--json"), ("back", "--auto-kill"),
                                ("repair", "NAME_OR_PATH")]:
            with self.subTest(command=command):
                run = self.cli(command, "--help")
                self.assertEqual(run.returncode, 0)
                self.assertIn(option, run.stdout)
                for line in ["0  done", "1  partly failed", "2  usage error", "3  refused before anything changed",
                             "4  could not run", "5  interrupted by a signal"]:
                    self.assertIn(line, run.stdout)
        self.assertIn("迁移", self.cli("move", "--help", "--lang", "zh").stdout)

    def test_version_and_unknown_command(self):
        for flag in ["-V", "--version"]:
            run = self.cli(flag)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout, r"^quorvane-cli \d+\.\d+\.\d+")
        for args in [["frobnicate"], ["--lang", "en", "frobnicate", "x"]]:
            run = self.cli(*args)
            self.assertEqual(run.returncode, 2)
            self.assertIn("unknown command: frobnicate (the commands: scan, move, list, back, repair)", run.stderr)


class TwoAtOnce(CliCase):
    def test_the_second_waits_or_is_refused(self):
        make_tree(os.path.join(self.local, "Big"), 300, 1_000_000)
        make_tree(os.path.join(self.roaming, "Small"), 8, 100_000)
        big, small = os.path.join(self.local, "Big"), os.path.join(self.roaming, "Small")
        before = {"Big": tree_state(big), "Small": tree_state(small)}

        first = self.start("move", "Big", "--to", self.target)
        # The second starts once the first holds the journal for its move.
        held = False
        deadline = time.monotonic() + 60
        while not held and time.monotonic() < deadline and first.poll() is None:
            if os.path.isdir(self.journal_lock()):
                probe = os.open(self.journal_lock(), os.O_RDONLY | os.O_DIRECTORY)
                try:
                    fcntl.flock(probe, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    fcntl.flock(probe, fcntl.LOCK_UN)
                except BlockingIOError:
                    held = True
                finally:
                    os.close(probe)
            time.sleep(0.005)
        self.assertTrue(held, "the first move never held the journal lock")
        second = self.cli("move", "Small", "--to", self.target)
        out, err = first.communicate(timeout=300)
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(tree_state(os.path.join(self.target, "Local", "Big")), before["Big"])
        self.assertIn(second.returncode, (0, 3), second.stdout + second.stderr)
        if second.returncode == 3:
            self.assertIn("Another Quorvane process", second.stderr)
            self.assertEqual(tree_state(small), before["Small"])
        else:
            self.assertEqual(tree_state(os.path.join(self.target, "Roaming", "Small")), before["Small"])


class Interrupt(CliCase):
    def wait_for(self, run, ready, what):
        deadline = time.monotonic() + 120
        while run.poll() is None and time.monotonic() < deadline and not ready():
            time.sleep(0.001)
        self.assertIsNone(run.poll(), f"the command ended before {what}")

    def has_files(self, folder):
        return os.path.isdir(folder) and any(files for _, _, files in os.walk(folder))

    def test_a_signal_during_the_copy_rolls_the_folder_under_way_back(self):
        make_tree(os.path.join(self.local, "Big"), 400, 1_000_000)
        make_tree(os.path.join(self.roaming, "Next"), 8, 100_000)
        big, later = os.path.join(self.local, "Big"), os.path.join(self.roaming, "Next")
        before = {"Big": tree_state(big), "Next": tree_state(later)}
        for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                run = self.start("move", "Big", "Next", "--to", self.target)
                self.wait_for(run, lambda: self.has_files(os.path.join(self.target, "Local")), "its copy began")
                run.send_signal(sig)
                out, err = run.communicate(timeout=300)
                self.assertEqual(run.returncode, 5, out + err)
                self.assertIn("Interrupted by a signal", err)
                self.assertFalse(os.path.islink(big))
                self.assertEqual(tree_state(big), before["Big"])
                self.assertEqual(tree_state(later), before["Next"])
                self.assertEqual([k for k, v in tree_state(self.target).items() if v[0] != "dir"], [])

    def test_a_signal_during_a_move_back_keeps_the_folder_at_its_target(self):
        make_tree(os.path.join(self.local, "Big"), 400, 1_000_000)
        big = os.path.join(self.local, "Big")
        before = tree_state(big)
        self.assertEqual(self.cli("move", "Big", "--to", self.target).returncode, 0)
        target_big = os.path.join(self.target, "Local", "Big")
        for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                run = self.start("back", "Big", "--json")
                self.wait_for(run, lambda: self.has_files(big + ".partial"), "its copy home began")
                run.send_signal(sig)
                out, err = run.communicate(timeout=300)
                self.assertEqual(run.returncode, 5, out + err)
                self.assertIn("Interrupted by a signal", err)
                self.assertEqual(json.loads(out)["folders"][0]["outcome"], "interrupted")
                self.assertEqual(os.readlink(big), target_big)
                self.assertEqual(tree_state(target_big), before)
                self.assertFalse(os.path.lexists(big + ".partial"))

    def test_a_signal_while_the_last_old_copy_is_freed_says_it_is_left(self):
        make_tree(os.path.join(self.local, "Many"), 30_000, 1)
        many = os.path.join(self.local, "Many")
        before = tree_state(many)
        run = self.start("move", "Many", "--to", self.target)
        self.wait_for(run, lambda: os.path.islink(many), "its link stood")
        run.send_signal(signal.SIGTERM)
        out, err = run.communicate(timeout=300)
        self.assertEqual(run.returncode, 5, out + err)
        self.assertIn("The old copy of Many is left (the next start deletes it)", err)
        self.assertIn("Moved: Many", out)
        self.assertEqual(tree_state(os.path.join(self.target, "Local", "Many")), before)

    def test_a_staging_folder_of_ours_is_never_listed_as_the_users(self):
        make_tree(os.path.join(self.local, "Big"), 400, 1_000_000)
        big = os.path.join(self.local, "Big")
        self.assertEqual(self.cli("move", "Big", "--to", self.target).returncode, 0)
        # Killed outright mid-copy home: its marked staging copy stays in the user's root.
        run = self.start("back", "Big")
        self.wait_for(run, lambda: self.has_files(big + ".partial"), "its copy home began")
        run.kill()
        run.communicate(timeout=60)
        self.assertTrue(os.path.isdir(big + ".partial"))
        scanned = self.cli("scan", "--all", "--json")
        self.assertEqual(scanned.returncode, 0, scanned.stderr)
        self.assertNotIn("Big.partial", [f["name"] for f in json.loads(scanned.stdout)["folders"]])

    def test_a_reader_that_goes_away_is_an_error_not_a_silent_death(self):
        make_tree(os.path.join(self.local, "Alpha"), 24, 40_000)
        alpha = os.path.join(self.local, "Alpha")
        before = tree_state(alpha)
        run = subprocess.Popen([CLI, "move", "Alpha", "--to", self.target], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        run.stdout.close()
        err = run.stderr.read().decode()
        run.wait(timeout=300)
        self.assertEqual(run.returncode, 4, err)
        self.assertIn("Cannot write the output", err)
        self.assertEqual(tree_state(os.path.join(self.target, "Local", "Alpha")), before)
        with open("/dev/full", "w") as full:
            scanned = subprocess.run([CLI, "scan", "--json"], env=self.env, stdout=full, stderr=subprocess.PIPE,
                                     text=True, timeout=300)
        self.assertEqual(scanned.returncode, 4, scanned.stderr)


class ExitCodes(CliCase):
    def test_each_failure_has_its_own_status(self):
        self.folders()
        alpha = os.path.join(self.local, "Alpha")
        target_alpha = os.path.join(self.target, "Local", "Alpha")
        no_roots = {k: v for k, v in self.env.items() if k not in ("LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME",
                                                                  "XDG_CONFIG_HOME", "HOME")}
        missing_root = dict(self.env, LOCALAPPDATA=os.path.join(self.home, "gone"))
        self.assertEqual(self.cli("move", "Alpha", "--to", self.target).returncode, 0)
        shutil.rmtree(target_alpha)
        elsewhere = os.path.join(self.home, "elsewhere")
        os.makedirs(elsewhere)
        beta = os.path.join(self.roaming, "Beta 二")
        self.assertEqual(self.cli("move", beta, "--to", self.target).returncode, 0)
        os.remove(beta)
        os.symlink(elsewhere, beta)
        cases = [
            ("scan without roots", no_roots, ["scan"], 4, "environment variable"),
            ("scan of a root that is not there", missing_root, ["scan", "--json"], 4, "A root is missing"),
            ("move without roots", no_roots, ["move", "Alpha", "--to", self.target], 4, "environment variable"),
            ("back with the target gone", self.env, ["back", "Alpha"], 3, "target"),
            ("repair of a link that leads elsewhere", self.env, ["repair", "Beta 二"], 3, "Something else stands at the old place"),
        ]
        for what, env, args, code, message in cases:
            with self.subTest(what):
                before = self.disk_state()
                run = subprocess.run([CLI, *args], env=env, capture_output=True, text=True, timeout=300)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(self.disk_state(), before)


class JsonContract(CliCase):
    def setUp(self):
        super().setUp()
        import jsonschema
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "cli-json.schema.json")) as f:
            self.validator = jsonschema.Draft202012Validator(json.load(f))

    def document(self, *args, code=0):
        run = self.cli(*args)
        self.assertEqual(run.returncode, code, run.stdout + run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(len(lines), 1, run.stdout)
        doc = json.loads(lines[0])
        self.validator.validate(doc)
        self.assertEqual(doc["schema_version"], 1)
        return doc

    def test_every_document_fits_the_schema(self):
        self.folders()
        self.assertEqual(self.document("scan", "--json")["command"], "scan")
        refused = self.document("move", "Nowhere", "--to", self.target, "--json", code=3)
        self.assertEqual((refused["status"], refused["error"]["kind"]), ("refused", "failed"))
        checked = self.document("move", "Alpha", "--to", self.target, "--dry-run", "--json")
        self.assertEqual([f["outcome"] for f in checked["folders"]], ["checked"])
        moved = self.document("move", "Alpha", "Beta 二", "--to", self.target, "--json")
        self.assertEqual([(f["name"], f["outcome"]) for f in moved["folders"]], [("Alpha", "done"), ("Beta 二", "done")])
        self.assertEqual(self.document("list", "--json")["folders"][0]["health"], "healthy")
        os.remove(os.path.join(self.local, "Alpha"))
        repaired = self.document("repair", "Alpha", "Beta 二", "--json")
        self.assertEqual([f["outcome"] for f in repaired["folders"]], ["done", "done"])
        shutil.rmtree(os.path.join(self.target, "Roaming", "Beta 二"))
        back = self.document("back", "Alpha", "Beta 二", "--json", code=1)
        self.assertEqual(back["status"], "partly_failed")
        self.assertEqual([f["outcome"] for f in back["folders"]], ["done", "refused"])
        self.assertEqual(back["folders"][1]["error"]["kind"], "refused")
        self.assertEqual(back["folders"][1]["error"]["path"], os.path.join(self.roaming, "Beta 二"))

    def test_a_name_that_is_not_utf8_survives_the_round_trip(self):
        raw = os.path.join(os.fsencode(self.local), b"caf\xe9")
        make_tree(raw.decode("utf-8", "surrogateescape"), 4, 100_000)
        before = tree_state(raw.decode("utf-8", "surrogateescape"))
        found = self.document("scan", "--all", "--json")["folders"]
        entry = next(f for f in found if "path_base64" in f)
        self.assertEqual(entry["name"], "caf\ufffd")
        path = base64.b64decode(entry["path_base64"])
        self.assertEqual(path, raw)
        run = subprocess.run([os.fsencode(CLI), b"move", path, b"--to", os.fsencode(self.target), b"--json"],
                             env=self.env, capture_output=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        doc = json.loads(run.stdout)
        self.validator.validate(doc)
        self.assertEqual(base64.b64decode(doc["folders"][0]["target_base64"]),
                         os.path.join(os.fsencode(self.target), b"Local", b"caf\xe9"))
        self.assertTrue(os.path.islink(raw))
        self.assertEqual(tree_state(os.readlink(raw).decode("utf-8", "surrogateescape")), before)


class Sizes(CliCase):
    def test_the_disk_size_and_a_threshold_choose_the_folders(self):
        os.makedirs(os.path.join(self.local, "Sparse"))
        with open(os.path.join(self.local, "Sparse", "hole.bin"), "wb") as f:
            f.truncate(5 * 1024 ** 3)
            f.write(b"x" * 4096)
        make_tree(os.path.join(self.local, "Real"), 4, 1_000_000)
        make_tree(os.path.join(self.roaming, "Tiny"), 1, 10)
        for args, names in [(["--min-size", "1M"], {"Real"}), (["--min-size", "4MiB"], set()),
                            (["--all"], {"Sparse", "Real", "Tiny"}), ([], {"Sparse", "Tiny"})]:
            with self.subTest(args=args):
                run = self.cli("scan", "--json", *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                found = {f["name"]: f for f in json.loads(run.stdout)["folders"]}
                self.assertEqual(set(found), names)
                if "Sparse" in found:
                    self.assertEqual(found["Sparse"]["size"], 5 * 1024 ** 3)
                    self.assertLess(found["Sparse"]["disk_size"], 1024 ** 2)
        text = self.cli("scan", "--all").stdout
        self.assertRegex(text, r"5\.00 GiB +\d+\.\d\d KiB +Local +Sparse")
        self.assertIn("3.81 MiB", text)
        self.assertEqual(self.cli("scan", "--min-size", "lots").returncode, 2)


class SayWhatHappens(CliCase):
    def test_a_caution_needs_yes_and_a_dry_run_changes_nothing(self):
        self.folders()
        make_tree(os.path.join(self.local, "Trash"), 4, 100_000)
        for args, code, out, err in [
                (["Trash"], 3, None, "Add --yes to move it anyway"),
                (["Trash", "--dry-run"], 3, None, "Add --yes"),
                (["Alpha", "Trash", "--yes", "--dry-run"], 0, "Would move: Trash → ", None),
                (["Alpha", "--dry-run", "--quiet"], 0, "", None)]:
            with self.subTest(args=args):
                before = self.disk_state()
                run = self.cli("move", *args, "--to", self.target)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                if out is not None:
                    self.assertIn(out, run.stdout) if out else self.assertEqual(run.stdout, "")
                if err:
                    self.assertIn(err, run.stderr)
                self.assertEqual(self.disk_state(), before)
        quiet = self.cli("move", "Trash", "--yes", "-q", "--to", self.target)
        self.assertEqual((quiet.returncode, quiet.stdout), (0, ""), quiet.stderr)
        self.assertTrue(os.path.islink(os.path.join(self.local, "Trash")))

    def test_no_escapes_for_a_dumb_terminal_or_no_color(self):
        make_tree(os.path.join(self.local, "Alpha"), 40, 200_000)
        for extra in [{"TERM": "dumb"}, {"NO_COLOR": "1", "TERM": "xterm"}]:
            with self.subTest(env=extra):
                target = tempfile.mkdtemp(prefix="qv-cli-target-", dir="/dev/shm")
                self.addCleanup(shutil.rmtree, target, True)
                if os.path.islink(os.path.join(self.local, "Alpha")):
                    self.assertEqual(self.cli("back", "Alpha").returncode, 0)
                code, seen = on_terminal(["move", "Alpha", "--to", target], dict(self.env, **extra))
                self.assertEqual(code, 0, seen)
                self.assertIn(b"\r", seen)
                self.assertNotIn(b"\x1b", seen)


class ProgressBar(CliCase):
    def test_a_terminal_gets_a_bar_that_redraws(self):
        make_tree(os.path.join(self.local, "Alpha"), 40, 200_000)
        code, seen = on_terminal(["move", "Alpha", "--to", self.target], self.env)
        self.assertEqual(code, 0, seen)
        text = seen.decode()
        self.assertIn("\r\x1b[K", text)
        self.assertRegex(text, r"\[#+\.*\] +\d+\.\d%")
        self.assertRegex(text, r"\d MiB / ")
        self.assertIn("Moved: Alpha", text)

    def test_at_40_columns_the_figures_stay_on_the_bar(self):
        make_tree(os.path.join(self.local, "Alpha"), 40, 200_000)
        code, seen = on_terminal(["move", "Alpha", "--to", self.target], self.env, columns=40)
        self.assertEqual(code, 0, seen)
        redraws = [part.split("\r\n")[0] for part in seen.decode().split("\r\x1b[K") if "%" in part]
        self.assertTrue(redraws, seen)
        for line in redraws:
            self.assertLessEqual(display_width(line), 40, line)
            self.assertRegex(line, r"\d+\.\d%")
            self.assertRegex(line, r"\d B / \d|iB / \d")

    def test_chinese_table_headers_line_up_with_their_columns(self):
        make_tree(os.path.join(self.roaming, "微信"), 4, 800_000)
        make_tree(os.path.join(self.local, "Alpha"), 4, 800_000)
        run = self.cli("--lang", "zh", "scan", "--all")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        header, *rows = [line for line in run.stdout.splitlines() if line.strip()]
        path_column = display_width(header[:header.index("路径")])
        self.assertEqual(len(rows), 2, run.stdout)
        for row in rows:
            self.assertEqual(display_width(row[:row.index(self.home)]), path_column, run.stdout)


def display_width(text):
    """Columns a terminal gives the text: wide (Chinese) characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


if __name__ == "__main__":
    CLI, DISK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
