#!/usr/bin/env bash
# Starts the sample program under a real X server (Xvfb), clicks "25 % of progress" and
# "100 % of progress" with the mouse as a person would, checks a few pixels of screenshots
# and closes the window. Exits 77 (skipped) where Xvfb, xdotool or ImageMagick is missing.
#   smoke-test.sh PROGRAM WORK_DIR [CLOSE_WINDOW_HELPER]
set -euo pipefail
program=$1
work=$2
closer=${3:-}

for tool in xvfb-run xauth xdotool import identify; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIPPED: $tool is not installed (packages xvfb, xauth, xdotool, imagemagick)"
    exit 77
  fi
done

mkdir -p "$work"
if [ -z "${KY_SMOKE_INSIDE:-}" ]; then
  # The whole run is bounded; the X server and the program end with it.
  KY_SMOKE_INSIDE=1 exec timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$work" "$closer"
fi

export QT_QPA_PLATFORM=xcb
"$program" > "$work/program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^TkyProgressBar - Sample$' 2> /dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$pid" 2> /dev/null; then
    echo "The program ended before its window appeared:"; cat "$work/program.log"; exit 1
  fi
  sleep 0.2
done
[ -n "$window" ] || { echo "No sample window after 20 s"; cat "$work/program.log"; exit 1; }
sleep 0.5

# A pixel of the window as #RRGGBB.
pixel() {
  identify -format "%[hex:p{$2,$3}]" "$1" | sed 's/^\(......\).*/#\1/'
}
failures=0
# Checks a pixel of a screenshot of the window, taking it again for up to 5 s until the pixel
# shows the colour: a loaded machine may show a click's repaint later than usual.
expect() {  # picture x y colour what
  local got tries=0
  while :; do
    got=$(pixel "$work/$1.ppm" "$2" "$3")
    [ "$got" = "$4" ] && break
    tries=$((tries + 1))
    [ "$tries" -ge 25 ] && break
    sleep 0.2
    shot "$1"
  done
  if [ "$got" != "$4" ]; then
    echo "FAIL $5: ($2, $3) is $got, expected $4"
    failures=$((failures + 1))
  else
    echo "ok   $5"
  fi
}
# Moves the mouse to a point of the window's client area and clicks there.
click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.7
}
shot() {
  import -window "$window" -depth 8 "$work/$1.ppm"
}

# Places in the client area: the main panel starts 78 pixels down. The buttons are 100 x 25
# at (172, 42) and (512, 41) in it; kyProgressBar5 (flat, 518 x 25) at (94, 289).
bar5x=94; bar5y=$((78 + 289))
shot start
expect start $((bar5x + 110)) $((bar5y + 15)) "#FFFFFF" "start: item 1 of the flat bar is empty"

click $((172 + 50)) $((78 + 42 + 12))
shot quarter
expect quarter $((bar5x + 110)) $((bar5y + 15)) "#FFFF00" "25 %: item 1 (errors) in yellow"
expect quarter $((bar5x + 320)) $((bar5y + 15)) "#FF0000" "25 %: item 3 (failed) in red"
expect quarter $((bar5x + 30)) $((bar5y + 3)) "#008000" "25 %: the total in green"
expect quarter $((bar5x + 300)) $((bar5y + 3)) "#FFFFFF" "25 %: the total ends early"

click $((512 + 50)) $((78 + 41 + 12))
shot full
expect full $((bar5x + 300)) $((bar5y + 3)) "#008000" "100 %: the total is full"
expect full $((bar5x + 300)) $((bar5y + 15)) "#0000FF" "100 %: item 2 is full"

if [ -z "$closer" ]; then
  echo "Closing the window by ending the program (no close helper was built)"
  kill "$pid"
  wait "$pid" 2> /dev/null || true
else
  "$closer" "$window"
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2> /dev/null; then
    echo "FAIL the program is still running after its window was closed"
    failures=$((failures + 1))
  elif ! wait "$pid"; then
    echo "FAIL the program ended with an error:"; cat "$work/program.log"
    failures=$((failures + 1))
  else
    echo "ok   closing the window ends the program"
  fi
fi
trap - EXIT
[ "$failures" -eq 0 ]
