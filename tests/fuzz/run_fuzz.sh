#!/usr/bin/env bash
# Builds the scan-cache reader's libFuzzer target with clang 19 (the first
# Debian clang whose __cpp_concepts lets libstdc++ 12 offer std::expected)
# and runs it for a bounded time on a copy of the seed corpus.
#
#   run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]     (default 60 s)
set -euo pipefail
src="$(cd "$1" && pwd)"
work="$2"
seconds="${3:-60}"
cxx="${QV_FUZZ_CXX:-clang++-19}"
command -v "$cxx" >/dev/null || { echo "no $cxx: scripts/install-deps.sh installs clang-19" >&2; exit 1; }

mkdir -p "$work"
bin="$work/cache_reader_fuzz"
sources=(tests/fuzz/cache_reader_fuzz.cpp src/core/scanner/cache_reader.cpp src/core/scanner/cache_format.cpp
         src/base/error.cpp src/base/utf8_text.cpp)
stale=0
[ -x "$bin" ] || stale=1
for s in "${sources[@]}" src/core/scanner/cache_format.h src/base/error.h src/base/utf8_text.h; do
  [ "$src/$s" -nt "$bin" ] && stale=1
done
if [ "$stale" = 1 ]; then
  (cd "$src" && "$cxx" -std=c++23 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
     -Isrc "${sources[@]}" -lfmt -o "$bin")
fi

# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
corpus="$work/corpus"
rm -rf "$corpus" && mkdir -p "$corpus"
log="$work/fuzz.log"
status=0
"$bin" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -artifact_prefix="$work/" \
  "$corpus" "$src/tests/fuzz/corpus" >"$log" 2>&1 || status=$?
runs="$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)"
echo "fuzz executions: $runs in ${seconds}s"
if [ "$status" != 0 ]; then
  tail -40 "$log"
  echo "crashing input kept in $work (crash-*, timeout-*)" >&2
fi
exit "$status"
