# Shared by the move comparisons (sourced): the driver check, the two file
# systems a move across needs, and the generated tree of small files.

# require_driver PATH
require_driver() {
  [ -x "$1" ] || { echo "no benchmark driver at $1 (make build)" >&2; exit 1; }
}

# require_two_file_systems SRC_BASE DST_BASE
require_two_file_systems() {
  if [ "$(stat -c %d "$1")" = "$(stat -c %d "$2")" ]; then
    echo "source and target bases are on one file system; the comparison needs two" >&2
    exit 1
  fi
}

# generate_tree ROOT FILES [BIG_MIB]: 100 files per folder, ten folders per
# group, sizes from empty to 9 KB, the same bytes every time; with BIG_MIB,
# one more file "big.bin" of that many MiB.
generate_tree() {
  python3 - "$1" "$2" "${3:-0}" <<'PY'
import os, random, sys
root, n, big = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(5)
for i in range((n + 99) // 100):
    d = os.path.join(root, f"g{i // 10:03d}", f"s{i % 10}")
    os.makedirs(d, exist_ok=True)
    for j in range(min(100, n - i * 100)):
        with open(os.path.join(d, f"f{j:03d}.dat"), "wb") as f:
            f.write(rnd.randbytes(rnd.choice((0, 60, 300, 1200, 4000, 9000))))
if big:
    with open(os.path.join(root, "big.bin"), "wb") as f:
        for _ in range(big):
            f.write(rnd.randbytes(1 << 20))
PY
}

# use_own_records DIR: the driver keeps its journal and its records of moved
# folders below XDG_DATA_HOME, its backups below TMPDIR. Both in DIR, so a
# run neither meets this user's records (an earlier run's move of the same
# path to a target now gone is refused) nor leaves its own behind.
use_own_records() {
  mkdir -p "$1/data" "$1/tmp"
  export XDG_DATA_HOME="$1/data" TMPDIR="$1/tmp"
}
