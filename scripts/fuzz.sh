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
# WebP, which the tool reads but does not write: the drawn PNG through PIL,
# lossy, lossless, and lossy with transparency (an extended file).
if [ ! -e "$seeds/semente.webp" ]; then
  /usr/bin/python3 - "$seeds" <<'PY'
import sys
from PIL import Image

pasta = sys.argv[1]
banda = Image.open(f"{pasta}/semente.png").convert("L")
banda.save(f"{pasta}/semente.webp", quality=80)
banda.save(f"{pasta}/semente-sem-perda.webp", lossless=True)
recortada = Image.merge("RGBA", (banda, banda, banda, banda.point(lambda v: 255 - v)))
recortada.save(f"{pasta}/semente-transparente.webp", quality=80)
PY
fi
for target in cmc7_engine_fuzz cmc7_valida_fuzz cmc7_rows_fuzz cmc7_csv_fuzz cmc7_imagefiles_fuzz cmc7_reader_fuzz; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  # The fuzzer's own status counts: a crash found during the run leaves its
  # input beside the corpus, not in it, so the replay below would not see it.
  status=0
  (cd build-fuzz && "fuzz/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
     "corpus-$target" >"$target.log" 2>&1) || status=$?
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' "build-fuzz/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "build-fuzz/$target.log"
    echo "$target found a failing input (status $status); see build-fuzz/crash-* and build-fuzz/$target.log"
    exit 1
  fi
  (cd build-fuzz && "fuzz/$target" -runs=0 "corpus-$target" >/dev/null 2>&1) \
    || { echo "$target found a failing input"; exit 1; }
done
