#!/usr/bin/env bash
# Measures the command-line tool against `wc -l` on the same file, side by
# side in one run, and the engine's ns per call.
#
#   bench/run.sh [LINES]     (default 10000000; the file is kept in bench/out/)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-10000000}
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DCMC7_BUILD_BENCH=ON \
  -DCMC7_BUILD_APP=OFF -DCMC7_BUILD_TESTS=OFF >/dev/null
mkdir -p bench/out
file=bench/out/bands-$lines.txt
[ -s "$file" ] || build-bench/bench/cmc7_make_bands "$lines" > "$file"
tool=build-bench/cli/cmc7
echo "file: $file ($(du -h "$file" | cut -f1), $lines lines)"

# Best of several runs, in seconds; the file stays in the page cache.
best() {
  local best=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 ${best:-1e9}" | awk '{d=$2-$1; print (d<$3)?d:$3}')
  done
  echo "$best"
}
cat "$file" >/dev/null
wc=$(best wc -l "$file")
count=$(best "$tool" valida --contagem "$file")
full=$(best "$tool" valida "$file")
awk -v wc="$wc" -v c="$count" -v f="$full" 'BEGIN {
  printf "wc -l                      %7.3f s\n", wc
  printf "cmc7 valida --contagem     %7.3f s   ratio %.2f (target 3)\n", c, c / wc
  printf "cmc7 valida > /dev/null    %7.3f s   ratio %.2f (target 5)\n", f, f / wc
}'
build-bench/bench/cmc7_engine_bench --benchmark_min_time=0.2 2>/dev/null | grep -E '^BM_|^Benchmark'
