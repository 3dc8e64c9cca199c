#!/usr/bin/env bash
# Draws docs/dense-100000-plain.png and docs/dense-100000-summary.png: one list of 100,000
# equal parts, all done and successful but for five failed and three with errors, at
# 518 x 25, without and with dpDenseSummary.
#   scripts/dense-pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render="$root/${1:-build}/tools/kyprogress-render/kyprogress-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  for (i = 0; i < 100000; i++) {
    status = "rsSuccess"
    if (i == 9000 || i == 31000 || i == 31050 || i == 64000 || i == 97500) status = "rsFailed"
    if (i == 20000 || i == 52000 || i == 80000) status = "rsErrors"
    print i * 10 "," 10 "," 10 "," status
  }
}' > "$work/parts.items"

for variant in plain summary; do
  options="[dpDrawTotal, dpDrawItems]"
  [ "$variant" = summary ] && options="[dpDrawTotal, dpDrawItems, dpDenseSummary]"
  printf 'object Bar: TkyProgressBar\n  UseWindowsThemes = False\n  DrawScheme = dsWindowsXP_1\n  ProgressSplit = 40\n  Options = %s\nend\n' \
    "$options" > "$work/bar.form"
  "$render" --form "$work/bar.form" --size 518x25 --total 1000000 --items "$work/parts.items" \
    -o "$root/docs/dense-100000-$variant.png"
done
echo "wrote docs/dense-100000-plain.png and docs/dense-100000-summary.png"
