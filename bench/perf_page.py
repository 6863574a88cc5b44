#!/usr/bin/env python3
"""Writes docs/performance.md from the result lines of one run of the
comparisons (bench/result_lines.py) and the facts of this machine.

usage: perf_page.py RESULTS PAGE --load-before "L1 L5 L15" --started DATE --commit ID
"""
import argparse
import datetime
import os
import platform

# What bounds each figure, by the key the compare scripts give. A text that
# holds for a disk mounted with `discard` only is chosen when a source base
# is mounted so.
BOUNDS = {
    "scan-warm": "Processor time. With the page cache warm every listing and `stat` is answered from memory, so "
                 "the scan costs its system calls on whatever cores the load leaves; the bare walker makes the "
                 "same listings and nothing else.",
    "scan-warm-two": "The same system calls as the bare walker (a listing per folder, a `stat` per file), plus "
                     "what the scan keeps of each (sizes, space held, the largest file, program names) and the "
                     "per-folder check of whether the listing waited: a few hundredths more processor time.",
    "scan-rescan": "Listing the two roots and reading the cache file: the sizes of a fresh cache are taken "
                   "without measuring the folders again.",
    "scan-cold": "The disk's answer time: with the page cache dropped every folder and inode is read from the "
                 "disk, so what counts is how many reads are kept in flight; the bare walker with 8 threads shows "
                 "what this disk gives. Listings that make their thread wait widen the scan to eight in flight "
                 "(twice the processors where that is more); 512 answered from memory in a row narrow it back "
                 "to one per processor.",
    "copy-large": "The kernel's copy of the bytes from the page cache into tmpfs memory, one core per file; two "
                  "workers share the six files out.",
    "copy-small": "System calls: about 8.5 per file (two `openat`, two `close`, one `newfstatat`, one `sendfile`, "
                  "one `utimensat`, one `flistxattr` for the attributes it keeps, and the folders'); the bare "
                  "copier makes the same but the `flistxattr` and keeps no owners, attributes or hard links; "
                  "with two workers, the cores the load leaves free.",
    "copy-sparse": "Only the data is read and written; the holes are skipped, not copied.",
    "move-one": "Deleting the old copy, on both sides, and the copy's system calls (see the small-file copy).",
    "move-one/discard": "Deleting the old copy, on both sides. The source is mounted with `discard`: every freed "
                        "file's blocks wait for a discard (`ext4_free_blocks` → `blkdev_issue_discard`), and this "
                        "disk serves only a few discards in flight (unlinking 30,000 files from 8, 32 or 128 "
                        "threads took 2.6–3.0 s alike). The copy and its last pass take about 4 s of a move; the "
                        "deletion the rest, 10–20 s depending on the host.",
    "flush": "tmpfs has nothing to write back; to a disk this is the writeback of the whole copy.",
    "move-row": "The sum of the deletions: the run ends when the last old copy is gone, and the overlap hides "
                "only the second and third copies. The bare limit is that floor, from the copy and deletion "
                "times the run without overlap measured in the same round (the first copy, then each deletion "
                "as soon as its link stands and the one before has ended).",
    "move-row/discard": "The sum of the deletions. Each folder's copy takes ~1.0–1.3 s, each old copy's "
                        "deletion ~4 s (every freed file waits for its discard, see the move of one folder), and "
                        "the deletions run one after another; running them side by side gains nothing on this "
                        "disk (50,000 files deleted by 8, 16, 32 or 64 parallel `rm -rf`: 3.4–4.1 s, no gain "
                        "past 8). The overlap can hide only the second and third copies, so the best a run can "
                        "reach is (one copy + three deletions) / (three copies + three deletions): the bare limit "
                        "column, about 0.85 of the run without overlap here, and ours comes within a few "
                        "hundredths of it. A goal of 0.8 needs each copy to take at least 0.43 of a deletion's time.",
    "verify": "Reading both copies back and hashing every file (XXH3) before the old copy may go.",
}

COLUMNS = ("what", "script", "ours", "beside", "bare limit", "ratio", "goal", "bound")


# The checkout the page belongs to: bases inside it are named from its top,
# so the page says where a base is in the project, not on one machine.
CHECKOUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def shown_path(path):
    inside = os.path.commonpath([CHECKOUT, path]) == CHECKOUT
    return os.path.relpath(path, CHECKOUT) if inside else path


def read_results(path):
    rows, bases, notes = [], [], []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            kind, *fields = line.rstrip("\n").split("|")
            if kind == "RESULT":
                rows.append(fields)
            elif kind == "BASE":
                bases.append(tuple(fields))
            elif kind == "NOTE":
                notes.append(fields[0])
            elif kind == "FAILED":
                notes.append(f"{fields[0]} failed; its rows are missing or partial (see the run's output)")
    return rows, list(dict.fromkeys(bases)), notes


def bound_text(key, bases):
    discard = any("discard" in options.split(",") for role, _, _, options in bases if role.startswith("source"))
    return BOUNDS.get(f"{key}/discard") if discard and f"{key}/discard" in BOUNDS else BOUNDS.get(key, key)


def machine():
    facts = {}
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if line.startswith("model name"):
                facts["cpu"] = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo", encoding="utf-8") as info:
        kib = int(next(line for line in info if line.startswith("MemTotal")).split()[1])
    facts["memory"] = f"{kib / 2**20:.1f} GiB"
    return facts


def table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(cell or "" for cell in row) + " |" for row in rows]
    return out


def page(rows, bases, notes, args):
    facts = machine()
    load_after = " ".join(open("/proc/loadavg", encoding="utf-8").read().split()[:3])
    finished = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    keys = list(dict.fromkeys(row[-1] for row in rows))
    out = [
        "# Performance",
        "",
        "Written by `make bench` (`bench/compare.sh`) from one run of the comparisons; not edited by hand.",
        "Ratios are ours over the other's, taken in the same run. Other work on the machine makes the same",
        "command vary between calls: the load average is the one to read the figures with.",
        "",
        "## Machine and load",
        "",
        f"- Commit `{args.commit}`, run {args.started} to {finished}.",
        f"- {os.cpu_count()} logical processors ({facts.get('cpu', 'unknown model')}), {facts['memory']} memory, "
        f"{platform.system()} {platform.release()}.",
        f"- Load average (1, 5, 15 minutes): {args.load_before} before, {load_after} after.",
        "",
    ]
    out += table(("base", "path", "file system", "mount options"),
                 [(role, f"`{shown_path(path)}`", fs, f"`{options}`") for role, path, fs, options in bases])
    out += ["", "## Figures", ""]
    out += table(COLUMNS, [row[:-1] + [f"({keys.index(row[-1]) + 1})"] for row in rows])
    out += ["", "## What bounds each figure", ""]
    out += [f"{n}. {bound_text(key, bases)}" for n, key in enumerate(keys, 1)]
    if notes:
        out += ["", "## Not measured in this run", ""] + [f"- {note}" for note in notes]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("page")
    parser.add_argument("--load-before", required=True)
    parser.add_argument("--started", required=True)
    parser.add_argument("--commit", required=True)
    args = parser.parse_args()
    rows, bases, notes = read_results(args.results)
    os.makedirs(os.path.dirname(os.path.abspath(args.page)), exist_ok=True)
    with open(args.page, "w", encoding="utf-8") as out:
        out.write(page(rows, bases, notes, args))


if __name__ == "__main__":
    main()
