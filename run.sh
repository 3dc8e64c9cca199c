#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds the sample program and starts it.
#   ./run.sh                   shows the sample window
#   ./run.sh --click btnOne    (without a display) the picture after pressing a button
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) the window is drawn offscreen and
# saved as a PNG instead. KY_RUN_BUILD_DIR chooses the build folder (default build-run).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ky_ensure_deps

build=${KY_RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DKY_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target kyprogress-sample -j"$(nproc)"

program="$build/sample/kyprogress-sample"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  picture="$PWD/$build/kyprogress-sample.png"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): drawing the window offscreen instead."
  QT_QPA_PLATFORM=offscreen "$program" --screenshot "$picture" "$@"
  exit 0
fi
exec "$program" "$@"
