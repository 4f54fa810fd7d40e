#!/usr/bin/env bash
# Measures the command-line tool against `wc -l` on the same file, side by
# side in one run; each way of reading of the engine in nanoseconds a line;
# and the WebAssembly batch against the native one on the same buffer.
#
#   bench/run.sh [LINES] [RUNS]   (default 10000000 lines, 5 runs; the file
#                                  is kept in bench/out/)
#
# CMC7_BENCH_BUILD names the build tree (build-bench), CMC7_BENCH_OUT where
# the file is kept (bench/out), CMC7_BENCH_WEB_BUILD the WebAssembly build
# tree (build-web-bench).
#
# Each run times wc -l, cmc7 valida --contagem and cmc7 valida > /dev/null
# one after the other, so that the three share the machine's load; the
# ratios are the medians of each run's own ratios (paired medians).  The
# WebAssembly comparison is paired the same way, when em++ and node are
# installed.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-10000000}
runs=${2:-5}
build=${CMC7_BENCH_BUILD:-build-bench}
outdir=${CMC7_BENCH_OUT:-bench/out}
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DCMC7_BUILD_BENCH=ON \
  -DCMC7_BUILD_APP=OFF -DCMC7_BUILD_CLI=ON -DCMC7_BUILD_TESTS=OFF >/dev/null
mkdir -p "$outdir"
file=$outdir/bands-$lines.txt
[ -s "$file" ] || "$build/bench/cmc7_make_bands" "$lines" > "$file"
tool=$build/cli/cmc7
engine=$build/bench/cmc7_engine_bench
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'); $(nproc) cores;" \
  "flags of note: $(grep -m1 -ow -E 'ssse3|avx2|bmi2|avx512bw|avx512vbmi|avx512_vbmi2' /proc/cpuinfo | tr '\n' ' ')"
echo "file: $file ($(du -h "$file" | cut -f1), $lines lines); load $(cut -d' ' -f1-3 /proc/loadavg)"

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# Seconds one command takes, on the clock and of processor time (user and
# system, all its threads): "wall cpu".  The file stays in the page cache.
# Status 1 (some line invalid) is a result; anything else means nothing was
# measured.
seconds() {
  local TIMEFORMAT='%R %U %S' times status=0
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || status=$?
  if [ "$status" -gt 1 ]; then
    echo "bench: '$*' failed with status $status" >&2
    exit 1
  fi
  echo "$times" | awk '{printf "%.4f %.4f", $1, $2 + $3}'
}
cat "$file" >/dev/null
table=""
for _ in $(seq "$runs"); do
  wc=$(seconds wc -l "$file")
  count=$(seconds "$tool" valida --contagem "$file")
  full=$(seconds "$tool" valida "$file")
  table+="$wc $count $full"$'\n'
done
# On a loaded machine the clock ratios swing with what else runs; the
# processor-time ratios say what each costs, and move much less.
printf '%s' "$table" | awk '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { n++; wc[n] = $1; c[n] = $3; f[n] = $5; rc[n] = $3 / $1; rf[n] = $5 / $1
    pc[n] = $4 / ($2 > 0 ? $2 : 0.001); pf[n] = $6 / ($2 > 0 ? $2 : 0.001)
    printf "run %d: wc -l %.3f s, --contagem %.3f s (%.2fx), full rows %.3f s (%.2fx); processor time %.3f s, %.2fx, %.2fx\n",
      n, $1, $3, rc[n], $5, rf[n], $2, pc[n], pf[n] }
  END {
    printf "median wc -l                     %7.3f s\n", median(wc, n)
    printf "median cmc7 valida --contagem    %7.3f s   paired ratio %.2f (target 1.5), processor time %.2f\n",
      median(c, n), median(rc, n), median(pc, n)
    printf "median cmc7 valida > /dev/null   %7.3f s   paired ratio %.2f (target 3.0), processor time %.2f\n",
      median(f, n), median(rf, n), median(pf, n)
  }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Each way of reading, one core, on the lines of the same file: the verdict
# of one line (Valida), the whole reading of one line (Le), the buffer
# counted (ContaLinhas: line ends found and every line judged) and the same
# with one verdict a line kept (ValidaLinhas).  Medians of 3 repetitions.
echo
echo "ns a line, one core, on the lines of $file (median of 3):"
CMC7_BENCH_FILE=$file "$engine" --benchmark_filter='^BM_(Valida|Le|ContaLinhas|ValidaLinhas)/' \
  --benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { split($1, p, "/"); sub(/^BM_/, "", p[1]); sub(/_median$/, "", p[2])
                   for (i = 2; i <= NF; i++) if ($i ~ /^ns\/linha=/) { v = $i; sub(/ns\/linha=/, "", v); sub(/s$/, "", v) }
                   ns[p[2], p[1]] = v; if (!(p[2] in seen)) { seen[p[2]] = 1; order[++k] = p[2] } }
       END { printf "  %-12s %8s %8s %12s %13s\n", "way", "Valida", "Le", "ContaLinhas", "ValidaLinhas"
             for (i = 1; i <= k; i++) printf "  %-12s %8s %8s %12s %13s\n", order[i], ns[order[i], "Valida"],
               ns[order[i], "Le"], ns[order[i], "ContaLinhas"], ns[order[i], "ValidaLinhas"] }'
echo "targets: avx512vbmi2 at most 5 ns a line, avx2 at most 10"
echo
echo "one band, per call (micro-benchmark):"
"$engine" --benchmark_filter='^BM_(ValidaCMC7|LeBanda|ExtraiConta|GeraCMC7|Modulo10)' --benchmark_min_time=0.2 2>/dev/null |
  grep -E '^BM_'

# The WebAssembly batch against the native one on the same 1M-line buffer,
# paired in each round: against the same way compiled natively (SSSE3), the
# target's reference, and against the way the engine chooses here.  The
# WebAssembly figure is of lines already in the module's memory (the
# package's areaDeLinhas), as the native batch has them in its own; the one
# of lines copied in from a Buffer is printed beside it.
if command -v em++ >/dev/null && command -v node >/dev/null; then
  web/scripts/build.sh "${CMC7_BENCH_WEB_BUILD:-build-web-bench}" >/dev/null 2>&1 || { echo "bench: the WebAssembly build failed" >&2; exit 1; }
  [ -d web/node_modules ] || (cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  echo
  ratios=""
  copyRatios=""
  chosenRatios=""
  for _ in $(seq 3); do
    out=$(node bench/web-bench.mjs 1000000 --lote)
    webfile=$(echo "$out" | sed -n 1p)
    web=$(echo "$out" | sed -n 's/^validaLinhas \([0-9.]*\) ns\/linha$/\1/p')
    webCopy=$(echo "$out" | sed -n 's/^validaLinhas de um Buffer \([0-9.]*\) ns\/linha$/\1/p')
    # The same way compiled natively (SSSE3, which the WebAssembly build
    # runs through Emscripten's headers), and the way the engine chooses.
    natives=$(CMC7_BENCH_FILE=$webfile "$engine" --benchmark_filter='^BM_ValidaLinhas(/ssse3)?$' \
      --benchmark_min_time=0.5 2>/dev/null | sed -n 's/^\(BM_[^ ]*\) .*ns\/linha=\([0-9.]*\)s*.*/\1 \2/p')
    same=$(echo "$natives" | awk '$1 == "BM_ValidaLinhas/ssse3" { print $2 }')
    chosen=$(echo "$natives" | awk '$1 == "BM_ValidaLinhas" { print $2 }')
    echo "WebAssembly validaLinhas $web ns a line ($webCopy from a Buffer); native: the SSSE3 way $same," \
      "TCMC7::ValidaLinhas (the chosen way) $chosen"
    ratios+="$(awk -v w="$web" -v n="$same" 'BEGIN { printf "%.3f", w / n }')"$'\n'
    copyRatios+="$(awk -v w="$webCopy" -v n="$same" 'BEGIN { printf "%.3f", w / n }')"$'\n'
    chosenRatios+="$(awk -v w="$web" -v n="$chosen" 'BEGIN { printf "%.3f", w / n }')"$'\n'
  done
  printf 'median paired ratio WebAssembly / native SSSE3 way: %.2f (target 1.5; from a Buffer %.2f); / the chosen way: %.2f\n' \
    "$(printf '%s' "$ratios" | median)" "$(printf '%s' "$copyRatios" | median)" "$(printf '%s' "$chosenRatios" | median)"
fi
