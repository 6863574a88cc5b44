#!/usr/bin/env python3
"""Deterministic test tree for the benchmarks.

Builds OUT/<first-level folders>/... with a fixed number of files spread very
unevenly: the first folder holds `--skew` of all files (like a browser cache)
and is `--depth` levels deep; the others share the rest with weights 1/i and
are shallower. The same options and seed always give the same tree: names,
shape and file lengths.

Examples:
  gen_tree.py /tmp/t/Local --files 270000 --folders 32 --depth 12 --skew 0.55 --seed 1
  gen_tree.py /tmp/t/src --files 2000 --folders 4 --content random --max-size 4194304

File content: `sparse` (default) sets the length without writing data, which
is all a size scan looks at; `zero` and `random` write real bytes (for copy
benchmarks). `--links N` adds N symbolic links (to folders and files of the
same first-level folder), which a scan must neither follow nor count.

Prints one JSON line: files, folders, links, bytes (sum of regular file lengths).
"""

import argparse
import json
import math
import os
import random
import sys

FILES_PER_FOLDER = 24


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out", help="folder to create (must not exist, or be empty)")
    p.add_argument("--files", type=int, default=300_000, help="total number of regular files")
    p.add_argument("--folders", type=int, default=40, help="number of first-level folders")
    p.add_argument("--depth", type=int, default=12, help="depth of the largest folder")
    p.add_argument("--skew", type=float, default=0.5, help="share of all files in the first folder")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--max-size", type=int, default=1 << 20, help="largest file length in bytes")
    p.add_argument("--content", choices=("sparse", "zero", "random"), default="sparse")
    p.add_argument("--links", type=int, default=0, help="symbolic links to add")
    p.add_argument("--prefix", default="app", help="first-level folder name prefix")
    return p.parse_args(argv)


def split_files(total, folders, skew):
    """File count per first-level folder: `skew` to the first, 1/i weights for the rest."""
    if folders == 1:
        return [total]
    first = int(total * skew)
    weights = [1.0 / i for i in range(1, folders)]
    scale = (total - first) / sum(weights)
    counts = [first] + [int(w * scale) for w in weights]
    counts[1] += total - sum(counts)  # rounding leftovers
    return counts


def make_folders(rng, count, depth):
    """Relative folder paths (tuples of names), the first being the top itself.

    A chain reaches the full depth first; the others hang below random
    folders that still have room, favouring recent ones so branches go deep.
    """
    folders = [()]
    for level in range(1, min(depth, count - 1) + 1):
        folders.append(folders[-1] + (f"d{level:02d}",))
    while len(folders) < count:
        recent = folders[-8:]
        pool = recent if rng.random() < 0.5 else folders
        parent = rng.choice(pool)
        if len(parent) >= depth:
            parent = parent[: rng.randrange(depth)]
        folders.append(parent + (f"d{len(folders):05d}",))
    return folders


def file_length(rng, max_size):
    # Log-normal: many small files, a few large ones, as in application data.
    return min(max_size, int(math.exp(rng.gauss(7.0, 2.0))))


def write_file(path, length, content, rng):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        if content == "sparse":
            os.ftruncate(fd, length)
        elif content == "zero":
            os.write(fd, bytes(length))
        else:
            os.write(fd, rng.randbytes(length))
    finally:
        os.close(fd)


def build_folder(top, files, depth, args, rng):
    folder_count = max(1, files // FILES_PER_FOLDER)
    rel_folders = make_folders(rng, folder_count, depth)
    paths = [os.path.join(top, *rel) for rel in rel_folders]
    for p in paths:
        os.makedirs(p, exist_ok=True)
    total = 0
    for i in range(files):
        length = file_length(rng, args.max_size)
        write_file(os.path.join(rng.choice(paths), f"f{i:07d}.bin"), length, args.content, rng)
        total += length
    return paths, total


def add_links(tops, count, rng):
    made = 0
    for i in range(count):
        folders = tops[i % len(tops)]
        where = rng.choice(folders)
        target = rng.choice(folders)
        os.symlink(os.path.relpath(target, where), os.path.join(where, f"link{i:05d}"))
        made += 1
    return made


def main(argv):
    args = parse_args(argv)
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    if os.listdir(args.out):
        sys.exit(f"{args.out} is not empty")
    counts = split_files(args.files, args.folders, args.skew)
    tops, total_bytes, total_folders = [], 0, 0
    for index, files in enumerate(counts):
        depth = args.depth if index == 0 else rng.randint(1, max(1, min(args.depth, 6)))
        top = os.path.join(args.out, f"{args.prefix}{index:03d}")
        paths, size = build_folder(top, files, depth, args, rng)
        tops.append(paths)
        total_bytes += size
        total_folders += len(paths)
    links = add_links(tops, args.links, rng) if args.links else 0
    print(json.dumps({"files": args.files, "folders": total_folders, "links": links, "bytes": total_bytes}))


if __name__ == "__main__":
    main(sys.argv[1:])
