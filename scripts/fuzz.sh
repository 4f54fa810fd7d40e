#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time.
#
#   scripts/fuzz.sh [SECONDS]     (default 20 per target; try 600 for a long run)
#
# The corpus grows in build-fuzz/corpus-*; a crash leaves its input in
# build-fuzz/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMC7_BUILD_FUZZ=ON \
  -DCMC7_BUILD_APP=OFF -DCMC7_BUILD_TESTS=OFF -DCMC7_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
# The picture decoding starts from a small drawn band in each format.
seeds=build-fuzz/corpus-cmc7_imagefiles_fuzz
if [ ! -e "$seeds/semente.png" ]; then
  mkdir -p "$seeds"
  for ext in png jpg tif; do
    build-fuzz/cli/cmc7 desenha --banda '<0:>' --dpi 72 --saida "$seeds/semente.$ext"
  done
fi
for target in cmc7_engine_fuzz cmc7_valida_fuzz cmc7_rows_fuzz cmc7_csv_fuzz cmc7_imagefiles_fuzz cmc7_reader_fuzz; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  (cd build-fuzz && "fuzz/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
     "corpus-$target" 2>&1 | grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true)
  (cd build-fuzz && "fuzz/$target" -runs=0 "corpus-$target" >/dev/null 2>&1) \
    || { echo "$target found a failing input"; exit 1; }
done
