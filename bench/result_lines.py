"""Machine-readable lines of the comparisons, for bench/perf_page.py.

Each compare script prints its own table as before and, when QV_BENCH_RESULTS
names a file, also appends one line per figure to it:

  RESULT|what|script|ours|beside|bare|ratios|goals|bound
  BASE|role|path|file system|mount options
  NOTE|text (a row not measured, and why)

`bound` is a key of the page's notes on what bounds a figure (perf_page.py).
Without QV_BENCH_RESULTS nothing is written.
"""
import os

GOAL_SIGNS = {"<=": "≤", "<": "<"}


def _append(*fields):
    path = os.environ.get("QV_BENCH_RESULTS")
    if not path:
        return
    # A field never holds the separator or a line break.
    clean = [str(f).replace("|", "/").replace("\n", " ") for f in fields]
    with open(path, "a", encoding="utf-8") as out:
        out.write("|".join(clean) + "\n")


def seconds(value):
    return f"{value:.3f} s" if value < 10 else f"{value:.1f} s"


def compared(of, value, goal=None):
    """One comparison: ours / `of` (or the figure itself when `of` is empty),
    with its goal as (sign, limit), sign "<=" or "<"."""
    return of, value, goal


def met(value, goal):
    sign, limit = goal
    return value <= limit if sign == "<=" else value < limit


def _ratio_texts(ratios):
    shown, goals = [], []
    for of, value, goal in ratios:
        tail = f" of {of}" if of else ""
        shown.append(f"{value:.2f}{tail}")
        if goal:
            verdict = "met" if met(value, goal) else "not met"
            goals.append(f"{GOAL_SIGNS[goal[0]]} {goal[1]}{tail}: {verdict}")
    return "; ".join(shown), "; ".join(goals)


def emit(what, ours, bound, beside="", bare="", ratios=()):
    script = os.environ.get("QV_BENCH_SCRIPT", "")
    shown, goals = _ratio_texts(ratios)
    _append("RESULT", what, script, ours, beside, bare, shown, goals, bound)


def _mount_of(path):
    """File system type and mount options of the mount holding `path`."""
    while not os.path.exists(path):
        path = os.path.dirname(path) or "/"
    dev = os.stat(path).st_dev
    found = ("?", "?")
    with open("/proc/self/mountinfo", encoding="utf-8") as info:
        for line in info:
            left, right = line.split(" - ", 1)
            fields = left.split()
            major, minor = (int(x) for x in fields[2].split(":"))
            if os.makedev(major, minor) == dev:
                fs_type, _source, super_opts = right.split()[:3]
                found = (fs_type, ",".join(dict.fromkeys(fields[5].split(",") + super_opts.split(","))))
    return found  # the last mount of that device is the one seen


def emit_base(role, path):
    fs_type, options = _mount_of(os.path.abspath(path))
    _append("BASE", role, os.path.abspath(path), fs_type, options)


def emit_note(text):
    _append("NOTE", f"{os.environ.get('QV_BENCH_SCRIPT', '')}: {text}")


if __name__ == "__main__":
    import sys
    # From the shell: python3 -m result_lines base ROLE PATH | note TEXT
    if len(sys.argv) == 4 and sys.argv[1] == "base":
        emit_base(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "note":
        emit_note(sys.argv[2])
    else:
        sys.exit("usage: python3 -m result_lines base ROLE PATH | note TEXT")
