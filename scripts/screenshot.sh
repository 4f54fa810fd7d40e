#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under Xvfb after typing a cheque's
# top line with Enter between the fields, generating its band, and
# validating a band captured by a reader.  Needs xdotool besides the build.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v xdotool >/dev/null; then
  [ "$(id -u)" -eq 0 ] && apt-get install -y -qq xdotool >/dev/null || { echo "install xdotool"; exit 1; }
fi
out=${1:-docs/screenshot.png}

session() {
  build/app/cmc7-janela & pid=$!
  sleep 1.5
  win=$(xdotool search --sync --name "Exemplo de Uso do Componente TCMC7" | head -1)
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  key() { xdotool key --window "$win" --clearmodifiers "$@"; sleep 0.15; }
  typ() { xdotool type --window "$win" --delay 40 "$1"; sleep 0.15; }
  typ 48; key Return; typ 237; key Return; typ 2862; key Return
  typ 466; key Return; typ 98264; key Return; typ 173; key Return; key Return
  key Return                                   # on "Gerar a Banda": generates
  key Tab
  typ "<23728624>0480001735>9*466*00982642:"
  key Return; key Return                       # to "Validar a Banda", and press it
  sleep 0.5
  import -window root -crop 507x409+299+204 "$out"
  kill "$pid"
}
if [ "${CMC7_IN_XVFB:-}" = 1 ]; then
  session
  exit
fi
scripts/build.sh build >/dev/null
CMC7_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
echo "wrote $out"
