#!/usr/bin/env bash
# Measures the command-line tool against `wc -l` on the same file, side by
# side in one run, and the engine's ns per call.
#
#   bench/run.sh [LINES] [RUNS]   (default 10000000 lines, 5 runs; the file
#                                  is kept in bench/out/)
#
# Each run times wc -l, cmc7 valida --contagem and cmc7 valida > /dev/null
# one after the other, so that the three share the machine's load; the
# ratios are the medians of each run's own ratios (paired medians).
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-10000000}
runs=${2:-5}
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DCMC7_BUILD_BENCH=ON \
  -DCMC7_BUILD_APP=OFF -DCMC7_BUILD_CLI=ON -DCMC7_BUILD_TESTS=OFF >/dev/null
mkdir -p bench/out
file=bench/out/bands-$lines.txt
[ -s "$file" ] || build-bench/bench/cmc7_make_bands "$lines" > "$file"
tool=build-bench/cli/cmc7
echo "file: $file ($(du -h "$file" | cut -f1), $lines lines); $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Seconds one command takes; the file stays in the page cache.  Status 1
# (some line invalid) is a result; anything else means nothing was measured.
seconds() {
  local t0 t1 status=0
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || status=$?
  t1=$(date +%s.%N)
  if [ "$status" -gt 1 ]; then
    echo "bench: '$*' failed with status $status" >&2
    exit 1
  fi
  echo "$t0 $t1" | awk '{printf "%.4f", $2 - $1}'
}
cat "$file" >/dev/null
table=""
for _ in $(seq "$runs"); do
  wc=$(seconds wc -l "$file")
  count=$(seconds "$tool" valida --contagem "$file")
  full=$(seconds "$tool" valida "$file")
  table+="$wc $count $full"$'\n'
done
printf '%s' "$table" | awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { n++; wc[n] = $1; c[n] = $2; f[n] = $3; rc[n] = $2 / $1; rf[n] = $3 / $1
    printf "run %d: wc -l %.3f s, --contagem %.3f s (%.2fx), full rows %.3f s (%.2fx)\n", n, $1, $2, rc[n], $3, rf[n] }
  END {
    printf "median wc -l                     %7.3f s\n", median(wc, n)
    printf "median cmc7 valida --contagem    %7.3f s   paired ratio %.2f (target 2.0)\n", median(c, n), median(rc, n)
    printf "median cmc7 valida > /dev/null   %7.3f s   paired ratio %.2f (target 4.0)\n", median(f, n), median(rf, n)
  }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
build-bench/bench/cmc7_engine_bench --benchmark_min_time=0.2 2>/dev/null | grep -E '^BM_|^Benchmark'
