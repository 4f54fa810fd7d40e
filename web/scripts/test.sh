#!/usr/bin/env bash
# The WebAssembly package and the page: installs the test tools from the
# committed lock file, builds the engine (and the test-picture generator)
# with Emscripten, runs the package's tests in Node and the page's in
# headless Chromium (photos through the file input, the camera through
# Chromium's fake capture device), then packs the package and uses the
# tarball from a fresh project (JavaScript and TypeScript).
#
#   web/scripts/test.sh [BUILD_DIR]      (default: build-web at the top)
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
top=$(cd "$web/.." && pwd)
out=${1:-$top/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)

cd "$web"
npm ci --no-audit --no-fund --loglevel=error
start=$(date +%s)
scripts/build.sh "$out"
echo "built the engine in $(( $(date +%s) - start )) s"

# The tests make their pictures and camera clips with the generator built
# into "$out"; the README's pictures are retaken there.
CMC7_WEB_BUILD="$out" CMC7_WEB_SCREENSHOT="$out/web-screenshot.png" \
  CMC7_WEB_FOTO_SCREENSHOT="$out/web-foto-screenshot.png" node --test test/*.test.mjs

# The package as a fresh project gets it: from the tarball, nothing else.
pack="$out/pack"
rm -rf "$pack"
mkdir -p "$pack"
tarball=$(npm pack --ignore-scripts --silent --pack-destination "$pack")
cp -r consumidor "$pack/consumidor"
cd "$pack/consumidor"
npm install --no-audit --no-fund --loglevel=error --offline "../$tarball"
node uso.mjs
"$web/node_modules/.bin/tsc" -p tsconfig.json
echo "tarball $tarball: installed, used from JavaScript, type-checked from TypeScript"
