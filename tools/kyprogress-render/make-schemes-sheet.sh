#!/bin/sh
# Makes docs/schemes.png: every named draw scheme at the sample's sizes, in the sample's four
# positions, painted by kyprogress-render and put together with ImageMagick.
#   make-schemes-sheet.sh [RENDER] [OUT]
# RENDER defaults to build/tools/kyprogress-render/kyprogress-render, OUT to docs/schemes.png.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
render=${1:-$root/build/tools/kyprogress-render/kyprogress-render}
out=${2:-$root/docs/schemes.png}
# The real ImageMagick 6 tools (a stand-in convert may come first on the PATH).
montage=${MONTAGE:-/usr/bin/montage}
convert=${CONVERT:-/usr/bin/convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

horizontal="dsWindowsXP_1 dsWindowsXP_2 dsWindowsXP_3 dsWindowsTheme_1 dsWindowsTheme_2 dsWindowsThemeXP"
vertical="dsWindowsThemeVert_1 dsWindowsThemeVert_2 dsWindowsThemeXPVert"

# The sample's positions: five parts of 1000 in 5000.
position() {
  case $1 in
    0) amounts="0 0 0 0 0" ;;
    1) amounts="120 100 50 200 130" ;;
    2) amounts="600 340 500 800 250" ;;
    3) amounts="1000 1000 1000 1000 1000" ;;
  esac
  statuses="rsProcess rsErrors rsUnknown rsFailed rsUnknown"
  [ "$1" = 0 ] && statuses="rsUnknown rsUnknown rsUnknown rsUnknown rsUnknown"
  args="--total 5000"
  i=0
  for a in $amounts; do
    s=$(echo "$statuses" | cut -d' ' -f$((i + 1)))
    args="$args --item $((i * 1000)),1000,$a,$s"
    i=$((i + 1))
  done
  echo "$args"
}
label() {
  case $1 in 0) echo "0%%" ;; 1) echo "12%%" ;; 2) echo "50%%" ;; 3) echo "100%%" ;; esac
}

paint() {  # scheme orientation size position file
  printf 'object Bar: TkyProgressBar\n  Orientation = %s\n  DrawScheme = %s\nend\n' "$2" "$1" |
    # shellcheck disable=SC2046
    "$render" --form - --size "$3" $(position "$4") -o "$5"
}

# One block: a scheme's four positions at one size, titled with the scheme's name.
block() {  # scheme orientation size tile-layout pointsize file [geometry]
  tiles=""
  for p in 0 1 2 3; do
    paint "$1" "$2" "$3" "$p" "$work/$1-$3-$p.png"
    tiles="$tiles -label $(label "$p") $work/$1-$3-$p.png"
  done
  # shellcheck disable=SC2086
  "$montage" -font DejaVu-Sans -pointsize "$5" -title "$1" $tiles -tile "$4" -geometry "${7:-+8+2}" \
    -background "$paper" "$6"
}
# A grey paper, so that white backgrounds and frames stand out.
paper="#dddddd"

section() {  # title columns file blocks...
  title=$1 columns=$2 file=$3
  shift 3
  "$montage" -font DejaVu-Sans -pointsize 14 -title "$title" "$@" -tile "${columns}x" \
    -geometry +10+6 -background "$paper" "$file"
}

# Horizontal schemes at 518 x 25.
set --
for scheme in $horizontal; do
  block "$scheme" doHorisontal 518x25 1x 11 "$work/h-$scheme.png"
  set -- "$@" "$work/h-$scheme.png"
done
section "Horizontal schemes, 518 x 25" 2 "$work/horizontal.png" "$@"

# Vertical schemes at 25 x 181.
set --
for scheme in $vertical; do
  block "$scheme" doVertical 25x181 4x 11 "$work/v-$scheme.png" +28+2
  set -- "$@" "$work/v-$scheme.png"
done
section "Vertical schemes, 25 x 181" 3 "$work/vertical.png" "$@"

# The list view cells at 76 x 16.
set --
for scheme in $horizontal; do
  block "$scheme" doHorisontal 76x16 4x 10 "$work/c-$scheme.png"
  set -- "$@" "$work/c-$scheme.png"
done
section "List view cells, 76 x 16" 3 "$work/cells.png" "$@"

"$convert" "$work/horizontal.png" "$work/vertical.png" "$work/cells.png" -background "$paper" \
  -gravity west -append -depth 8 -type TrueColor -strip "$out"
echo "wrote $out"
