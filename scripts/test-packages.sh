#!/usr/bin/env bash
# Tests the Debian packages as a user meets them, on this machine: builds
# them (scripts/package.sh), runs lintian, installs them with apt-get, uses
# the tool, its man page and completion, the window's desktop entry, and the
# library from an outside CMake project and an outside Makefile project with
# pkg-config; then removes and purges them and checks that no file is left.
# Whatever happens, the packages are purged on the way out.  Needs root (or
# sudo); refuses to run while any of the packages is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libcmc7-dev cmc7 cmc7-janela)
version=$(sed -n 's/^project(CMC7 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Whether dpkg knows the package at all (installed, or removed but not purged).
known() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) && [ "$status" != not-installed ]
}

for p in "${packages[@]}"; do
  if known "$p"; then
    echo "$p is installed already; remove it first (dpkg --purge $p)." >&2
    exit 2
  fi
done

work=$(mktemp -d)
cleanup() {
  local leftover=()
  for p in "${packages[@]}"; do
    known "$p" && leftover+=("$p")
  done
  if [ ${#leftover[@]} -gt 0 ]; then
    $sudo dpkg --purge "${leftover[@]}" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

echo "-- building the packages"
scripts/package.sh >/dev/null
debs=()
for p in "${packages[@]}"; do
  debs+=("$PWD/build-package/${p}_${version}-1_$(dpkg --print-architecture).deb")
done
ls "${debs[@]}" >/dev/null

echo "-- lintian (fails on errors; warnings are listed)"
status=0
lintian "${debs[@]}" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

echo "-- apt-get install"
# Minimal container images tell dpkg to skip man pages; ours are wanted here.
$sudo apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 \
  -o 'DPkg::Options::=--path-include=/usr/share/man/man1/cmc7*' "${debs[@]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; exit 1; }
for p in "${packages[@]}"; do
  got=$(dpkg-query -W -f='${Version}' "$p")
  [ "$got" = "$version-1" ] || fail "$p: version $got, expected $version-1"
done

echo "-- licence"
for p in "${packages[@]}"; do
  grep -qx 'License: Expat' "/usr/share/doc/$p/copyright" || fail "$p: copyright does not state the MIT (Expat) licence"
done

echo "-- the tool"
got=$(/usr/bin/cmc7 --version)
[ "$got" = "cmc7 $version" ] || fail "cmc7 --version: '$got', expected 'cmc7 $version'"
got=$(/usr/bin/cmc7 gera --banco 237 --agencia 2862 --compe 48 --cheque 173 --conta 98264 --prefixo 466)
[ "$got" = "<23728624<0480001735>946600982642:" ] || fail "cmc7 gera: '$got'"
# The picture commands run the installed helper under /usr/libexec/cmc7.
/usr/bin/cmc7 desenha --banda "$got" --saida "$work/banda.png" || fail "cmc7 desenha"
read_status=0
/usr/bin/cmc7 le-imagem "$work/banda.png" >/dev/null 2>&1 || read_status=$?
[ "$read_status" -le 1 ] || fail "cmc7 le-imagem of a drawn band: status $read_status"

echo "-- man pages"
for page in cmc7 cmc7-janela; do
  file=$(man -w "$page" 2>/dev/null) || { fail "man -w $page finds nothing"; continue; }
  [ "$file" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $file"
  warnings=$(MANWIDTH=80 man --warnings=w -l "$file" 2>&1 >/dev/null) # every groff warning
  [ -z "$warnings" ] || fail "man --warnings $page: $warnings"
  lexgrog "$file" >/dev/null || fail "lexgrog $page: no NAME line"
done
# Every option the tool's own help names is in its man page.
manual=$(MANWIDTH=1000 man cmc7 2>/dev/null)
for command in valida gera digitos desenha le-imagem; do
  for option in $(/usr/bin/cmc7 "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$manual" || fail "man cmc7 lacks $option of cmc7 $command"
  done
done

echo "-- bash completion"
# Each case: what Tab should offer, then the line typed before it.
completions=$(bash --norc --noprofile <<'EOF'
. /usr/share/bash-completion/bash_completion
_completion_loader cmc7 || true
complete -p cmc7 >/dev/null || { echo "no completion for cmc7"; exit 1; }
# Splits the typed line into words as bash does ("=" is a word of its own)
# and asks the completion function.
try() {
  local expected=$1 line=$2
  read -r -a COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _cmc7 cmc7 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got="${COMPREPLY[*]}"
  [ "$got" = "$expected" ] || echo "'$line': got '$got', expected '$expected'"
}
try "valida"                               "cmc7 va"
try "valida gera digitos desenha le-imagem --help --version" "cmc7 "
try "--formato"                            "cmc7 valida --f"
try "tsv csv json"                         "cmc7 valida --formato "
try "json"                                 "cmc7 digitos --formato=j"
try "--tipo"                               "cmc7 gera --ti"
try "5 6 7 8 9"                            "cmc7 gera --tipo "
try ""                                     "cmc7 gera --banco "
try "--compe --conta --cheque"             "cmc7 digitos --c"
try ""                                     "cmc7 desconhecido --f"
try "--banda --dpi --saida --sem-brancos --help" "cmc7 desenha --"
try "200 300 600"                          "cmc7 desenha --dpi "
try "--formato --help"                     "cmc7 le-imagem --"
# Options with a value once; gera's fields from --arquivo or from options.
try "--formato --help"                     "cmc7 gera --arquivo a.csv --"
try "--formato --help"                     "cmc7 gera --arquivo=a.csv --"
try "--compe --cheque --conta"             "cmc7 gera --banco 1 --agencia 2 --c"
try "--tipo --prefixo --formato --help"    "cmc7 gera --banco 1 --agencia 2 --compe 3 --cheque 4 --conta 5 --"
try "--contagem"                           "cmc7 valida --formato csv --c"
EOF
) || true
[ -z "$completions" ] || fail "completion: $completions"

echo "-- desktop entry and window"
desktop=/usr/share/applications/cmc7-janela.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ "$(command -v "$exec_name")" = /usr/bin/cmc7-janela ] || fail "Exec=$exec_name is not the installed window"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon not installed"
if ldd /usr/bin/cmc7-janela | grep -q 'not found'; then
  fail "cmc7-janela lacks libraries: $(ldd /usr/bin/cmc7-janela | grep 'not found')"
fi
# The window starts and keeps running (offscreen, for two seconds).
status=0
QT_QPA_PLATFORM=offscreen timeout 2 /usr/bin/cmc7-janela >"$work/janela.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "cmc7-janela ended with status $status: $(cat "$work/janela.log")"
# It finds Qt's Portuguese texts, from the package it recommends.
! grep -q qtbase_pt_BR "$work/janela.log" || fail "cmc7-janela: $(cat "$work/janela.log")"

echo "-- the library from an outside CMake project"
mkdir -p "$work/cmake" "$work/make"
cat >"$work/usa.cpp" <<'EOF'
#include <CMC7.h>
#include <iostream>
#ifdef USA_IMAGEM
#include <BandDrawing.h>
#include <BandReader.h>
#endif

int main()
{
    const std::string band = TCMC7::GeraCMC7("237", "2862", "048", "000173", "0000982642", "5", "466");
    std::cout << band << ' ' << (TCMC7::ValidaCMC7(band) ? "valida" : "invalida") << '\n';
#ifdef USA_IMAGEM
    // The band drawn, then read back from the picture.
    const auto picture = cmc7::DesenhaImagem(band, 300);
    std::cout << (picture && cmc7::LeBandaImagem(picture->view()).Lida() ? "lida" : "nao lida") << '\n';
#endif
}
EOF
expected="<23728624<0480001735>946609826428: valida"
expected_imagem=$(printf '%s\nlida' "$expected")
cat >"$work/cmake/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(usa_cmc7 LANGUAGES CXX)
find_package(CMC7 ${WANT} REQUIRED)
message(STATUS "CMC7_DIR=${CMC7_DIR}")
add_executable(usa ../usa.cpp)
target_link_libraries(usa PRIVATE CMC7::cmc7)
add_executable(usa_imagem ../usa.cpp)
target_compile_definitions(usa_imagem PRIVATE USA_IMAGEM)
target_link_libraries(usa_imagem PRIVATE CMC7::imaging)
EOF
if cmake -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_BUILD_TYPE=Release -DWANT="${version%%.*}.0" \
  >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake/build" >>"$work/cmake.log" 2>&1; then
  grep -q "CMC7_DIR=/usr/lib/.*/cmake/CMC7" "$work/cmake.log" || fail "CMake found CMC7 elsewhere: $(grep CMC7_DIR "$work/cmake.log")"
  got=$("$work/cmake/build/usa")
  [ "$got" = "$expected" ] || fail "CMake project printed '$got'"
  got=$("$work/cmake/build/usa_imagem")
  [ "$got" = "$expected_imagem" ] || fail "CMake project with CMC7::imaging printed '$got'"
else
  cat "$work/cmake.log"
  fail "CMake project against the installed library"
fi
# A newer major version than the one installed is refused.
if cmake -S "$work/cmake" -B "$work/cmake/build-new" -DWANT="$((${version%%.*} + 1)).0" >/dev/null 2>&1; then
  fail "find_package(CMC7 $((${version%%.*} + 1)).0) accepted version $version"
fi

echo "-- the library from an outside Makefile project with pkg-config"
got=$(pkg-config --modversion cmc7) || true
[ "$got" = "$version" ] || fail "pkg-config --modversion cmc7: '$got'"
printf 'CXXFLAGS += $(shell pkg-config --cflags cmc7)\nLDLIBS += $(shell pkg-config --libs cmc7)\n\nusa: ../usa.cpp\n\t$(CXX) $(CXXFLAGS) $< $(LDLIBS) -o $@\n' >"$work/make/Makefile"
if make -C "$work/make" >"$work/make.log" 2>&1; then
  got=$("$work/make/usa")
  [ "$got" = "$expected" ] || fail "Makefile project printed '$got'"
else
  cat "$work/make.log"
  fail "Makefile project against the installed library"
fi

echo "-- dpkg -r and --purge leave nothing behind"
for p in "${packages[@]}"; do
  dpkg -L "$p"
done | sort -u >"$work/files"
$sudo dpkg -r "${packages[@]}" >/dev/null
$sudo dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true # nothing left to purge, normally
for p in "${packages[@]}"; do
  ! known "$p" || fail "$p still known to dpkg after purge"
done
while IFS= read -r path; do
  [ "$path" != /. ] || continue
  if [ -d "$path" ]; then
    # A directory stays only while another package owns it too.
    dpkg-query -S "$path" >/dev/null 2>&1 || fail "directory left behind: $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "file left behind: $path"
  fi
done <"$work/files"

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "Packages: every check passed"
