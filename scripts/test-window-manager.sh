#!/usr/bin/env bash
# The window on a real X server (Xvfb), first without a window manager, then
# under a small one (openbox), read from outside with xprop and xwininfo:
# - without a manager the window is 507 x 409 at (299, 204), and it starts
#   even where Qt's Portuguese translations are missing;
# - with one, once it has framed the window, the outer frame is 507 x 409 at
#   (299, 204) and the client area is that less the frame's extents;
# - a size the user gives the window afterwards is kept;
# - closing it from the manager (Alt+F4) ends the program with status 0.
# Usage: scripts/test-window-manager.sh [BUILD_DIR]   (default: build, built
# with -DCMC7_BUILD_APP=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
app=$build/app/cmc7-janela
title="Exemplo de Uso do Componente TCMC7"
outer="299,204 507x409"

if [ "${CMC7_IN_XVFB:-}" != 1 ]; then
  [ -x "$app" ] || { echo "no $app: build it first (scripts/build.sh $build -DCMC7_BUILD_APP=ON)" >&2; exit 1; }
  for tool in xvfb-run openbox xprop xwininfo xdotool qtpaths6; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
  done
  # -noreset: the server would otherwise reset, refusing connections for a
  # moment, each time its last client (a window of the checks) goes away.
  CMC7_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$build"
fi

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work # no one's own openbox settings
app_pid="" wm_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # what expected actual
  if [ "$2" = "$3" ]; then
    echo "ok   $1: $3"
  else
    echo "FAIL $1: expected $2, got $3"
    failures=$((failures + 1))
  fi
}

# "X,Y WxH" of a window, position on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /Width:/ {w = $2} /Height:/ {h = $2} END {print x "," y " " w "x" h}'
}
# The window's ancestor that is a child of the root: the manager's frame.
frame_of() {
  local w=$1 parent
  while :; do
    parent=$(xwininfo -tree -id "$w" | awk '/Parent window id:/ {print $4}')
    [[ "$(xwininfo -tree -id "$w")" == *"Parent window id: $parent (the root window)"* ]] && break
    w=$parent
  done
  echo "$w"
}
# Polls a command for up to five seconds until it prints the expected text.
settle() { # expected command...
  local expected=$1 got=""
  shift
  for _ in $(seq 50); do
    got=$("$@" 2>/dev/null || true)
    [ "$got" = "$expected" ] && break
    sleep 0.1
  done
  echo "$got"
}
start_window() { # [program]
  "${1:-$app}" 2>"$work/app.err" & app_pid=$!
  win=$(timeout 10 xdotool search --sync --name "$title" | head -1) || true
  [ -n "$win" ] || { echo "FAIL the window did not appear"; cat "$work/app.err"; exit 1; }
}
stop_window() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

echo "-- without a window manager"
start_window
check "window" "$outer" "$(settle "$outer" geometry "$win")"
check "notes about missing Qt translations" "0" "$(grep -c qtbase_pt_BR "$work/app.err" || true)"
stop_window

# Qt's translations elsewhere (qt.conf beside a copy of the program): the
# window starts all the same, and says why its menus are in English.
mkdir "$work/bin"
cp "$app" "$work/bin/"
printf '[Paths]\nPlugins=%s\nTranslations=%s\n' "$(qtpaths6 --query QT_INSTALL_PLUGINS)" "$work/none" \
  >"$work/bin/qt.conf"
start_window "$work/bin/$(basename "$app")"
check "window without Qt's translations" "$outer" "$(settle "$outer" geometry "$win")"
check "notes about missing Qt translations" "1" "$(grep -c qtbase_pt_BR "$work/app.err" || true)"
stop_window

echo "-- under openbox"
openbox --sm-disable >"$work/openbox.log" 2>&1 & wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "FAIL openbox did not start"; cat "$work/openbox.log"; exit 1; }
start_window
extents=""
for _ in $(seq 50); do
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && break
  sleep 0.1
done
[ -n "$extents" ] || { echo "FAIL openbox gave the window no frame extents"; cat "$work/openbox.log"; exit 1; }
IFS=, read -r left right top bottom <<<"$extents"
echo "     frame extents (left, right, top, bottom): $left, $right, $top, $bottom"
frame=$(frame_of "$win")
check "outer frame" "$outer" "$(settle "$outer" geometry "$frame")"
client="$((299 + left)),$((204 + top)) $((507 - left - right))x$((409 - top - bottom))"
check "client area" "$client" "$(geometry "$win")"

xdotool windowsize "$win" 600 450
sleep 1
check "client area the user resized" "600x450" "$(geometry "$win" | cut -d' ' -f2)"

# On a busy machine the key can reach the window before openbox has given
# it the focus: ask again, a few times, before calling it a failure.
status=timeout
for _attempt in 1 2 3; do
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" && status=0 || status=$?
      app_pid=""
      break 2
    fi
    sleep 0.1
  done
done
check "exit status after Alt+F4" "0" "$status"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "window manager checks passed"
