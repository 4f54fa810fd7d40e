#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and
# runs every test: the whole suite; the engine's and the tool's tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer; a short fuzz run;
# then each binding and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== Build and test (warnings are errors)"
scripts/build.sh build -DCMC7_WERROR=ON -DCMC7_BUILD_APP=ON -DCMC7_BUILD_CLI=ON -DCMC7_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"

echo "== Engine and tool tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMC7_WERROR=ON -DCMC7_BUILD_APP=OFF -DCMC7_BUILD_CLI=ON -DCMC7_BUILD_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "== Fuzzing, briefly"
scripts/fuzz.sh "${CMC7_FUZZ_SECONDS:-15}"

# Window under a window manager
echo "== The window on an X server, with and without a window manager"
scripts/test-window-manager.sh build

# Debian packages
echo "== Debian packages: build, lintian, install, use, remove"
scripts/test-packages.sh

# Python binding
echo "== Python module: pytest, and pip install from the tree"
scripts/test-python.sh

# WebAssembly package and the web page
echo "== WebAssembly package and the page in headless Chromium"
web/scripts/test.sh build-web
