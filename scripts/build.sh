#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
# Quiet when all is well; the whole build log when it is not.
set -euo pipefail
dir=$1
shift
cmake -S "$(dirname "$0")/.." -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if ! cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "build failed in $dir" >&2
  exit 1
fi
grep -E 'warning' "$dir/build.log" || true
