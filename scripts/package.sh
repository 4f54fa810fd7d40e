#!/usr/bin/env bash
# Builds the Debian packages libcmc7-dev, cmc7 and cmc7-janela into
# build-package/ (their version is the one in CMakeLists.txt).  The build
# uses Debian's compiler and linker flags with every hardening option,
# installs under /usr, and leaves the tests out.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package

# The changelog's and the man pages' date: the last commit's, so that the
# same sources give the same packages.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP=-g # the packages carry no debugging data
export DEB_CXXFLAGS_MAINT_APPEND=-fno-ident # nor the compiler's name
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" # CMake reads no CPPFLAGS

# The flags are read at the first configuration only: start afresh.
rm -rf "$dir"
mkdir -p "$dir"
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DCMC7_BUILD_APP=ON -DCMC7_BUILD_CLI=ON -DCMC7_BUILD_TESTS=OFF -DCMC7_BUILD_BENCH=OFF \
  -DCMC7_MAN_PAGES=ON
if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
  cat "$dir/cpack.log"
  echo "cpack failed in $dir" >&2
  exit 1
fi
ls "$dir"/*.deb
