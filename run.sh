#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds the sample program and starts it.
#   ./run.sh                   shows the sample window
#   ./run.sh --click btnOne    (without a display) the picture after pressing a button
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) the picture tool draws the same
# window offscreen and saves it as a PNG instead; any arguments go to it (see
# kyprogress-pictures --help). KY_RUN_BUILD_DIR chooses the build folder (default build-run).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ky_ensure_deps

build=${KY_RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DKY_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
program="$build/sample/kyprogress-sample"
pictures="$build/tools/kyprogress-pictures/kyprogress-pictures"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$build" --target kyprogress-pictures -j"$(nproc)"
  picture="$PWD/$build/kyprogress-sample.png"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): drawing the window offscreen instead."
  exec "$pictures" "$@" "$picture"
fi
if [ $# -gt 0 ]; then
  echo "run.sh: the sample window takes no arguments; they are for pictures without a display" >&2
  echo "  (DISPLAY= WAYLAND_DISPLAY= ./run.sh $*)" >&2
  exit 2
fi
cmake --build "$build" --target kyprogress-sample -j"$(nproc)"
exec "$program"
