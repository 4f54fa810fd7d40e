#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the window and the
# tests need and this machine lacks.  Safe to run again: it installs nothing
# that is already there.
set -euo pipefail

packages=(
  # Build, engine and tool tests, benchmarks, fuzzing
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  valgrind

  # Picture files for the band on paper: PNG, JPEG, TIFF, WebP
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev

  # The window and its tests on a virtual display
  qt6-base-dev libgl-dev
  xvfb xauth imagemagick
  fonts-dejavu-core fonts-liberation
  qt6-translations-l10n
  openbox x11-utils xdotool

  # Debian packages
  dpkg-dev file scdoc man-db lintian desktop-file-utils bash-completion

  # Python binding
  python3 python3-dev pybind11-dev python3-pybind11 python3-setuptools python3-pip python3-venv
  python3-wheel python3-pytest python3-hypothesis
  python3-numpy python3-pil   # the tests hand pictures over as arrays and PIL images; PIL writes the fuzzer's WebP seeds

  # WebAssembly package and the web page
  emscripten node-acorn nodejs chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
